// The Alarm, General, File Path and Timer Record pages of the setup sheet,
// offscreen over section fixtures: each opens with the device's values, is
// changed through its widgets, and APPLY sends exactly the section bytes that
// changed (nothing when nothing changed); the controls shown by family and
// firmware; the local settings back on APPLY and through Setting.ini; a
// screenshot of each page.
#include "setup/system_dialog.h"

#include "core/settings.h"
#include "net/sys_cfg_sections.h"
#include "setup/pages/alarm_page.h"
#include "setup/pages/file_path_page.h"
#include "setup/pages/timer_record_page.h"
#include "setup/pages/general_page.h"
#include "ui/dlg_get_path.h"

#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

#include "capturing_exchange.h"
#include "support/sheet_parts.h"
#include "support/sheet_exchange_wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// Answers each PickFolder call with whatever m_Answer holds and records every start path it was
// given, so a test can check which folder the page opened the picker at.
class ScriptedFolderPicker final : public FolderPicker {
public:
    std::optional<std::string> PickFolder(QWidget *, const std::string &startPath) override
    {
        m_Starts.push_back(startPath);
        return m_Answer;
    }
    std::optional<std::string> m_Answer;
    std::vector<std::string> m_Starts;
};

// Looks a widget up by object name anywhere under the page's window; a name that is not found
// records a non-fatal failure naming it and returns nullptr, so the test keeps running.
template <class W> W *Child(SetupSheetPage &page, const char *name)
{
    W *w = page.Window()->findChild<W *>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Clicks the mark of a check box or radio button (the box may be wider than
// its text, and a click beside the text does nothing).
void ClickMark(QAbstractButton *box)
{
    // ASSERT_NE inside a void helper returns only from ClickMark, not from the calling test.
    ASSERT_NE(box, nullptr);
    // The point (height/2, height/2) falls inside the indicator at the box's left edge; for a box
    // 20 pixels high that is (10, 10), whatever the box's width.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
}

// The fixture's sections, settings, turbo step, open flag and ContextFor come from SheetState;
// only the notifier and the capturing exchange are its own, so every page's messages and sends
// land here.
class DeviceLocalPagesTest : public ::testing::Test, protected SheetState {
protected:
    // Builds one sheet per call over the fixture's shared sections and settings; the fixed MAC
    // text is what the General page test expects to see formatted. m_Open is set to 1 only after
    // construction, so any later sheet in the same test is built with it already at 1.
    std::unique_ptr<MySystemDialog> Open(const std::string &product, const std::string &firmware = "1060",
                                         uint8_t multiChannel = 0, bool peripheralDvr = false)
    {
        DeviceSession session;
        session.productId = product;
        session.firmware = firmware;
        session.multiChannel = multiChannel;
        session.hasPeripheralDvr = peripheralDvr;
        session.macAddress = "0012AB34CD56";
        const PageContext context = ContextFor(session, m_Notifier, m_Exchange);
        auto sheet = std::make_unique<MySystemDialog>(QStringLiteral("System setting"), nullptr, 0, context, m_Open);
        sheet->TakeLocalSettings();
        sheet->CreateModeless(nullptr);
        m_Open = 1;
        return sheet;
    }
    // static_cast does no check: P must be the page class that the sheet holds for id.
    template <class P> P &Show(MySystemDialog &sheet, SetupPage id)
    {
        EXPECT_TRUE(sheet.SetActivePage(sheet.Page(id)));
        return static_cast<P &>(*sheet.Page(id));
    }
    // Unlike a clearing helper, this keeps earlier entries in m_Exchange.m_Sent, so tests clear it
    // themselves before an APPLY whose sends they count.
    void Apply(MySystemDialog &sheet)
    {
        QTest::mouseClick(sheet.Button(8001), Qt::LeftButton);
        ASSERT_TRUE(WaitForSheetExchange(sheet));
    }
    // The request texts, in the order the exchange received them.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> r;
        for (const Sent &s : m_Exchange.m_Sent)
            r.push_back(s.request);
        return r;
    }

    RecordingNotifier m_Notifier;
    CapturingExchange m_Exchange;
};

// ---- Alarm ----

void PutAlarm(SysCfgCopies &s, uint8_t pictures, uint8_t trigger, uint8_t resolution, uint16_t duration,
              uint8_t source)
{
    // Each byte is first set to 0xA0 plus its index, so any byte the page rewrites by mistake
    // shows up in a whole-body comparison. The duration is little-endian: 1800 is 0x0708, giving
    // byte 6 = 0x08 and byte 7 = 0x07.
    s.m_SysCfgALARM = {};
    for (size_t i = 0; i < s.m_SysCfgALARM.size(); ++i)
        s.m_SysCfgALARM[i] = static_cast<uint8_t>(0xA0 + i); // bytes the page must keep
    s.m_SysCfgALARM[2] = pictures;
    s.m_SysCfgALARM[3] = trigger;
    s.m_SysCfgALARM[5] = resolution;
    s.m_SysCfgALARM[6] = static_cast<uint8_t>(duration & 0xFF);
    s.m_SysCfgALARM[7] = static_cast<uint8_t>(duration >> 8);
    s.m_SysCfgALARM[9] = source;
}

TEST_F(DeviceLocalPagesTest, AlarmPageShowsTheSectionByFamilyAndSendsOnlyChanges)
{
    // The stored duration 7 shows as "5 SEC" on K9P2 and "3 SEC" on K3T1, so the shown choice
    // depends on the family, and 0xFFFF shows "AUTO".
    struct Case {
        const char *product;
        uint8_t multiChannel;
        uint16_t duration;
        const char *durationText;
        bool record, sources, autoSwitch;
    } cases[] = {
        {"K9P2", 1, 20, "20     SEC", false, false, true},
        {"K9P2", 0, 7, "5      SEC", false, false, false},
        {"K3T1", 0, 7, "3      SEC", true, true, false},
        {"K5L1", 0, 1800, "30     MIN", false, false, false},
        {"K7Z3", 0, 0xFFFF, "AUTO", true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.product) + " " + c.durationText);
        // Cleared on each pass because Apply does not clear it.
        m_Exchange.m_Sent.clear();
        // Resolution 1: merely opening and applying changes nothing on the device.
        PutAlarm(m_Sections, 4, 1, 1, c.duration, 0x0C);
        auto sheet = Open(c.product, "1060", c.multiChannel);
        auto &page = Show<AlarmPropertyPage>(*sheet, SetupPage::Alarm);
        // Pictures byte 4 shows as "4"; trigger byte 1 shows as Enable with e-mail on and FTP off.
        EXPECT_EQ(Child<QComboBox>(page, "AlarmDuration")->currentText(), QString::fromUtf8(c.durationText));
        EXPECT_EQ(Child<QComboBox>(page, "PostNumbers")->currentText(), QStringLiteral("4"));
        EXPECT_TRUE(Child<QRadioButton>(page, "Enable")->isChecked());
        EXPECT_TRUE(Child<QCheckBox>(page, "Email")->isChecked());
        EXPECT_FALSE(Child<QCheckBox>(page, "FTP")->isChecked());
        // isVisibleTo asks whether the widget would be shown with its window, so hidden controls
        // are told apart from visible ones.
        EXPECT_EQ(Child<QRadioButton>(page, "RecordOn")->isVisibleTo(page.Window()), c.record);
        EXPECT_EQ(Child<QWidget>(page, "SourceGroup")->isVisibleTo(page.Window()), c.sources);
        EXPECT_EQ(Child<QCheckBox>(page, "AutoSwitch")->isVisibleTo(page.Window()), c.autoSwitch);
        if (c.sources) {
            // 0x0C: inputs 1 and 2 on CH1, 3 and "4 (Alarm)" on CH2.
            for (const char *on : {"CH1Input1", "CH1Input2", "CH2Input3", "CH2Input4"})
                EXPECT_TRUE(Child<QRadioButton>(page, on)->isChecked()) << on;
            for (const char *off : {"CH2Input1", "CH2Input2", "CH1Input3", "CH1Input4"})
                EXPECT_FALSE(Child<QRadioButton>(page, off)->isChecked()) << off;
        }
        Apply(*sheet);
        // An APPLY with no edit must send no section at all.
        EXPECT_TRUE(m_Exchange.m_Sent.empty()) << "unchanged";
    }
}

