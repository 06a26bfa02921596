#include "setup/pages/page_parts.h"

#include "net/sys_cfg.h"

#include <cmath>

namespace vexlo {

void PlaceDlu(QWidget *w, int left, int top, int width, int height, float scale)
{
    const auto x = [scale](int units) { return static_cast<int>(std::lround(units * 1.5 * scale)); };
    const auto y = [scale](int units) { return static_cast<int>(std::lround(units * 1.625 * scale)); };
    w->setGeometry(x(left), y(top), x(width), y(height));
}

QLabel *AddLabel(QWidget *parent, const QString &text, int left, int top, int width, int height, float scale)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    PlaceDlu(label, left, top, width, height, scale);
    return label;
}

int SendSectionBytes(CommandExchange &commands, uint8_t section, std::span<const uint8_t> bytes)
{
    if (section >= kSysCfgSectionCount)
        return 0;
    CgiRequest request(kCgiSetSysCfg);
    request.AddParam("Option", SysCfgSectionTable[section].name);
    if (const std::string id = commands.SessionId(); !id.empty())
        request.AddParam("Cookie", id);
    return commands.Send(request, bytes);
}

} // namespace vexlo
