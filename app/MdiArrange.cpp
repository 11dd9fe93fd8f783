/*
 * Arranges the child windows of an MDI area. Tiling asks TileRects to cut the viewport into equal
 * slices and hands them, in creation order, to the visible windows that are not minimised.
 * Minimising all, lining up minimised windows and keeping a window inside the viewport act on the
 * windows directly.
 */
#include "app/MdiArrange.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

namespace {

// Hidden and minimised windows are left out, so the number of slices matches the windows that
// actually receive one.
QList<QMdiSubWindow*> NormalWindows(QMdiArea& area)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : area.subWindowList(QMdiArea::CreationOrder)) {
        if (w->isVisible() && !w->isMinimized())
            windows << w;
    }
    return windows;
}

void Tile(QMdiArea& area, bool horizontally)
{
    const QList<QMdiSubWindow*> windows = NormalWindows(area);
    const QList<QRect> rects = TileRects(area.viewport()->size(), static_cast<int>(windows.size()), horizontally);
    for (qsizetype i = 0; i < windows.size(); ++i) {
        // showNormal takes a maximised window out of that state before it gets its slice.
        windows[i]->showNormal();
        windows[i]->setGeometry(rects[i]);
    }
}

}  // namespace

QList<QRect> TileRects(QSize area, int count, bool horizontally)
{
    QList<QRect> rects;
    if (count <= 0)
        return rects;
    const int total = horizontally ? area.height() : area.width();
    for (int i = 0; i < count; ++i) {
        // Integer division spreads the remainder over the slices, so they meet without gaps and
        // the last one ends exactly at total. For example, total 100 and count 3 give bounds 0,
        // 33, 66, 100, so the slices are 33, 33 and 34 long.
        const int from = total * i / count;
        const int to = total * (i + 1) / count;
        rects << (horizontally ? QRect(0, from, area.width(), to - from) : QRect(from, 0, to - from, area.height()));
    }
    return rects;
}

void TileHorizontally(QMdiArea& area)
{
    Tile(area, true);
}

void TileVertically(QMdiArea& area)
{
    Tile(area, false);
}

void MinimizeAll(QMdiArea& area)
{
    for (QMdiSubWindow* w : area.subWindowList(QMdiArea::CreationOrder))
        w->showMinimized();
}

void ArrangeMinimized(QMdiArea& area)
{
    int x = 0;
    const int bottom = area.viewport()->height();
    for (QMdiSubWindow* w : area.subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isMinimized())
            continue;
        // Each minimised window sits with its bottom on the viewport's bottom edge, and the next
        // one starts where this one ends.
        w->move(x, bottom - w->height());
        x += w->width();
    }
}

QPoint PositionInside(QRect frame, QSize area)
{
    const auto along = [](int at, int length, int room) {
        // A window as long as or longer than the room goes to 0 on that axis. Otherwise it is
        // clamped into 0..room-length; for example, x 500, width 300 and room 600 give 300.
        if (length >= room)
            return 0;
        return std::clamp(at, 0, room - length);
    };
    return {along(frame.x(), frame.width(), area.width()), along(frame.y(), frame.height(), area.height())};
}

void KeepInside(QMdiArea& area, QMdiSubWindow& window)
{
    const QPoint inside = PositionInside(window.geometry(), area.viewport()->size());
    // The window is moved only when its position would actually change.
    if (inside != window.pos())
        window.move(inside);
}
