/*
 * Tests how CSettingINI loads and saves a Setting.ini kept in a temporary program folder, with
 * HOME and XDG_CONFIG_HOME also pointed into that folder through ScopedEnv. Each test writes a
 * file body with WriteIni or WriteFileBytes, then calls Load. Load builds a fresh AppState and
 * reads the file into its m_Setting and m_byTurboStep. A test may then call Save, which works on
 * whatever AppState the latest Load built. Results are checked on the loaded members, on the saved
 * file's bytes split with Lines, and on standard error captured through googletest.
 */
#include "core/app_state.h"
#include "core/settings.h"
#include "core/trace_log.h"

#include "support/file_lease.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

using namespace vexlo;
using vexlo::test::ReadFileBytes;
using vexlo::test::ScopedEnv;
using vexlo::test::TempDir;
using vexlo::test::WriteFileBytes;

namespace {

// The keys a save writes, in the order a fresh file gets them.
const std::vector<std::string> kSaveOrder = {"brightness", "contrast", "saturation", "Image Resolution",
    "Username", "Server Name", "ServerPort", "Sub Port Number", "Zoom Ratio", "Frame Rate", "Target Bit Rate",
    "Peak Bit Rate", "Control Bit Rate Type", "Resolution Type", "Image Quility", "Selected Channel",
    "Dynamic Download Option", "Write CD Option", "Write CD Close Option", "Last Connection MAC1",
    "Last Connection MAC2", "Alarm Trigger Record", "RETR Alarm Record", "Alarm Enable Button",
    "Turbo repeat step", "Alarm Trigger Quality", "Alarm Trigger Resolution", "Trigger Wav Path LOWORD",
    "Trigger Close Time Hour", "Trigger Close Time Min", "Trigger Close Time date", "Alarm auto switch video",
    "Search List HDD", "Search List Type", "Search List Max Number", "Record Path", "Snapshot Path",
    "Upgrade FW Path", "Upgrade DVR FW Path", "Trigger Wav Path", "Network File Directory"};

// Splits on '\n' only, so every line of a CRLF file keeps its trailing '\r', which the
// expectations below include; a final newline adds no empty line, and a last line without one is
// still returned.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A program folder, a home folder and an empty XDG configuration in a temporary
// folder, so that the settings never touch the user's files.
class SettingsTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so m_dir exists before the three ScopedEnv members
    // use it here. The program folder value ends with a separator, matching Program(). Desktop
    // under home is not created, so the defaults test can expect Load to create it.
    SettingsTest()
        : m_program("VEXLO_PROGRAM_FOLDER", m_dir / "prog/")
        , m_home("HOME", m_dir / "home")
        , m_config("XDG_CONFIG_HOME", m_dir / "config")
    {
        std::filesystem::create_directory(m_dir / "prog");
        std::filesystem::create_directory(m_dir / "home");
    }

    std::string Program() const { return m_dir / "prog/"; }
    std::string Desktop() const { return m_dir / "home/Desktop"; }
    std::string IniPath() const { return m_dir / "prog/Setting.ini"; }
    // Every body goes under the [Ostrevane] header with a CRLF ending, so the first key written by
    // a test is always lines[1] of the file.
    void WriteIni(const std::string &body) { WriteFileBytes(IniPath(), "[Ostrevane]\r\n" + body); }

    // Loads into a fresh state object.
    AppState &Load()
    {
        // Replacing the AppState means nothing from an earlier Load in the same test carries over;
        // a reference returned by an earlier Load dangles after this.
        m_app = std::make_unique<AppState>();
        m_app->m_Setting.Load(m_app->m_byTurboStep);
        return *m_app;
    }
    // Needs a prior Load, since it dereferences m_app; the turbo step lives in AppState, not in
    // the settings object, so it is passed in just as for Load.
    bool Save() { return m_app->m_Setting.Save(m_app->m_byTurboStep); }