TEST_F(DeviceLocalPagesTest, AlarmPageChangesThroughItsWidgetsGoOutAsTheAlarmSection)
{
    PutAlarm(m_Sections, 4, 1, 2, 7, 0x0C);
    const auto before = m_Sections.m_SysCfgALARM;
    auto sheet = Open("K3T1");
    auto &page = Show<AlarmPropertyPage>(*sheet, SetupPage::Alarm);
    // "Email" while only e-mail is on keeps it on; "FTP" adds FTP.
    ClickMark(Child<QCheckBox>(page, "Email"));
    EXPECT_TRUE(Child<QCheckBox>(page, "Email")->isChecked());
    ClickMark(Child<QCheckBox>(page, "FTP"));
    EXPECT_TRUE(Child<QCheckBox>(page, "FTP")->isChecked());
    // Index 9 stores 10 pictures (expected[2] below), so the stored count is the index plus one.
    Child<QComboBox>(page, "PostNumbers")->setCurrentIndex(9);
    // "1 MIN" is stored as 60 seconds: byte 6 = 60, byte 7 = 0.
    Child<QComboBox>(page, "AlarmDuration")->setCurrentIndex(3); // "1      MIN"
    // Source 0x0C becomes 0x05: CH2Input1 sets bit 0 (0x0D) and CH1Input4 clears bit 3 (0x05), so
    // a set bit puts that input on CH2.
    ClickMark(Child<QRadioButton>(page, "CH2Input1"));
    ClickMark(Child<QRadioButton>(page, "CH1Input4"));
    Apply(*sheet);
    // Only the ALARM section changed, so only it is sent.
    ASSERT_EQ(Requests(), std::vector<std::string>{"/SetSysCfg.cgi?Option=ALARM&Cookie=S1D"});
    auto expected = before;
    expected[2] = 10;
    expected[3] = 3;
    expected[6] = 60;
    expected[7] = 0;
    expected[9] = 0x05;
    // The whole body is compared, so every 0xA0-pattern byte the page does not edit must come back
    // unchanged.
    EXPECT_EQ(m_Exchange.m_Sent[0].body, std::vector<uint8_t>(expected.begin(), expected.end()));
    EXPECT_TRUE(m_Notifier.Shown().empty());

    // Disable then Enable comes back with e-mail only; a refused send shows 4012.
    m_Exchange.m_Sent.clear();
    // With a result of 0 every Send reports failure, and the page shows its failure text.
    m_Exchange.m_iResult = 0;
    // Trigger 3 starts this sheet with both e-mail and FTP on.
    PutAlarm(m_Sections, 1, 3, 3, 3, 0);
    auto second = Open("K7Z3");
    auto &p2 = Show<AlarmPropertyPage>(*second, SetupPage::Alarm);
    // Disable greys the method boxes; Enable then restores e-mail alone, which goes out as trigger
    // 1 in body[3].
    ClickMark(Child<QRadioButton>(p2, "Disable"));
    EXPECT_FALSE(Child<QCheckBox>(p2, "Email")->isEnabled());
    ClickMark(Child<QRadioButton>(p2, "Enable"));
    EXPECT_TRUE(Child<QCheckBox>(p2, "Email")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(p2, "FTP")->isChecked());
    // RecordOff lands in the local setting m_byAlarmTriggerRecord, which is 0 after APPLY even
    // though the section send was refused.
    ClickMark(Child<QRadioButton>(p2, "RecordOff"));
    Apply(*second);
    ASSERT_EQ(m_Exchange.m_Sent.size(), 1u);
    EXPECT_EQ(m_Exchange.m_Sent[0].body[3], 1);
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Change System Config is failed"});
    // A refused send leaves the new trigger in the shared section copy rather than restoring the
    // old one.
    EXPECT_EQ(m_Sections.m_SysCfgALARM[3], 1); // the image keeps the new value
    EXPECT_EQ(m_Settings.m_byAlarmTriggerRecord, 0);
}

