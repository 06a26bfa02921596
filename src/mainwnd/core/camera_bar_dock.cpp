/*
 * Places the docked camera bar: the left-hand place, else the right-hand place, else the left-hand
 * place clamped onto the screen.
 */
#include "mainwnd/core/camera_bar_dock.h"

#include <algorithm>

namespace vexlo {

QPoint CameraBarTopLeft(const QRect &mainFrame, const QSize &bar, const QRect &screen)
{
    // Either side overlaps the frame by 2 pixels, under its rounded corner.
    const int left = mainFrame.left() - bar.width() + 2;
    if (screen.isEmpty())
        return QPoint(left, mainFrame.top());
    const int right = mainFrame.right() - 1;
    const auto room = [&](int x) { return x >= screen.left() && x + bar.width() - 1 <= screen.right(); };
    // Frame left 100, bar width 120, screen from 0: left is -18, off the screen, so the right-hand
    // place is tried next.
    const int x = room(left)    ? left
                  : room(right) ? right
                                : std::max(screen.left(), std::min(left, screen.right() - bar.width() + 1));
    const int y = std::max(screen.top(), std::min(mainFrame.top(), screen.bottom() - bar.height() + 1));
    return QPoint(x, y);
}

} // namespace vexlo
