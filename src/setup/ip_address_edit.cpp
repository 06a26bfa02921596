/*
 * Wraps a line edit whose validator admits up to four dot-separated groups of up to three digits,
 * at most 15 characters, and converts between that text and a 32-bit address.
 */
#include "setup/ip_address_edit.h"

#include "core/helpers.h"

#include <QRegularExpressionValidator>

namespace vexlo {

IpAddressEdit::IpAddressEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[0-9]{0,3}(\\.[0-9]{0,3}){0,3}$")), this));
    setMaxLength(15);
}

uint32_t IpAddressEdit::Value() const
{
    return TypedAddressValue(text().toStdString());
}

void IpAddressEdit::SetValue(uint32_t value)
{
    setText(QStringLiteral("%1.%2.%3.%4")
                .arg(value >> 24)
                .arg((value >> 16) & 0xFF)
                .arg((value >> 8) & 0xFF)
                .arg(value & 0xFF));
}

} // namespace vexlo