TEST(AlarmMethodTest, EmailAndFtpClicksKeepOneMethodOn)
{
    // Indexed by the current trigger, with bit 0 for e-mail and bit 1 for FTP: a click toggles its
    // method, except that turning off the only method left keeps it on, e.g. Email on 1 stays 1
    // and FTP on 3 gives 1.
    const uint8_t email[4] = {1, 1, 3, 2}, ftp[4] = {2, 3, 2, 1};
    for (uint8_t m = 0; m < 4; ++m) {
        EXPECT_EQ(AlarmPropertyPage::MethodAfterEmail(m), email[m]) << int(m);
        EXPECT_EQ(AlarmPropertyPage::MethodAfterFtp(m), ftp[m]) << int(m);
    }
}

// ---- General ----

TEST(GeneralPageTextTest, VisibilityVersionMacAndMaxLogList)
{
    // Firmware "101" gets the same result as "1010", while family B "1006" hides the server log
    // and "1008" shows it.
    struct Vis {
        ModelFamily family;
        const char *firmware;
        bool log, title, names;
    } vis[] = {
        {ModelFamily::A, "1000", true, true, false},  {ModelFamily::B, "1006", false, true, false},
        {ModelFamily::B, "1008", true, true, false},  {ModelFamily::B, "1010", true, true, true},
        {ModelFamily::B, "101", true, true, true},    {ModelFamily::C, "1010", true, false, false},
        {ModelFamily::D, "1010", false, false, false},
    };
    for (const Vis &v : vis) {
        const GeneralPageVisibility g = GeneralPageVisibilityOf(v.family, v.firmware);
        EXPECT_EQ(g.serverLog, v.log) << v.firmware;
        EXPECT_EQ(g.title, v.title) << v.firmware;
        EXPECT_EQ(g.channelNames, v.names) << v.firmware;
    }
    // One dot goes between characters, so "10" gives "1.0" and an empty text stays empty.
    EXPECT_EQ(FirmwareVersionText("1046"), "1.0.4.6");
    EXPECT_EQ(FirmwareVersionText("10"), "1.0");
    EXPECT_EQ(FirmwareVersionText(""), "");
    // Pairs of characters are joined by colons, and an odd last character stays alone: "0012A"
    // gives "00:12:A".
    EXPECT_EQ(MacAddressText("0012AB34CD56"), "00:12:AB:34:CD:56");
    EXPECT_EQ(MacAddressText("0012A"), "00:12:A");
    // Leading digits are read ("12ab3" gives 123) and capped at 2048, also when they overflow;
    // text without a leading digit gives no value, and "0" gives 0.
    const std::pair<const char *, std::optional<int32_t>> logs[] = {
        {"3000", 2048}, {"12ab3", 123}, {"", std::nullopt}, {"abc", std::nullopt}, {"0", 0}, {"99999999999", 2048}};
    for (const auto &[text, value] : logs)
        EXPECT_EQ(MaxLogListOf(text), value) << text;
}

