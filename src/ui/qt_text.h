// The client keeps its texts as UTF-8 std::string; widgets take QString. This
// is the one way in; the way back is Qt's own QString::toStdString (UTF-8).
#pragma once

#include <QString>

#include <string_view>

namespace vexlo {

inline QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace vexlo
