// The client's one font for its windows: sized in pixels, so that the texts
// keep to the boxes that the windows give them in pixels whatever the
// desktop's font settings, and grow with them when the desktop scales.
#pragma once

#include <QFont>

namespace vexlo {

// Liberation Sans (Arial's widths; any sans-serif where it is missing) at 12
// pixels.
QFont ClientFont();
// Makes ClientFont the application's font (after the QApplication exists).
void ApplyClientFont();
// Gives every window the program's own icon (skins::kAppIcon), so that a
// desktop's task bar shows it; nothing when the bitmap cannot be read.
void ApplyClientIcon();

} // namespace vexlo