TEST_F(DeviceLocalPagesTest, GeneralPageSendsTitleAndChannelNamesAndKeepsTheTurboStep)
{
    // Byte 0 is set after Pack so a SYSTEM body that goes out can be checked for keeping it.
    SysCfgSYSTEM system;
    system.title = "GATEHOUSE1"; // 10 characters: 8 shown
    m_Sections.m_SysCfgSYSTEM = system.Pack();
    m_Sections.m_SysCfgSYSTEM[0] = 0x77;
    SysCfgRS485 rs485;
    rs485.channelName1 = "ABCD"; // 4: 3 shown
    rs485.channelName2 = "XY";
    m_Sections.m_SysCfgRS485 = rs485.Pack();

    // Family A, and family B "1010" with its 16-byte title: opening and applying sends nothing.
    {
        // This sheet is destroyed at the end of the block, before the next one opens over the same
        // sections.
        auto b = Open("K3T1", "1010");
        Show<ToolBoxPropertyPage>(*b, SetupPage::General);
        Apply(*b);
        EXPECT_TRUE(m_Exchange.m_Sent.empty());
    }
    // Family A: title only; unchanged apply sends nothing.
    auto a = Open("K9P2", "1046");
    auto &ga = Show<ToolBoxPropertyPage>(*a, SetupPage::General);
    EXPECT_EQ(Child<QLabel>(ga, "FirmwareVersion")->text(), QStringLiteral("1.0.4.6"));
    EXPECT_EQ(Child<QLabel>(ga, "MacAddress")->text(), QStringLiteral("00:12:AB:34:CD:56"));
    EXPECT_EQ(Child<QLineEdit>(ga, "Title")->text(), QStringLiteral("GATEHOUS"));
    EXPECT_FALSE(Child<QLineEdit>(ga, "Ch1Name")->isVisibleTo(ga.Window()));
    // The turbo step combo shows the fixture's m_byTurboStep of 5.
    EXPECT_EQ(Child<QComboBox>(ga, "TurboStep")->currentText(), QStringLiteral("5"));
    Apply(*a);
    EXPECT_TRUE(m_Exchange.m_Sent.empty());
    EXPECT_EQ(m_byTurboStep, 5);

    // Family B "1010": the title and a channel name typed; the turbo step chosen.
    auto b = Open("K3T1", "1010");
    auto &gb = Show<ToolBoxPropertyPage>(*b, SetupPage::General);
    EXPECT_EQ(Child<QLineEdit>(gb, "Ch1Name")->text(), QStringLiteral("ABC"));
    // Typing 3000 leaves 2048 in the edit, so the cap is applied while typing.
    QLineEdit *maxLog = Child<QLineEdit>(gb, "MaxLogList");
    maxLog->clear();
    QTest::keyClicks(maxLog, QStringLiteral("3000"));
    EXPECT_EQ(maxLog->text(), QStringLiteral("2048"));
    Child<QLineEdit>(gb, "Title")->setText(QStringLiteral("Yard"));
    Child<QLineEdit>(gb, "Ch2Name")->setText(QStringLiteral("Z1"));
    // Index 11 stores step 12, so the choices start at 1.
    Child<QComboBox>(gb, "TurboStep")->setCurrentIndex(11);
    Apply(*b);
    ASSERT_EQ(Requests(), (std::vector<std::string>{"/SetSysCfg.cgi?Option=SYSTEM&Cookie=S1D",
                                                    "/SetSysCfg.cgi?Option=RS485&Cookie=S1D"}));
    // The new title is written at offset 20 and the rest of the title field is zeroed, so nothing
    // of the longer old title remains; byte 0 keeps 0x77.
    std::vector<uint8_t> sys(kSysCfgSYSTEMBytes, 0);
    sys[0] = 0x77;
    for (size_t i = 0; i < 4; ++i)
        sys[20 + i] = static_cast<uint8_t>("Yard"[i]);
    EXPECT_EQ(m_Exchange.m_Sent[0].body, sys);
    std::vector<uint8_t> rs(kSysCfgRS485Bytes, 0);
    // Channel name 1 goes out at 44 as the three characters shown, and name 2 at 52.
    rs[44] = 'A', rs[45] = 'B', rs[46] = 'C', rs[52] = 'Z', rs[53] = '1';
    EXPECT_EQ(m_Exchange.m_Sent[1].body, rs);
    EXPECT_EQ(m_byTurboStep, 12);

    // A stored step outside 1..30 shows no choice and is kept by APPLY.
    m_Exchange.m_Sent.clear();
    // A step outside 1..30 selects no choice (index -1), and APPLY then leaves the stored 31
    // alone.
    m_byTurboStep = 31;
    auto d = Open("K7Z3");
    auto &gd = Show<ToolBoxPropertyPage>(*d, SetupPage::General);
    EXPECT_EQ(Child<QComboBox>(gd, "TurboStep")->currentIndex(), -1);
    EXPECT_FALSE(Child<QPushButton>(gd, "ServerLog")->isVisibleTo(gd.Window()));
    EXPECT_FALSE(Child<QLineEdit>(gd, "Title")->isVisibleTo(gd.Window()));
    Apply(*d);
    EXPECT_EQ(m_byTurboStep, 31);
    EXPECT_TRUE(m_Exchange.m_Sent.empty());
}

