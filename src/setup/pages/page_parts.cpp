/*
 * Helpers shared by the setup pages: a plain-text label placed by dialog units, a combo exchange
 * that tolerates indices the combo lacks, and a command sent with only the session id whose reply
 * comes back as text.
 */
#include "setup/pages/page_parts.h"

#include "net/cgi_command.h"
#include "net/sys_cfg.h"
#include "ui/client_font.h"
#include "ui/property_sheet.h"

#include <QComboBox>

#include <algorithm>
#include <array>
#include <cmath>

namespace vexlo {

QLabel *AddLabel(QWidget *parent, const QString &text, int left, int top, int width, int height, float scale)
{
    auto *label = new QLabel(text, parent);
    // Plain text, so characters that look like markup are shown as they are.
    label->setTextFormat(Qt::PlainText);
    PlaceDlu(label, left, top, width, height, scale);
    return label;
}

void ComboChoice(Ddx &dx, QComboBox *combo, int32_t &value)
{
    // Only on load: a value of 4 with four items exchanges a local -1, so the combo shows no
    // selection and `value` stays 4.
    if (!dx.Saving() && (value < 0 || value >= combo->count())) {
        int32_t none = -1;
        dx.ComboIndex(combo, none);
        return;
    }
    dx.ComboIndex(combo, value);
}

std::optional<std::string> ReadKeyValueCommand(CommandExchange &commands, uint8_t command)
{
    const CgiRequest request = SessionCgiRequest(command, commands.SessionId());
    // Zero-filled 1,024-byte buffer; the length is clamped to it in case Send reports more than
    // fits.
    std::array<uint8_t, 1024> reply{};
    size_t length = 0;
    if (!commands.Send(request, {}, reply, &length))
        return std::nullopt;
    return std::string(reinterpret_cast<const char *>(reply.data()), std::min(length, reply.size()));
}

} // namespace vexlo
