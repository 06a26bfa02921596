#include "ui/client_font.h"

#include <QApplication>

namespace vexlo {

QFont ClientFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    return font;
}

void ApplyClientFont()
{
    QApplication::setFont(ClientFont());
}

} // namespace vexlo