// ---- File Path ----

TEST_F(DeviceLocalPagesTest, FilePathsComeBackOnApplyAndThroughSettingIni)
{
    TempDir dir;
    // The environment variable and the program folder both point at the temporary directory, so
    // Setting.ini is written there.
    ScopedEnv program("VEXLO_PROGRAM_FOLDER", dir.Path());
    m_Settings.m_strProgramFolder = dir.Path() + "/";
    m_Settings.m_strDesktopPath = dir.Path();
    m_Settings.m_strRecordPath = dir / "rec";
    m_Settings.m_strSnapshotPath = dir / "snap";
    m_Settings.m_strTriggerWavPath = dir / "alarm.wav";
    ScriptedFolderPicker picker;

    // Family A without an attached DVR: the sound row hidden, its path kept.
    auto sheet = Open("K9P2");
    auto &page = Show<RecordPage>(*sheet, SetupPage::FilePath);
    // The page calls this picker instead of a folder dialog.
    page.m_pFolderPicker = &picker;
    EXPECT_FALSE(Child<QLineEdit>(page, "AlarmAudioPath")->isVisibleTo(page.Window()));
    picker.m_Answer = dir / "pictures/";
    QTest::mouseClick(Child<QPushButton>(page, "ModifySnapshot"), Qt::LeftButton);
    // The picker starts at the snapshot path stored before the edit.
    EXPECT_EQ(picker.m_Starts, std::vector<std::string>{dir / "snap"});
    EXPECT_EQ(Child<QLineEdit>(page, "SnapshotPath")->text().toStdString(), dir / "pictures/");
    QLineEdit *record = Child<QLineEdit>(page, "RecordPath");
    record->clear();
    QTest::keyClicks(record, QString::fromStdString(dir / "movies"));
    // APPLY stores both paths and creates their folders, as the is_directory checks show.
    Apply(*sheet);
    EXPECT_EQ(m_Settings.m_strSnapshotPath, dir / "pictures/");
    EXPECT_EQ(m_Settings.m_strRecordPath, dir / "movies");
    // The sound path stays as it was, although its row is hidden on this family.
    EXPECT_EQ(m_Settings.m_strTriggerWavPath, dir / "alarm.wav");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "pictures"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "movies"));
    EXPECT_TRUE(m_Notifier.Shown().empty());

    // The restart: Setting.ini keeps the paths and the other local settings.
    m_Settings.m_byAlarmTriggerRecord = 0;
    m_Settings.m_byAlarmAutoSwitch = 1;
    // The argument 17 is the turbo step written with the file; Load hands it back through its out
    // parameter.
    ASSERT_TRUE(m_Settings.Save(17));
    CSettingINI again;
    again.m_strProgramFolder = dir.Path() + "/";
    again.m_strDesktopPath = dir.Path();
    uint8_t turbo = 0;
    // The file is opened first to prove it exists at SettingsPath before Load reads it.
    std::ifstream file(again.SettingsPath());
    ASSERT_TRUE(file.good());
    again.Load(turbo);
    EXPECT_EQ(again.m_strSnapshotPath, dir / "pictures/");
    EXPECT_EQ(again.m_strRecordPath, dir / "movies");
    EXPECT_EQ(again.m_strTriggerWavPath, dir / "alarm.wav");
    EXPECT_EQ(again.m_byAlarmTriggerRecord, 0);
    EXPECT_EQ(again.m_byAlarmAutoSwitch, 1);
    EXPECT_EQ(turbo, 17);

    // A sound file chosen on family B; a record folder that cannot be created is reported.
    auto b = Open("K3T1");
    auto &pb = Show<RecordPage>(*b, SetupPage::FilePath);
    EXPECT_TRUE(Child<QLineEdit>(pb, "AlarmAudioPath")->isReadOnly());
    // A pick that returns an empty string leaves the shown sound path unchanged.
    pb.m_fnPickWavFile = [](QWidget *) -> std::optional<std::string> { return std::string(); };
    QTest::mouseClick(Child<QPushButton>(pb, "ModifyAlarmAudio"), Qt::LeftButton);
    EXPECT_EQ(pb.m_strAlarmAudioPath, dir / "alarm.wav"); // an empty pick changes nothing
    pb.m_fnPickWavFile = [&dir](QWidget *) -> std::optional<std::string> { return dir / "bell.wav"; };
    QTest::mouseClick(Child<QPushButton>(pb, "ModifyAlarmAudio"), Qt::LeftButton);
    QLineEdit *rb = Child<QLineEdit>(pb, "RecordPath");
    rb->clear();
    // A record folder under a parent that does not exist is stored as typed, no folder is created,
    // and one message naming the path is shown.
    QTest::keyClicks(rb, QString::fromStdString(dir / "missing/parent"));
    Apply(*b);
    EXPECT_EQ(m_Settings.m_strTriggerWavPath, dir / "bell.wav");
    EXPECT_EQ(m_Settings.m_strRecordPath, dir / "missing/parent"); // stored as typed
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    ASSERT_EQ(m_Notifier.Shown().size(), 1u);
    EXPECT_NE(m_Notifier.Shown()[0].find(dir / "missing/parent"), std::string::npos);
}

