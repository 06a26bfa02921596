// The client's one font for its windows: sized in pixels, so that the texts
// keep to the boxes that the windows give them in pixels whatever the
// desktop's font settings, and grow with them when the desktop scales.
#pragma once

#include <QFont>
#include <QRect>
#include <QSizeF>
#include <QStringList>

class QAbstractItemView;
class QWidget;

namespace vexlo {

// Liberation Sans (Arial's widths; any sans-serif where it is missing) at 12
// pixels.
QFont ClientFont();
// The dialog unit of the windows laid out in dialog units, in pixels at UI
// scale 1, taken from ClientFont as a dialog takes it from its own font: a
// quarter of the average character width across (the average over the 52
// letters, rounded up to whole pixels) and an eighth of the font's height down.
QSizeF ClientDialogUnit();
// Left, top, width, height in dialog units as pixels at UI scale `scale`.
// Every window of the setup sheet and the backup dialogs places its controls
// through this one unit, so they grow with the UI scale and the font.
QRect DialogUnitRect(int left, int top, int width, int height, float scale);
// Places `w` on its parent at left, top, width, height in dialog units.
void PlaceDlu(QWidget *w, int left, int top, int width, int height, float scale);
// The width a column of `view` needs to show `heading` whole in its header and
// each of `texts` whole in its cells, with the margins the header and the
// cells draw them with.
int ListColumnWidth(const QAbstractItemView *view, const QString &heading, const QStringList &texts);
// Makes ClientFont the application's font (after the QApplication exists).
void ApplyClientFont();
// Gives every window the program's own icon (skins::kAppIcon), so that a
// desktop's task bar shows it; nothing when the bitmap cannot be read.
void ApplyClientIcon();

} // namespace vexlo
