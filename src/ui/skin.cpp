#include "ui/skin.h"

#include "platform/paths.h"

#include <QImage>

namespace vexlo {

std::string SkinPath(std::string_view name)
{
    if (!name.empty() && name.front() == '/')
        return std::string(name);
    return ProgramFolder() + std::string(name);
}

QPixmap LoadSkinPixmap(std::string_view name)
{
    const QImage image(QString::fromStdString(SkinPath(name)));
    if (image.isNull())
        return {};
    return QPixmap::fromImage(image);
}

} // namespace vexlo