// ---- Timer Record ----

void PutTimerSlot(SysCfgCopies &s, int k, uint8_t day, uint16_t start, uint16_t end)
{
    // Reads the section, sets slot k's day, start and end, and packs it back, so every other slot
    // and byte keeps its value.
    auto rec = SysCfgDVRREC::Unpack(s.m_SysCfgDVRREC);
    rec.days[k] = day;
    rec.starts[k] = start;
    rec.ends[k] = end;
    s.m_SysCfgDVRREC = rec.Pack();
}

TEST_F(DeviceLocalPagesTest, TimerRecordSendsDvrrecOnlyWhenASlotChanged)
{
    // The 7-times pattern marks every byte so the body comparison shows any byte the page
    // rewrites.
    for (size_t i = 0; i < kSysCfgDVRRECBytes; ++i)
        m_Sections.m_SysCfgDVRREC[i] = static_cast<uint8_t>(i * 7);
    for (int k = 0; k < 7; ++k)
        PutTimerSlot(m_Sections, k, static_cast<uint8_t>(k), static_cast<uint16_t>(k << 8 | 5), 0x0800);
    PutTimerSlot(m_Sections, 0, 8, 0x161E, 0x060F); // MON-FRI 22:30-06:15
    // Day 12 and start hour 0x1E, 30, fall outside the controls' ranges.
    PutTimerSlot(m_Sections, 3, 12, 0x1E00, 0x0000); // a day and a start the controls cannot show
    const auto before = m_Sections.m_SysCfgDVRREC;

    auto sheet = Open("K9P2", "1058");
    auto &page = Show<TimerRecordPage>(*sheet, SetupPage::TimerRecord);
    EXPECT_EQ(Child<QComboBox>(page, "Day1")->currentText(), QStringLiteral("MON-FRI"));
    EXPECT_EQ(Child<QTimeEdit>(page, "Start1")->text(), QStringLiteral("22 : 30"));
    EXPECT_EQ(Child<QTimeEdit>(page, "End1")->text(), QStringLiteral("06 : 15"));
    // The unknown day selects no entry, and APPLY still sends nothing.
    EXPECT_EQ(Child<QComboBox>(page, "Day4")->currentIndex(), -1);
    Apply(*sheet);
    EXPECT_TRUE(m_Exchange.m_Sent.empty()) << "unchanged";

    auto second = Open("K9P2", "105"); // three characters count as new enough
    auto &p2 = Show<TimerRecordPage>(*second, SetupPage::TimerRecord);
    // 23:59 is stored in slot 7's end at 120 and 121, minute first: 0x3B, then 0x17.
    Child<QTimeEdit>(p2, "End7")->setTime(QTime(23, 59));
    Apply(*second);
    // A three-character firmware is new enough for the bit rate too: family A
    // then sends IP on every APPLY once the Network page was shown.
    ASSERT_EQ(Requests(), (std::vector<std::string>{"/SetSysCfg.cgi?Option=DVRREC&Cookie=S1D",
                                                    "/SetSysCfg.cgi?Option=IP&Cookie=S1D"}));
    auto expected = before;
    expected[120] = 0x3B;
    expected[121] = 0x17;
    EXPECT_EQ(m_Exchange.m_Sent[0].body, std::vector<uint8_t>(expected.begin(), expected.end()));

    // Older firmware: every control disabled, nothing sent.
    m_Exchange.m_Sent.clear();
    // "1058" enables the page and "1057" disables every control.
    auto old = Open("K9P2", "1057");
    auto &p3 = Show<TimerRecordPage>(*old, SetupPage::TimerRecord);
    EXPECT_FALSE(Child<QComboBox>(p3, "Day1")->isEnabled());
    EXPECT_FALSE(Child<QTimeEdit>(p3, "End7")->isEnabled());
    Apply(*old);
    EXPECT_TRUE(m_Exchange.m_Sent.empty());
}

