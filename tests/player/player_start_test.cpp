// The player's start: its command line, the file chooser it opens when started
// without a file (in the client's record folder, offering the files it plays;
// a cancel ends it quietly), and the chooser's window offscreen.
#include "player_start.h"

#include "support/artifact_screenshot.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace vexlo {
namespace {

using player::ChooserStartFolder;
using player::DecidePlayerStart;
using player::FileChooser;
using player::PlayerStart;
using player::StartAction;

// Answers with `answer` and keeps what it was asked.
class FakeChooser final : public FileChooser {
public:
    std::optional<std::string> ChooseFile(const std::string &startFolder, const QString &filter) override
    {
        ++asked;
        askedFolder = startFolder;
        askedFilter = filter.toStdString();
        return answer;
    }
    std::optional<std::string> answer;
    int asked = 0;
    std::string askedFolder;
    std::string askedFilter;
};

TEST(PlayerStart, WithoutAFileTheUserChoosesOneAndAWrongArgumentGetsTheUsage)
{
    test::TempDir program;
    test::TempDir records;
    test::WriteFileBytes(program / "Setting.ini", "[Ostrevane]\r\nRecord Path=" + records.Path() + "\r\n");
    const std::string usage = "No file to play. Usage: VideoPlayer <file> [CONVERT=0 | DYNAMICLOAD=1]";
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> chosen; // the chooser's answer
        StartAction action;
        std::string file; // played
        bool dynamicLoad;
        bool chooserAsked;
        std::string error;
    } const cases[] = {
        {{}, "/rec/USER_MJPEG_260101T120000_UR.qzr", StartAction::Play, "/rec/USER_MJPEG_260101T120000_UR.qzr",
            false, true, ""},
        {{}, std::nullopt, StartAction::End, "", false, true, ""}, // Cancel: quietly
        {{"/rec/a.qzr"}, "/other.qzr", StartAction::Play, "/rec/a.qzr", false, false, ""},
        {{"/rec/a.qzr", "CONVERT=0"}, std::nullopt, StartAction::Play, "/rec/a.qzr", false, false, ""},
        {{"/dl/CH01_0001.dvr", "DYNAMICLOAD=1"}, std::nullopt, StartAction::Play, "/dl/CH01_0001.dvr", true, false,
            ""},
        {{""}, "/other.qzr", StartAction::Refuse, "", false, false, usage},
        {{"/rec/a.qzr", "LOOP=1"}, std::nullopt, StartAction::Refuse, "", false, false, usage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("no argument") : c.args.front() + " ...");
        FakeChooser chooser;
        chooser.answer = c.chosen;
        const PlayerStart start = DecidePlayerStart(c.args, chooser, program.Path() + "/");
        EXPECT_EQ(start.action, c.action);
        EXPECT_EQ(start.error, c.error);
        if (c.action == StartAction::Play) {
            EXPECT_EQ(start.options.file, c.file);
            EXPECT_EQ(start.options.dynamicLoad, c.dynamicLoad);
        }
        EXPECT_EQ(chooser.asked, c.chooserAsked ? 1 : 0);
        if (c.chooserAsked) {
            EXPECT_EQ(chooser.askedFolder, records.Path());
            EXPECT_EQ(chooser.askedFilter, "Recordings and backup files (*.qzr *.dvr)");
        }
    }
}