    // Declared before the ScopedEnv members so it is built first and destroyed last, after the
    // environment variables are restored and the AppState is gone.
    TempDir m_dir;
    ScopedEnv m_program, m_home, m_config;
    std::unique_ptr<AppState> m_app;
};

} // namespace

TEST_F(SettingsTest, NoFileGivesDefaultsAndCreatesNoFile)
{
    const AppState &app = Load();
    const CSettingINI &s = app.m_Setting;
    // Loading without a file only fills defaults; it never creates Setting.ini.
    EXPECT_FALSE(std::filesystem::exists(IniPath()));
    EXPECT_EQ(s.m_strProgramFolder, Program());
    EXPECT_EQ(s.m_strDesktopPath, Desktop());
    EXPECT_EQ(s.m_strDeviceAddress, kDefaultDeviceAddress);
    EXPECT_EQ(s.m_strLoginUser, "admin");
    EXPECT_EQ(s.m_strLoginPassword, "");
    EXPECT_EQ(s.m_wWebPort, 80);
    EXPECT_EQ(s.m_iSubPort, 8888);
    EXPECT_EQ(s.m_strRecordPath, Desktop());
    EXPECT_EQ(s.m_strSnapshotPath, Desktop());
    // Of the folder defaults, only the firmware path gets a trailing separator.
    EXPECT_EQ(s.m_strUpgradeFWPath, Desktop() + "/");
    EXPECT_EQ(s.m_strUpgradeDvrFWPath, Desktop());
    EXPECT_EQ(s.m_strTriggerWavPath, Program() + "alarm.wav");
    EXPECT_EQ(s.m_strNetworkFileDir, m_dir / "home");
    EXPECT_TRUE(std::filesystem::is_directory(Desktop())); // record and snapshot folder

    // A table rather than one EXPECT per member, so SCOPED_TRACE names the key on a failure;
    // int64_t holds every expected value, including 4294967295 in the next test.
    struct Int {
        const char *name;
        int64_t value, expected;
    } ints[] = {
        {"Image Resolution", s.m_iImageResolution, 1},
        {"brightness", s.m_iBrightness, 0},
        {"contrast", s.m_iContrast, 96},
        {"saturation", s.m_iSaturation, 0},
        {"Zoom Ratio", s.m_wZoomRatio, 100},
        {"Frame Rate", s.m_wFrameRate, 30},
        {"Target Bit Rate", s.m_wTargetBitRate, 400},
        {"Peak Bit Rate", s.m_wPeakBitRate, 450},
        {"Control Bit Rate Type", s.m_wBitRateControlType, 1},
        {"Resolution Type", s.m_byResolutionType, 3},
        {"Image Quility", s.m_byImageQuality, 0},
        {"Selected Channel", s.m_bySelectedChannel, 1},
        {"Dynamic Download Option", s.m_iDynamicDownload, 0},
        {"Write CD Option", s.m_iWriteCD, 0},
        {"Write CD Close Option", s.m_iWriteCDClose, 0},
        {"Last Connection MAC1", s.m_wLastMac1, 255},
        {"Last Connection MAC2", s.m_wLastMac2, 255},
        {"Alarm Trigger Record", s.m_byAlarmTriggerRecord, 1},
        {"RETR Alarm Record", s.m_byRetrAlarmRecord, 1},
        {"Alarm Enable Button", s.m_wAlarmEnableButton, 3},
        {"Turbo repeat step", app.m_byTurboStep, 5},
        {"Search List HDD", s.m_wSearchListHdd, 0},
        {"Search List Type", s.m_bySearchListType, 0},
        {"Search List Max Number", s.m_wSearchListMax, 128},
        {"Alarm Trigger Quality", s.m_iAlarmTriggerQuality, 0},
        {"Alarm Trigger Resolution", s.m_iAlarmTriggerResolution, 1},
        {"Trigger Wav Path LOWORD", s.m_dwTriggerWavPathLow, 0},
        {"Trigger Close Time Hour", s.m_byTriggerCloseHour, 0},
        {"Trigger Close Time Min", s.m_byTriggerCloseMin, 0},
        {"Trigger Close Time date", s.m_byTriggerCloseDate, 0},
        {"Alarm auto switch video", s.m_byAlarmAutoSwitch, 0},
    };
    for (const Int &i : ints) {
        SCOPED_TRACE(i.name);
        EXPECT_EQ(i.value, i.expected);
    }
}