// ---- Screenshots ----

TEST_F(DeviceLocalPagesTest, ScreenshotsOfThePages)
{
    // Pictures go to an artifacts folder beside the test binary's folder, created if missing.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    QDir().mkpath(folder);
    PutAlarm(m_Sections, 3, 3, 1, 15, 0x0C);
    PutTimerSlot(m_Sections, 0, 8, 0x161E, 0x060F);
    const std::tuple<const char *, SetupPage, const char *> shots[] = {
        {"K3T1", SetupPage::Alarm, "setup_page_alarm.png"},
        {"K3T1", SetupPage::General, "setup_page_general.png"},
        {"K3T1", SetupPage::FilePath, "setup_page_file_path.png"},
        {"K9P2", SetupPage::TimerRecord, "setup_page_timer_record.png"},
    };
    for (const auto &[product, id, name] : shots) {
        auto sheet = Open(product, "1060");
        ASSERT_TRUE(sheet->SetActivePage(sheet->Page(id)));
        // Pending events are run so the activated page is laid out before the grab.
        QCoreApplication::processEvents();
        // QImage::save returns false when the file cannot be written, which fails only this shot.
        EXPECT_TRUE(sheet->grab().toImage().save(folder + QLatin1Char('/') + QString::fromLatin1(name)));
    }
}

} // namespace