// The chooser starts in the client's record folder where the player can know
// it (the Setting.ini beside it, else the client's default, the desktop
// folder), else in the home folder.
TEST(PlayerStart, TheChooserStartsInTheClientsRecordFolderElseTheHomeFolder)
{
    test::TempDir home;
    const test::ScopedEnv homeVariable("HOME", home.Path());
    const test::ScopedEnv configVariable("XDG_CONFIG_HOME", std::nullopt);
    const test::ScopedEnv desktopVariable("XDG_DESKTOP_DIR", std::nullopt);
    test::TempDir records;
    struct Case {
        const char *name;
        std::optional<std::string> settings; // Setting.ini beside the player; none when nullopt
        bool desktopExists;
        std::string expected;
    } const cases[] = {
        {"record path", "[Ostrevane]\r\nRecord Path=" + records.Path() + "\r\n", false, records.Path()},
        {"record path, key in another case", "[OSTREVANE]\nrecord path = " + records.Path() + "\n", true,
            records.Path()},
        {"record path gone", "[Ostrevane]\r\nRecord Path=" + records.Path() + "/gone\r\n", true, home.Path()},
        {"no record path: the desktop", "[Ostrevane]\r\nUsername=viewer\r\n", true, home / "Desktop"},
        {"no Setting.ini: the desktop", std::nullopt, true, home / "Desktop"},
        {"no Setting.ini, no desktop", std::nullopt, false, home.Path()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir program;
        if (c.settings)
            test::WriteFileBytes(program / "Setting.ini", *c.settings);
        std::error_code ec;
        std::filesystem::remove(home / "Desktop", ec);
        if (c.desktopExists)
            std::filesystem::create_directory(home / "Desktop");
        EXPECT_EQ(ChooserStartFolder(program.Path() + "/"), c.expected);
    }
}

// The names the dialog's list shows, in its order.
std::vector<std::string> Listed(const QAbstractItemView &list)
{
    std::vector<std::string> names;
    const QAbstractItemModel &model = *list.model();
    for (int row = 0; row < model.rowCount(list.rootIndex()); ++row)
        names.push_back(model.index(row, 0, list.rootIndex()).data().toString().toStdString());
    return names;
}

// Once the chooser's dialog is open and lists `listed` (its folder read), runs
// `act` on it; a dialog that lists something else is cancelled.
void OnceTheDialogLists(std::vector<std::string> listed, std::function<void(QFileDialog &)> act)
{
    QTimer::singleShot(0, [listed = std::move(listed), act = std::move(act)] {
        QFileDialog *dialog = nullptr;
        QAbstractItemView *list = nullptr;
        [[maybe_unused]] const bool read = QTest::qWaitFor(
            [&] {
                dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                list = dialog ? dialog->findChild<QAbstractItemView *>(QStringLiteral("listView")) : nullptr;
                return list && Listed(*list) == listed;
            },
            test::kUntestedWaitMs);
        if (!dialog) {
            ADD_FAILURE() << "no chooser opened";
            return;
        }
        EXPECT_EQ(list ? Listed(*list) : std::vector<std::string>(), listed);
        if (list && Listed(*list) == listed)
            act(*dialog);
        else
            dialog->reject();
    });
}

TEST(DialogFileChooser, OffersTheFilesThePlayerPlaysInTheFolderItIsGiven)
{
    test::TempDir records;
    for (const char *name : {"ALARM_MJPEG_260101T120000_AB.qzr", "USER_MJPEG_260102T080000_UR.QZR",
             "CH01_0001.dvr", "holiday.avi", "notes.txt"})
        test::WriteFileBytes(records / name, "x");
    std::filesystem::create_directory(records / "older");
    player::DialogFileChooser chooser;

    // The folder, the three files of its kinds (names in any case) and nothing else.
    const std::vector<std::string> listed
        = {"older", "ALARM_MJPEG_260101T120000_AB.qzr", "CH01_0001.dvr", "USER_MJPEG_260102T080000_UR.QZR"};
    OnceTheDialogLists(listed, [&](QFileDialog &dialog) {
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), records.Path());
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_TRUE(test::SaveArtifactScreenshot(dialog, "player_file_chooser.png"));
        // As a person types the name and presses Open.
        if (auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            QTest::keyClicks(name, QStringLiteral("CH01_0001.dvr"));
        static_cast<QDialog &>(dialog).accept(); // its Open button
    });
    EXPECT_EQ(chooser.ChooseFile(records.Path(), QString::fromLatin1(player::kPlayableFiles)),
        records / "CH01_0001.dvr");

    OnceTheDialogLists(listed, [](QFileDialog &dialog) { dialog.reject(); }); // Cancel
    EXPECT_EQ(chooser.ChooseFile(records.Path(), QString::fromLatin1(player::kPlayableFiles)), std::nullopt);
}

} // namespace
} // namespace vexlo
