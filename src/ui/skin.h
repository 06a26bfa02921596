// Skin bitmaps: files under "BMP/" beside the program, loaded by the windows
// on the UI thread.
#pragma once

#include <QPixmap>

#include <string>
#include <string_view>

namespace vexlo {

// `name` ("BMP/LOGIN/enter.bmp") resolved against the program folder; an
// absolute path is taken as it is. Names are case-sensitive.
std::string SkinPath(std::string_view name);

// The bitmap `name` at its own size; a null pixmap when it cannot be read.
// A bitmap whose corner has the key colour (skins::kTransparentKey) comes with
// a mask that leaves every pixel of that colour out.
// A file read once is served from memory afterwards. UI thread only.
QPixmap LoadSkinPixmap(std::string_view name);

} // namespace vexlo
