// The player's start: its command line, and the file chooser that picks the
// file to play when it is started without one (the client's login window does
// so before any recording exists).
//
//   VideoPlayer <file> [CONVERT=0 | DYNAMICLOAD=1]   plays the file
//   VideoPlayer                                      lets the user choose it
//
// UI thread only (the chooser is a modal dialog).
#pragma once

#include "player_window.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace vexlo::player {

// Runs a file chooser modally; the start takes this interface so that tests
// answer it without a person.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The chosen file after Open; nullopt when cancelled. `filter` is a name
    // filter in Qt's form ("Text (*.a *.b)").
    virtual std::optional<std::string> ChooseFile(const std::string &startFolder, const QString &filter) = 0;
};

// The window form: Qt's own file dialog (not the desktop's), alike on every
// desktop; it lists only the files of the filter.
class DialogFileChooser final : public FileChooser {
public:
    std::optional<std::string> ChooseFile(const std::string &startFolder, const QString &filter) override;
};

// The files the player reads: the client's recordings and the device's backup
// files (names matched without regard to case).
inline constexpr char kPlayableFiles[] = "Recordings and backup files (*.qzr *.dvr)";

// Said for a command line the player does not understand.
inline constexpr char kPlayerUsage[] = "No file to play. Usage: VideoPlayer <file> [CONVERT=0 | DYNAMICLOAD=1]";

// Where the chooser starts: the client's record folder ("Record Path" of the
// Setting.ini in `programFolder`, the desktop folder when it names none) when
// that folder exists, else the home folder.
std::string ChooserStartFolder(const std::string &programFolder);

enum class StartAction {
    Play, // play `options`
    End, // the user chose no file: end quietly
    Refuse, // say `error` and end with status 1
};

struct PlayerStart {
    StartAction action = StartAction::Refuse;
    PlayerOptions options;
    std::string error;
};

// Reads the arguments after the program's name: the file first, then the
// options "CONVERT=0" and "DYNAMICLOAD=1". Without any argument the user
// chooses the file in `chooser`, starting in the record folder of the client
// in `programFolder`. An empty file or an unknown option is refused with the
// usage text.
PlayerStart DecidePlayerStart(
    const std::vector<std::string> &args, FileChooser &chooser, const std::string &programFolder);

} // namespace vexlo::player
