/*
 * Builds the client's fixed pixel font and derives from it a dialog unit for placing widgets. It
 * also provides helpers that size list columns and install the font and icon on the application.
 * ClientFont feeds ClientDialogUnit, which DialogUnitRect scales and rounds for PlaceDlu.
 */
#include "ui/client_font.h"

#include "ui/skin.h"
#include "ui/skin_manifest.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QStyle>
#include <QWidget>

#include <algorithm>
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
    // Rounds the average width of the 52 letters to the nearest pixel, halves going up: an advance
    // of 390 gives 390/26 = 15, then (15+1)/2 = 8, so 7.5 becomes 8 and the unit is 8/4 = 2 pixels
    // across.
    const int averageWidth = (letters / 26 + 1) / 2;
    return {averageWidth / 4.0, fm.height() / 8.0};
}

QRect DialogUnitRect(int left, int top, int width, int height, float scale)
{
    // The unit is measured from the font metrics again on every call.
    const QSizeF unit = ClientDialogUnit() * scale;
    // Each value is rounded on its own, so left + width can differ by a pixel from a rounded right
    // edge; e.g. 50 units at 2 px and scale 1.5 give 150.
    const auto x = [&](int units) { return static_cast<int>(std::lround(units * unit.width())); };
    const auto y = [&](int units) { return static_cast<int>(std::lround(units * unit.height())); };
    return QRect(x(left), y(top), x(width), y(height));
}

void PlaceDlu(QWidget *w, int left, int top, int width, int height, float scale)
{
    w->setGeometry(DialogUnitRect(left, top, width, height, scale));
}

int ListColumnWidth(const QAbstractItemView *view, const QString &heading, const QStringList &texts)
{
    QStyle *style = view->style();
    // A header draws its text inside its margin on both sides; a cell inside
    // the focus frame's margin and one pixel more on both sides.
    const int headingMargin = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view);
    const int cellMargin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    int width = view->fontMetrics().horizontalAdvance(heading) + headingMargin;
    for (const QString &text : texts)
        width = std::max(width, view->fontMetrics().horizontalAdvance(text) + cellMargin);
    return width + 2; // the grid line and a pixel of air
}

void ApplyClientFont()
{
    QApplication::setFont(ClientFont());
}

void ApplyClientIcon()
{
    const QPixmap icon = LoadSkinPixmap(skins::kAppIcon);
    // A null pixmap leaves whatever window icon the application already had.
    if (!icon.isNull())
        QApplication::setWindowIcon(QIcon(icon));
}

} // namespace vexlo
