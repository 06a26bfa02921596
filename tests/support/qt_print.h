// Rectangles and sizes in test failures as x,y WxH, not as their bytes.
#pragma once

#include <QRect>
#include <QSize>

#include <ostream>

inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

inline void PrintTo(const QSize &s, std::ostream *os)
{
    *os << s.width() << "x" << s.height();
}
