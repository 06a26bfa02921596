#include "ui/skin.h"

#include "platform/paths.h"
#include "ui/qt_text.h"
#include "ui/skin_manifest.h"

#include <QBitmap>
#include <QImage>
#include <QPixmapCache>

namespace vexlo {

std::string SkinPath(std::string_view name)
{
    if (!name.empty() && name.front() == '/')
        return std::string(name);
    return ProgramFolder() + std::string(name);
}

QPixmap LoadSkinPixmap(std::string_view name)
{
    // Every skin pass asks for the same few dozen files again: a file decoded
    // once is served from the pixmap cache (UI thread only, as QPixmapCache is),
    // keyed by its resolved path so that another program folder is read afresh.
    // A failed read is not kept; the skins do not change while the client runs.
    const QString path = ToQString(SkinPath(name));
    QPixmap pixmap;
    if (QPixmapCache::find(path, &pixmap))
        return pixmap;
    const QImage image(path);
    if (image.isNull())
        return {};
    pixmap = QPixmap::fromImage(image);
    // A button drawn on the key colour leaves it out: the window under the
    // button shows there (our skins key the corners round a button's plate).
    const QRgb key = 0xFF000000u | skins::kTransparentKey;
    if (image.pixel(0, 0) == key || image.pixel(image.width() - 1, image.height() - 1) == key)
        pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(key, Qt::MaskInColor)));
    QPixmapCache::insert(path, pixmap);
    return pixmap;
}

} // namespace vexlo