TEST_F(SettingsTest, IntegersAreNarrowedToTheMemberWidth)
{
    using Get = std::function<int64_t(const AppState &)>;
    // Each case holds one key line, a getter for the member it lands in, and the value expected
    // after Load and on the saved line. Out-of-range numbers keep the member's low bits: 300 into
    // Selected Channel gives 300 − 256 = 44, -1 into ServerPort gives 65535, and 4294967295 into
    // Sub Port Number gives -1. Text is read up to the first non-digit, so 12abc gives 12 and abc
    // or an empty value give 0. Turbo repeat step 261 loads as 5, and RETR Alarm Record 0 loads as
    // 1.
    struct Case {
        const char *line;
        Get get;
        int64_t loaded;
        const char *saved;
    } cases[] = {
        {"Selected Channel=300", [](auto &a) -> int64_t { return a.m_Setting.m_bySelectedChannel; }, 44,
            "Selected Channel=44"},
        {"Last Connection MAC1=300", [](auto &a) -> int64_t { return a.m_Setting.m_wLastMac1; }, 300,
            "Last Connection MAC1=300"},
        {"ServerPort=-1", [](auto &a) { return a.m_Setting.m_wWebPort; }, 65535, "ServerPort=65535"},
        {"brightness=-5", [](auto &a) { return a.m_Setting.m_iBrightness; }, -5, "brightness=-5"},
        {"ServerPort=abc", [](auto &a) { return a.m_Setting.m_wWebPort; }, 0, "ServerPort=0"},
        {"ServerPort=", [](auto &a) { return a.m_Setting.m_wWebPort; }, 0, "ServerPort=0"},
        {"Zoom Ratio=12abc", [](auto &a) { return a.m_Setting.m_wZoomRatio; }, 12, "Zoom Ratio=12"},
        {"Turbo repeat step=261", [](auto &a) { return a.m_byTurboStep; }, 5, "Turbo repeat step=5"},
        {"Sub Port Number=4294967295", [](auto &a) { return a.m_Setting.m_iSubPort; }, -1,
            "Sub Port Number=-1"},
        {"Trigger Wav Path LOWORD=-1", [](auto &a) { return a.m_Setting.m_dwTriggerWavPathLow; }, 4294967295,
            "Trigger Wav Path LOWORD=4294967295"},
        {"RETR Alarm Record=0", [](auto &a) { return a.m_Setting.m_byRetrAlarmRecord; }, 1,
            "RETR Alarm Record=1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // WriteIni replaces the whole file, so each case starts from a file with one key.
        WriteIni(std::string(c.line) + "\r\n");
        EXPECT_EQ(c.get(Load()), c.loaded);
        ASSERT_TRUE(Save());
        const std::vector<std::string> lines = Lines(ReadFileBytes(IniPath()));
        // The saved value sits where the file's key was, right under the header, and not at the
        // end; the '\r' shows the CRLF ending is kept.
        EXPECT_EQ(lines.at(1), std::string(c.saved) + "\r"); // replaced in place
    }
}

TEST_F(SettingsTest, TrailingSeparatorRules)
{
    // Upgrade FW Path gains one '/' when it has none, so an empty value becomes "/". Upgrade DVR
    // FW Path loses a single trailing '/', so "/" becomes empty and "/data/dvr//" keeps one.
    struct Case {
        const char *fw, *dvr; // values in the file
        const char *fwOut, *dvrOut; // after loading
    } cases[] = {
        {"/data/fw", "/data/dvr/", "/data/fw/", "/data/dvr"},
        {"/data/fw/", "/data/dvr", "/data/fw/", "/data/dvr"},
        {"/data/fw//", "/data/dvr//", "/data/fw//", "/data/dvr/"}, // one separator at most
        {"", "/", "/", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fw);
        WriteIni(std::string("Upgrade FW Path=") + c.fw + "\r\nUpgrade DVR FW Path=" + c.dvr + "\r\n");
        const CSettingINI &s = Load().m_Setting;
        EXPECT_EQ(s.m_strUpgradeFWPath, c.fwOut);
        EXPECT_EQ(s.m_strUpgradeDvrFWPath, c.dvrOut);
    }
}

TEST_F(SettingsTest, EmptyRecordAndSnapshotPathsBecomeTheDesktopAndFoldersAreCreated)
{
    // Empty values fall back to the desktop just as a missing file does.
    WriteIni("Record Path=\r\nSnapshot Path=\r\n");
    EXPECT_EQ(Load().m_Setting.m_strRecordPath, Desktop());
    EXPECT_EQ(m_app->m_Setting.m_strSnapshotPath, Desktop());

    // The snapshot path is written inside double quotes and is expected back without them; both
    // folders must exist once Load returns.
    WriteIni("Record Path=" + (m_dir / "rec") + "\r\nSnapshot Path=\"" + (m_dir / "snap") + "\"\r\n");
    EXPECT_EQ(Load().m_Setting.m_strSnapshotPath, m_dir / "snap");
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "rec"));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "snap"));
    Load(); // existing folders are no error
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "rec"));
}

