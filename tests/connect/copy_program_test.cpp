/*
 * Checks the program copy: the list of names to copy, and CopyProgramFiles copying them between
 * two temporary folders with a percent callback and a report. It also covers the rewrite of the
 * copy's Setting.ini so that its paths point at the target, the run bits on the programs, and the
 * CCopyProgramDlg window that runs a copy. Put fills the source folder, the copy goes to the
 * target folder, and Key reads single values from the Ostrevane section of the result.
 */
#include "connect/copy_program.h"

#include "platform/ini.h"
#include "platform/paths.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"
#include "ui/skin_manifest.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <unistd.h>

using namespace vexlo;
namespace fs = std::filesystem;

namespace {

// A missing key reads as <missing>, so a failed comparison prints something plain; a load that
// fails counts as a test failure of its own.
std::string Key(const std::string &iniPath, const char *key)
{
    IniFile ini;
    EXPECT_TRUE(ini.Load(iniPath).ok);
    return ini.GetString("Ostrevane", key).value_or("<missing>");
}

class CopyProgramTest : public ::testing::Test {
protected:
    // Parent folders are made first, so names such as BMP/LOGIN/x.bmp can be written.
    void Put(const std::string &name, const std::string &bytes)
    {
        fs::create_directories(fs::path(m_src / name).parent_path());
        test::WriteFileBytes(m_src / name, bytes);
    }
    // Both end with a separator; some tests pass the bare Path() instead, and the copy works with
    // either form.
    std::string Src() const { return m_src.Path() + "/"; }
    std::string Dst() const { return m_dst.Path() + "/"; }

