// Where family C's camera bar docks at the main window: plain arithmetic over
// rectangles in screen coordinates, without windows.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace vexlo {

// Family C's camera bar docked at the main window's frame `mainFrame` (screen
// coordinates), its top at the frame's top: on the frame's left, the bar's
// right edge 2 pixels right of the frame's left edge, where `screen` has room
// across for the whole bar there; else on its right, the bar's left edge 2
// pixels left of the frame's right edge; where neither side has room (a window
// about as wide as the screen), the left-hand place moved onto the screen. A
// top that would put the bar above or below `screen` is moved onto it. An
// empty `screen` (none known) keeps the left-hand place.
QPoint CameraBarTopLeft(const QRect &mainFrame, const QSize &bar, const QRect &screen);

} // namespace vexlo