TEST_F(SettingsTest, LongTextValuesAreReadWhole)
{
    // Two 200-character components make a value of more than 400 characters, which must come back
    // from Load unshortened.
    const std::string longPath = m_dir / (std::string(200, 'a') + "/" + std::string(200, 'b'));
    WriteIni("Record Path=" + longPath + "\r\n");
    EXPECT_EQ(Load().m_Setting.m_strRecordPath, longPath); // its parent is missing: not created, no error
}

TEST_F(SettingsTest, FreshSaveWritesTheKeysInOrder)
{
    Load();
    ASSERT_TRUE(Save());
    const std::string text = ReadFileBytes(IniPath());
    const std::vector<std::string> lines = Lines(text);
    // One header line and one line per key, so a fresh file has 42 lines.
    ASSERT_EQ(lines.size(), kSaveOrder.size() + 1);
    EXPECT_EQ(kSaveOrder.size(), 41u);
    EXPECT_EQ(lines[0], "[Ostrevane]\r");
    for (size_t i = 0; i < kSaveOrder.size(); ++i) {
        SCOPED_TRACE(kSaveOrder[i]);
        // Only the key and '=' are compared on most lines, since the path values depend on the
        // temporary folder.
        EXPECT_EQ(lines[i + 1].substr(0, kSaveOrder[i].size() + 1), kSaveOrder[i] + "=");
        EXPECT_EQ(lines[i + 1].back(), '\r');
    }
    EXPECT_EQ(lines[5], "Username=admin\r");
    EXPECT_EQ(lines[6], std::string("Server Name=") + kDefaultDeviceAddress + "\r");
    EXPECT_EQ(lines[7], "ServerPort=80\r");
    EXPECT_EQ(lines[28], "Trigger Wav Path LOWORD=0\r");
    EXPECT_EQ(lines[40], "Trigger Wav Path=" + Program() + "alarm.wav\r");
    // The file ends in a newline, so the last key line is terminated as well.
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(SettingsTest, RoundTripKeepsUnknownKeysAndForeignSections)
{
    // The file mixes a comment, a foreign section that also has a ServerPort key, an upper-case
    // copy of the section header, an unknown key, and a trailing section with LF-only endings.
    // Loading 8080 rather than 9 shows that the header is matched without regard to case and that
    // keys in other sections are not read.
    const std::string head = "; written elsewhere\r\n"
                             "[Other]\r\n"
                             "x = 1\r\n"
                             "ServerPort=9\r\n"
                             "\r\n"
                             "[OSTREVANE]\r\n"
                             "LANGUAGE=2\r\n";
    const std::string tail = "\r\n[Tail]\nfoo=bar\n";
    WriteFileBytes(IniPath(),
        head
            + "ServerPort=8080\r\n"
              "RETR Alarm Record=0\r\n"
              "AvSwitch Option=7\r\n"
            + tail);
    EXPECT_EQ(Load().m_Setting.m_wWebPort, 8080);
    ASSERT_TRUE(Save());
    const std::string saved = ReadFileBytes(IniPath());
    // Everything up to the section's last line is kept byte for byte. RETR Alarm Record is
    // rewritten from 0 to 1 in place, and AvSwitch Option is left untouched.
    const std::string kept = head + "ServerPort=8080\r\nRETR Alarm Record=1\r\nAvSwitch Option=7\r\n";
    EXPECT_EQ(saved.substr(0, kept.size()), kept);
    // The LF-only [Tail] section comes through unchanged after the appended keys.
    EXPECT_EQ(saved.substr(saved.size() - tail.size()), tail);
    // The other 39 keys follow the section's last line, in save order.
    const std::vector<std::string> added
        = Lines(saved.substr(kept.size(), saved.size() - kept.size() - tail.size()));
    // Names stop at the first '=', so values and '\r' stay out of the comparison with the save
    // order.
    std::vector<std::string> names;
    for (const std::string &line : added)
        names.push_back(line.substr(0, line.find('=')));
    std::vector<std::string> expected;
    for (const std::string &key : kSaveOrder)
        if (key != "ServerPort" && key != "RETR Alarm Record")
            expected.push_back(key);
    EXPECT_EQ(names, expected);

    // A second load and save changes nothing.
    Load();
    ASSERT_TRUE(Save());
    EXPECT_EQ(ReadFileBytes(IniPath()), saved);
}

TEST_F(SettingsTest, PasswordIsNeverWritten)
{
    WriteIni("Password=old\r\n");
    // Setting the member after Load gives the search a string the file could hold only if Save
    // wrote it; Password is not among the keys in kSaveOrder.
    Load().m_Setting.m_strLoginPassword = "s3cret-pw";
    ASSERT_TRUE(Save());
    const std::string text = ReadFileBytes(IniPath());
    EXPECT_EQ(text.find("s3cret-pw"), std::string::npos);
    EXPECT_NE(text.find("Password=old\r\n"), std::string::npos); // a foreign key is kept as it was
}

TEST_F(SettingsTest, ServerNameIsTheTypedHostUntilCleared)
{
    CSettingINI &s = Load().m_Setting;
    s.m_strDeviceAddress = "10.1.2.3";
    // While m_szTypedHost is non-empty it is what Save writes as Server Name; once it is cleared,
    // the next Save writes m_strDeviceAddress.
    s.m_szTypedHost = "dvr.example";
    ASSERT_TRUE(Save());
    EXPECT_NE(ReadFileBytes(IniPath()).find("Server Name=dvr.example\r\n"), std::string::npos);
    s.m_szTypedHost.clear();
    ASSERT_TRUE(Save());
    EXPECT_NE(ReadFileBytes(IniPath()).find("Server Name=10.1.2.3\r\n"), std::string::npos);
}

TEST_F(SettingsTest, FailedSaveKeepsTheOldFileAndSaysSoOnStandardError)
{
    // A trace log opened in the temporary folder must stay empty, so save failures are expected on
    // standard error only.
    CDebugTrace trace;
    ASSERT_TRUE(trace.Open(m_dir / ""));
    ::testing::internal::CaptureStderr();
    Load().m_Setting.m_strLoginPassword = "s3cret-pw";

    // Setting.ini is a folder that holds a file: it can be neither read nor replaced.
    std::filesystem::create_directory(IniPath());
    WriteFileBytes(IniPath() + "/old", "old");
    EXPECT_FALSE(Save());
    // The failed save leaves the folder's contents as they were.
    EXPECT_EQ(ReadFileBytes(IniPath() + "/old"), "old");

    // The program folder is missing: the new file cannot be written.
    m_app->m_Setting.m_strProgramFolder = m_dir / "missing/";
    EXPECT_FALSE(Save());

    // Each failed Save adds exactly one stderr line, naming the path it tried and never the
    // password.
    const std::vector<std::string> log = Lines(::testing::internal::GetCapturedStderr());
    EXPECT_EQ(ReadFileBytes(trace.Path()), "");
    ASSERT_EQ(log.size(), 2u);
    // rfind at position 0 checks that the line starts with the prefix.
    EXPECT_EQ(log[0].rfind("vexlo: CSettingINI::Save: ", 0), 0u);
    EXPECT_NE(log[0].find(IniPath()), std::string::npos);
    EXPECT_NE(log[1].find(m_dir / "missing/Setting.ini"), std::string::npos);
    for (const std::string &line : log)
        EXPECT_EQ(line.find("s3cret"), std::string::npos);
}

// Setting.ini under another's write lease (a local file server's): the load
// waits for the holder to let go, within a bound, as a blocking open did.
TEST_F(SettingsTest, AFileUnderALeaseIsReadOnceItsHolderLetsGo)
{
    WriteIni("Server Name=10.9.8.7\r\nUsername=operator\r\nRecord Path=" + (m_dir / "rec") + "\r\n");
    const std::string before = ReadFileBytes(IniPath());
    const test::ScopedTiming bound(Timing::FileLeaseWait);
    // The lease is taken before Load; Held reports whether the platform granted one, and the test
    // is skipped otherwise.
    test::FileLease lease(IniPath(), 200);
    if (!lease.Held())
        GTEST_SKIP() << "no write lease can be taken here";
    const CSettingINI &s = Load().m_Setting;
    // Asked shows the holder was asked to let go during Load, so the values below were read after
    // it did.
    EXPECT_TRUE(lease.Asked());
    EXPECT_EQ(s.m_strDeviceAddress, "10.9.8.7");
    EXPECT_EQ(s.m_strLoginUser, "operator");
    EXPECT_EQ(s.m_strRecordPath, m_dir / "rec");
    // Saving after a successful leased read is allowed.
    ASSERT_TRUE(Save());
    const std::string after = ReadFileBytes(IniPath());
    EXPECT_EQ(after.rfind(before, 0), 0u) << after; // the user's lines first, as they were
}

// A Setting.ini that is there but could not be read (here a lease that its
// holder lets go only after the load gave up) gives the defaults, and the
// close's save, which would find the file readable again, writes nothing over
// the user's keys and says so.
TEST_F(SettingsTest, AFileThatCouldNotBeReadIsNotWrittenOver)
{
    WriteIni("Server Name=10.9.8.7\r\nRecord Path=" + (m_dir / "rec") + "\r\n");
    const std::string before = ReadFileBytes(IniPath());
    // The wait bound is set to 100 for this scope, while the lease is held for kUntestedWaitMs and
    // is released only by LetGo after Load has returned.
    const test::ScopedTiming bound(Timing::FileLeaseWait, 100);
    test::FileLease lease(IniPath(), test::kUntestedWaitMs);
    if (!lease.Held())
        GTEST_SKIP() << "no write lease can be taken here";
    ::testing::internal::CaptureStderr();
    const CSettingINI &s = Load().m_Setting;
    // Releasing here makes the file readable again, so a refusal by Save rests on the failed read
    // that Load met, not on the file's present state.
    lease.LetGo();
    EXPECT_EQ(s.m_strDeviceAddress, kDefaultDeviceAddress);
    EXPECT_EQ(s.m_strRecordPath, Desktop());
    EXPECT_FALSE(Save());
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The file keeps exactly the bytes written before Load.
    EXPECT_EQ(ReadFileBytes(IniPath()), before);
    // The message carries the open error Load met, strerror(EWOULDBLOCK), as the reason for not
    // writing.
    EXPECT_NE(log.find("vexlo: CSettingINI::Save: not written: the load could not read the file (open "
                  + IniPath() + ": " + std::strerror(EWOULDBLOCK) + ")\n"),
        std::string::npos)
        << log;
}