    test::TempDir m_src, m_dst;
};

TEST(CopyProgramTable, ProgramFilesFirstThenEverySkinOnceByFolder)
{
    const std::vector<std::string> table = CopyProgramFileTable();
    // The first seven names are the program files in fixed order; the rest must be the skin
    // table's names, each once and nothing else.
    const std::vector<std::string> head(table.begin(), table.begin() + 7);
    EXPECT_EQ(head, (std::vector<std::string>{"AlarmData.dat", "alarm.wav", "CtrlFile.ini", "vexlo_disc", "vexlo",
                                              "VideoPlayer", "Setting.ini"}));
    std::set<std::string> skins;
    for (const skins::Entry &e : skins::kSkinTable)
        skins.insert(e.name);
    const std::set<std::string> copied(table.begin() + 7, table.end());
    EXPECT_EQ(copied, skins);
    EXPECT_EQ(table.size(), 7 + skins.size());
    // Both spellings of the address button are shipped; names sort ignoring case.
    EXPECT_TRUE(copied.count("BMP/LOGIN/address.bmp") && copied.count("BMP/LOGIN/address.BMP"));
    // Index of a name in the table, or the table size when the name is absent.
    const auto pos = [&](const char *n) { return std::find(table.begin(), table.end(), n) - table.begin(); };
    EXPECT_LT(pos("BMP/LOGIN/login.bmp"), pos("BMP/LOGIN/Login_Radio_Select.bmp"));
    EXPECT_LT(pos("BMP/LOGIN/Login_Radio_UnSelect.bmp"), pos("BMP/LOGIN/name.BMP"));
    EXPECT_EQ(table.back(), "BMP/LOGIN/top_middle2.bmp");
}

TEST_F(CopyProgramTest, CopiesCreatesFoldersAndPointsTheSettingsAtTheCopy)
{
    Put("vexlo", "program");
    Put("BMP/LOGIN/x.bmp", "login skin");
    Put("BMP/CMOS/y.bmp", "camera skin");
    Put("Setting.ini", "[Ostrevane]\r\nUsername=viewer\r\nRecord Path=/old/rec/\r\nServerPort=8080\r\n");
    // An older copy is overwritten file by file.
    fs::create_directories(m_dst / "BMP/LOGIN");
    test::WriteFileBytes(m_dst / "BMP/LOGIN/x.bmp", "old");

    std::vector<int> percents;
    const std::vector<std::string> table{"vexlo", "BMP/LOGIN/x.bmp", "BMP/CMOS/y.bmp", "Setting.ini"};
    const CopyProgramReport report =
        CopyProgramFiles(m_src.Path(), Dst(), table, [&](int p) { percents.push_back(p); });
    EXPECT_FALSE(report.refused);
    EXPECT_TRUE(report.failures.empty());
    // One callback per file, giving i*100/4 after the i-th file.
    EXPECT_EQ(percents, (std::vector<int>{25, 50, 75, 100}));
    for (const char *name : {"vexlo", "BMP/LOGIN/x.bmp", "BMP/CMOS/y.bmp"})
        EXPECT_EQ(test::ReadFileBytes(m_dst / name), test::ReadFileBytes(m_src / name)) << name;
    const std::string ini = m_dst / "Setting.ini";
    EXPECT_EQ(Key(ini, "Record Path"), Dst()); // one separator, though Dst() already ends with one
    EXPECT_EQ(Key(ini, "Snapshot Path"), Dst());
    EXPECT_EQ(Key(ini, "Trigger Wav Path"), Dst() + "alarm.wav");
    // Keys that the copy does not rewrite keep their source values.
    EXPECT_EQ(Key(ini, "Username"), "viewer");
    EXPECT_EQ(Key(ini, "ServerPort"), "8080");
}

TEST_F(CopyProgramTest, PercentOfASmallTable)
{
    for (const char *n : {"a", "b", "c"})
        Put(n, n);
    std::vector<int> percents;
    CopyProgramFiles(Src(), m_dst.Path(), {"a", "b", "c"}, [&](int p) { percents.push_back(p); });
    // Integer division truncates: 100/3 gives 33 and 200/3 gives 66, not 67; the last file gives
    // 100.
    EXPECT_EQ(percents, (std::vector<int>{33, 66, 100}));
}

TEST_F(CopyProgramTest, FailuresAreCountedNamedAndTheCopyGoesOn)
{
    Put("a", "a");
    Put("c", "c");
    // missing and Setting.ini fail because the source lacks both, yet c, which comes after a
    // failure, is still copied; the progress callback may be empty.
    const CopyProgramReport report = CopyProgramFiles(Src(), Dst(), {"a", "missing", "c", "Setting.ini"}, {});
    EXPECT_EQ(report.failures, (std::vector<std::string>{"missing", "Setting.ini"}));
    EXPECT_EQ(test::ReadFileBytes(m_dst / "c"), "c");
    // Without a source Setting.ini the copy's holds just the three keys.
    EXPECT_EQ(test::ReadFileBytes(m_dst / "Setting.ini"),
              "[Ostrevane]\r\nRecord Path=" + Dst() + "\r\nSnapshot Path=" + Dst() + "\r\nTrigger Wav Path=" + Dst() +
                  "alarm.wav\r\n");
    // The text counts the failures against the listed names, 2 of 4, and names missing; an empty
    // report gives an empty text.
    const std::string text = CopyProgramFailureText(report);
    EXPECT_NE(text.find("2 of 4"), std::string::npos) << text;
    EXPECT_NE(text.find("missing"), std::string::npos) << text;
    EXPECT_EQ(CopyProgramFailureText(CopyProgramReport{}), "");
}

TEST_F(CopyProgramTest, TheProgramFolderItselfIsRefused)
{
    Put("Setting.ini", "[Ostrevane]\r\nRecord Path=/rec/\r\n");
    const std::string before = test::ReadFileBytes(m_src / "Setting.ini");
    // The target is the source folder written as path/./. It must be recognised as the same folder
    // and refused, and the source Setting.ini must be left untouched.
    const CopyProgramReport report = CopyProgramFiles(Src(), m_src.Path() + "/./", {"Setting.ini"}, {});
    EXPECT_TRUE(report.refused);
    EXPECT_FALSE(CopyProgramFailureText(report).empty());
    EXPECT_EQ(test::ReadFileBytes(m_src / "Setting.ini"), before);
}

TEST_F(CopyProgramTest, TheWholeProgramWithItsSkins)
{
    // A program folder holding every file of the table.
    for (const std::string &name : CopyProgramFileTable())
        Put(name, name == "Setting.ini" ? "[Ostrevane]\r\nServer Name=10.1.1.1\r\n" : "bytes of " + name);
    const CopyProgramReport report = CopyProgramFiles(Src(), Dst(), CopyProgramFileTable(), {});
    EXPECT_TRUE(report.failures.empty());
    for (const std::string &name : CopyProgramFileTable()) {
        if (name != "Setting.ini") {
            EXPECT_EQ(test::ReadFileBytes(m_dst / name), "bytes of " + name);
        }
    }
    // The copied Setting.ini keeps Server Name from the source, while Record Path is pointed at
    // the target.
    EXPECT_EQ(Key(m_dst / "Setting.ini", "Server Name"), "10.1.1.1");
    EXPECT_EQ(Key(m_dst / "Setting.ini", "Record Path"), Dst());
}

// The disc work's program goes with the client (a copy without it cannot
// burn), and every program of the copy can be run: also over an older copy
// that lost its run bit. Data files stay plain files.
TEST_F(CopyProgramTest, TheProgramsAreCopiedRunnable)
{
    const std::string programs[] = {"vexlo_disc", "vexlo", "VideoPlayer"};
    // The disc work as built, where the build put it beside this test.
    const std::string builtDisc = ExecutableFolder() + "vexlo_disc";
    for (const std::string &name : programs) {
        // The disc program takes the built file's bytes when that file exists, otherwise a
        // one-line script; all three programs are made runnable in the source.
        Put(name, name == "vexlo_disc" && fs::exists(builtDisc) ? test::ReadFileBytes(builtDisc) : "#!/bin/sh\n");
        fs::permissions(m_src / name, fs::perms(0755));
    }
    Put("CtrlFile.ini", "[DEVICE NUMBER]\r\n0\r\n");
    fs::permissions(m_src / "CtrlFile.ini", fs::perms(0644));
    // An older target copy without its run bit must come out with mode 0755.
    test::WriteFileBytes(m_dst / "vexlo_disc", "an older copy");
    fs::permissions(m_dst / "vexlo_disc", fs::perms(0644));

    CopyProgramFiles(Src(), Dst(), CopyProgramFileTable(), {});
    for (const std::string &name : programs) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::is_regular_file(m_dst / name));
        EXPECT_EQ(::access((m_dst / name).c_str(), X_OK), 0);
        EXPECT_EQ(fs::status(m_dst / name).permissions(), fs::perms(0755));
        // Compared whole, not printed: the disc work is a program of megabytes.
        EXPECT_TRUE(test::ReadFileBytes(m_dst / name) == test::ReadFileBytes(m_src / name)) << "bytes differ";
    }
    // A data file keeps its 0644 mode and is not made runnable.
    EXPECT_EQ(fs::status(m_dst / "CtrlFile.ini").permissions(), fs::perms(0644));
}

