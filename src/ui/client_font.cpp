#include "ui/client_font.h"

#include "ui/skin.h"
#include "ui/skin_manifest.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>

#include <cmath>

namespace vexlo {

QFont ClientFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    return font;
}

QSizeF ClientDialogUnit()
{
    const QFontMetrics fm(ClientFont());
    const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int averageWidth = (letters / 26 + 1) / 2;
    return {averageWidth / 4.0, fm.height() / 8.0};
}

QRect DialogUnitRect(int left, int top, int width, int height, float scale)
{
    const QSizeF unit = ClientDialogUnit() * scale;
    const auto x = [&](int units) { return static_cast<int>(std::lround(units * unit.width())); };
    const auto y = [&](int units) { return static_cast<int>(std::lround(units * unit.height())); };
    return QRect(x(left), y(top), x(width), y(height));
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
