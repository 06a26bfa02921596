// Small parts the setup pages share: list cells, combo choices and reading a
// key=value command. Controls are placed by dialog units (ui/client_font.h);
// sending a section is in setup_core/page_section_send.h.
#pragma once

#include "setup_core/page_context.h"
#include "ui/client_font.h"
#include "ui/qt_text.h"

#include <QLabel>
#include <QRect>
#include <QTableWidgetItem>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <span>
#include <string_view>

class QComboBox;

namespace vexlo {

class Ddx;

// Texts that several pages show.
inline constexpr int kTextChangeConfigFailed = 4012; // "Change System Config is failed"
inline constexpr int kTextNoItemEdited = 4046;       // "No item could be edited"

// A plain-text label on `parent` placed by dialog units.
QLabel *AddLabel(QWidget *parent, const QString &text, int left, int top, int width, int height, float scale);


// A read-only cell of a list: the text shown as it is (no markup is read).
inline QTableWidgetItem *ListCell(std::string_view text, Qt::Alignment alignment)
{
    auto *item = new QTableWidgetItem(ToQString(text));
    item->setTextAlignment(alignment);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// A combo's selection index through the data exchange; a value the combo does
// not have loads as no choice (-1) and the member keeps it.
void ComboChoice(Ddx &dx, QComboBox *combo, int32_t &value);

// Sends command `command` with only the session id and returns the text of its
// reply (at most 1,024 bytes); nothing when the command failed.
std::optional<std::string> ReadKeyValueCommand(CommandExchange &commands, uint8_t command);

} // namespace vexlo