TEST_F(CopyProgramTest, WindowShowsPercentAndEnablesOkOnlyAtTheEnd)
{
    test::ScopedTimeScale fast(0.01);
    const struct {
        const char *name;
        std::vector<std::string> table;
        const char *finalText;
        size_t messages;
    } cases[] = {{"all copied", {"a", "b", "c"}, "100%", 0}, {"one missing", {"a", "missing", "c"}, "Failed", 1}};
    for (const char *n : {"a", "b", "c"})
        Put(n, n);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingNotifier notes;
        CCopyProgramDlg dlg(nullptr, Src(), Dst(), c.table);
        dlg.show();
        // Before any progress the label reads 0%, padded to four characters.
        EXPECT_EQ(dlg.PercentLabel()->text(), QStringLiteral("  0%"));
        EXPECT_FALSE(dlg.OkButton()->isEnabled());
        // Closing during the copy is refused and the window stays open; OK is enabled only once
        // Done() is true.
        dlg.reject(); // refused while copying
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.Done(); }, test::kUntestedWaitMs));
        EXPECT_EQ(dlg.PercentLabel()->text(), QString::fromLatin1(c.finalText));
        EXPECT_EQ(dlg.Progress()->value(), 100);
        EXPECT_TRUE(dlg.OkButton()->isEnabled());
        EXPECT_EQ(notes.Shown().size(), c.messages);
        // OK ends with Accepted whether or not a file failed.
        dlg.OkButton()->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
}

} // namespace
