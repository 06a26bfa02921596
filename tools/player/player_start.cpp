/*
 * Decides how the player starts from its arguments. With none, the FileChooser is asked for a
 * file, starting in the folder that ChooserStartFolder derives from the client's Setting.ini.
 * Otherwise the first argument is the file and each later one must be a known option. The caller
 * acts on the returned PlayerStart, and a Refuse carries the usage text in `error`.
 */
#include "player_start.h"

#include "core/settings.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "ui/qt_text.h"

#include <QFileDialog>

#include <filesystem>

namespace vexlo::player {

std::optional<std::string> DialogFileChooser::ChooseFile(const std::string &startFolder, const QString &filter)
{
    QFileDialog dialog(nullptr, QStringLiteral("VideoPlayer - choose a file to play"), ToQString(startFolder), filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The recorders' long file names whole (details cut them at the column).
    dialog.setViewMode(QFileDialog::List);
    // Cancel, or an Open with nothing selected, both give nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

std::string ChooserStartFolder(const std::string &programFolder)
{
    // The client's own rule: a missing or empty "Record Path" is the desktop
    // folder. A Setting.ini that cannot be read names no folder.
    IniFile ini;
    ini.Load(programFolder + "Setting.ini");
    std::string folder = ini.GetString(kSettingSection, "Record Path", "");
    if (folder.empty())
        folder = DesktopFolder();
    std::error_code ec;
    // A folder that does not exist, or whose check fails (ec set), falls back to the home folder.
    if (!folder.empty() && std::filesystem::is_directory(folder, ec))
        return folder;
    return HomeFolder();
}

PlayerStart DecidePlayerStart(
    const std::vector<std::string> &args, FileChooser &chooser, const std::string &programFolder)
{
    PlayerStart start;
    if (args.empty()) {
        const std::optional<std::string> file
            = chooser.ChooseFile(ChooserStartFolder(programFolder), QString::fromLatin1(kPlayableFiles));
        // An empty path counts as no choice, so the player ends quietly instead of failing to open
        // it.
        if (!file || file->empty()) {
            start.action = StartAction::End;
            return start;
        }
        start.action = StartAction::Play;
        start.options.file = *file;
        return start;
    }
    // The usage text is set first so that each early return below is a Refuse, and it is cleared
    // only after every option passes.
    start.error = kPlayerUsage;
    if (args[0].empty())
        return start;
    start.options.file = args[0];
    for (size_t i = 1; i < args.size(); ++i) {
        // CONVERT=0 is accepted and has no effect; for example {"a.qzr", "CONVERT=1"} is refused.
        if (args[i] == "DYNAMICLOAD=1")
            start.options.dynamicLoad = true;
        else if (args[i] != "CONVERT=0")
            return start;
    }
    start.action = StartAction::Play;
    start.error.clear();
    return start;
}

} // namespace vexlo::player
