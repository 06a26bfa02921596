// Window and button shapes, and the Windows-style rectangles the window
// layouts are given in.
#pragma once

#include <QRect>
#include <QRegion>

namespace vexlo {

// The rectangle from (left, top) up to, not including, (right, bottom).
inline QRect RectLTRB(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// A rectangle (left, top)-(right, bottom) with corners rounded by an ellipse of
// ellipseWidth x ellipseHeight pixels, for setMask of a shaped window or button.
QRegion RoundRectRegion(const QRect &rect, int ellipseWidth, int ellipseHeight);

} // namespace vexlo
