#include "ui/client_font.h"

#include "ui/skin.h"
#include "ui/skin_manifest.h"

#include <QApplication>
#include <QIcon>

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

void ApplyClientIcon()
{
    const QPixmap icon = LoadSkinPixmap(skins::kAppIcon);
    if (!icon.isNull())
        QApplication::setWindowIcon(QIcon(icon));
}

} // namespace vexlo
