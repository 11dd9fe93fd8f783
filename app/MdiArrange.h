// Arranging the main window's child windows.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QMdiArea;
class QMdiSubWindow;

// Slices of the area for `count` windows: horizontally tiled windows lie one
// above the other across the full width, vertically tiled ones side by side.
QList<QRect> TileRects(QSize area, int count, bool horizontally);

void TileHorizontally(QMdiArea& area);
void TileVertically(QMdiArea& area);
void MinimizeAll(QMdiArea& area);
// Lines minimised windows up along the bottom edge, left to right.
void ArrangeMinimized(QMdiArea& area);

// Where a window of `frame` opens inside an area of `area`: where it is, moved
// just far enough to lie fully inside, or at the top left edge along which
// it is larger than the area.
QPoint PositionInside(QRect frame, QSize area);
// Moves a newly shown child window fully inside the visible area.
void KeepInside(QMdiArea& area, QMdiSubWindow& window);
