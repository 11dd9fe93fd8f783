// Arranging the main window's child windows.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QMdiArea;

// Slices of the area for `count` windows: horizontally tiled windows lie one
// above the other across the full width, vertically tiled ones side by side.
QList<QRect> TileRects(QSize area, int count, bool horizontally);

void TileHorizontally(QMdiArea& area);
void TileVertically(QMdiArea& area);
void MinimizeAll(QMdiArea& area);
// Lines minimised windows up along the bottom edge, left to right.
void ArrangeMinimized(QMdiArea& area);
