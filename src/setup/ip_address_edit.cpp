#include "setup/ip_address_edit.h"

#include <QRegularExpressionValidator>
#include <QStringList>

namespace vexlo {

IpAddressEdit::IpAddressEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[0-9]{0,3}(\\.[0-9]{0,3}){0,3}$")), this));
    setMaxLength(15);
}

uint32_t IpAddressEdit::Value() const
{
    const QStringList parts = text().split(QLatin1Char('.'));
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int octet = i < parts.size() ? parts[i].toInt(&ok) : 0;
        value = (value << 8) | static_cast<uint32_t>(ok && octet >= 0 && octet <= 255 ? octet : 0);
    }
    return value;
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
