// The pages no page set adds and the operations nothing calls: their rules as
// tables (schedule periods, R.E.T.R. time limits, video-setting codes, K7Z
// model texts) and each page or dialog driven through its widgets offscreen
// after a test adds it to a sheet; the sheet's setters refused once its window
// exists; the FTP page's hidden site list.
#include "setup/system_dialog.h"

#include "backup/record_list_dialog.h"
#include "setup/pages/retr_page.h"
#include "setup/pages/ftp_page.h"
#include "setup/pages/k7z_peripheral_page.h"
#include "setup/pages/schedule_record_page.h"
#include "setup/pages/video_setting_page.h"
#include "setup_core/unlisted_page_rules.h"
#include "setup/server_log_list_dialog.h"
#include "setup_core/unlisted_page_rules.h"
#include "ui/client_font.h"

#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/sheet_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// Stands in for the device link: each Send only counts itself and answers 1, so a test that ends
// with m_iSent at 0 shows the page under test sent no command and kept its changes local.
class NoExchange final : public CommandExchange {
public:
    std::string SessionId() const override { return "S1D"; }
    // Leaves the reply span and the size out-pointer alone; only the count records the call.
    int Send(const CgiRequest &, std::span<const uint8_t>, std::span<uint8_t>, size_t *, std::stop_token) override
    {
        ++m_iSent;
        return 1;
    }
    int m_iSent = 0;
};

// Each test either opens a full sheet with Open or adds one page to a separate host sheet with
// AddAndShow; the notifier collects every message text shown, in order, for the expectations.
class UnlistedPagesTest : public ::testing::Test {
protected:
    // The sheet over the test's parts; `session` fields beside the product are kept.
    MySystemDialog *Open(const DeviceSession &session = {}, const std::string &product = "K9P2")
    {
        // Both old objects are dropped, host first, before a new sheet is built, so a second Open
        // in one test never leaves a host still showing a page of the old sheet.
        m_pHost.reset();
        m_pSheet.reset();
        // The session is stored in the parts before the sheet is built, so the sheet and its pages
        // read these values; the product is passed to the parts' Open separately.
        m_Parts.session = session;
        m_pSheet = m_Parts.Open(product, m_Notifier, m_Exchange);
        return m_pSheet.get();
    }
    // The page of the sheet, shown in a plain sheet of the test's (no page set
    // and no tree layout of the setup sheet has it).
    template <class P> P &AddAndShow(MySystemDialog &sheet, SetupPage id)
    {
        // The page stays owned by the sheet; the host only shows it.
        SetupSheetPage *page = sheet.Page(id);
        m_pHost = std::make_unique<PropertySheet>(QStringLiteral("host"), nullptr);
        m_pHost->AddPage(page);
        // The host is initialised before the page is made active; EXPECT rather than ASSERT lets
        // the test go on with the page even if activation fails.
        m_pHost->OnInitDialog();
        EXPECT_TRUE(m_pHost->SetActivePage(page));
        // Unchecked cast: P must be the class of the page the sheet holds for id.
        return static_cast<P &>(*page);
    }
    // Selecting all first makes the typed text replace the old text rather than add to it; an
    // empty string sends Delete, because typing nothing would leave the selected text in place.
    static void Type(QLineEdit *edit, const std::string &text)
    {
        edit->selectAll();
        if (text.empty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, QString::fromStdString(text));
    }

    RecordingNotifier m_Notifier;
    NoExchange m_Exchange;
    SheetParts m_Parts;
    std::unique_ptr<MySystemDialog> m_pSheet;
    std::unique_ptr<PropertySheet> m_pHost; // goes before the sheet that owns its page
};

ScheduleTime At(int day, int hour, int minute = 0)
{
    return {2026, 12, day, hour, minute, 0};
}

// ---- Schedule Record ----

TEST(SchedulePeriodsRules, OverlapCountOrderAndCompaction)
{
    // The base list holds one period, day 2 from 10:00 to 12:00; every case below is judged
    // against that one period.
    SchedulePeriods p;
    EXPECT_EQ(AddSchedulePeriod(p, At(2, 10), At(2, 12)), ScheduleResult::Done);
    // Touching ends count as covered: a period ending at 10:00 or starting at 12:00 is refused,
    // while one ending at 9:59 or starting at 12:01 is accepted.
    struct Case {
        const char *name;
        ScheduleTime start, end;
        ScheduleResult expected;
    } cases[] = {
        {"start equals end", At(3, 8), At(3, 8), ScheduleResult::WrongTime},
        {"start after end", At(3, 9), At(3, 8), ScheduleResult::WrongTime},
        {"inside", At(2, 10, 30), At(2, 11), ScheduleResult::Covered},
        {"around", At(2, 9), At(2, 13), ScheduleResult::Covered},
        {"ends at its start", At(2, 8), At(2, 10), ScheduleResult::Covered},
        {"starts at its end", At(2, 12), At(2, 14), ScheduleResult::Covered},
        {"wholly before", At(2, 8), At(2, 9, 59), ScheduleResult::Done},
        {"wholly after", At(2, 12, 1), At(2, 13), ScheduleResult::Done},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on a copy so the base keeps one period; the count shows that a refused
        // add leaves the list as it was.
        SchedulePeriods copy = p;
        EXPECT_EQ(AddSchedulePeriod(copy, c.start, c.end), c.expected);
        EXPECT_EQ(copy.count, c.expected == ScheduleResult::Done ? 2 : 1);
    }
    EXPECT_EQ(ScheduleResultText(ScheduleResult::Covered), "Time setting is covered with other setting");

    // Ten fit; the eleventh is refused. Added latest first, listed earliest first.
    for (int day = 12; day >= 4; --day)
        ASSERT_EQ(AddSchedulePeriod(p, At(day, 1), At(day, 2)), ScheduleResult::Done);
    // Day 2 plus the nine days 12 down to 4 make the ten.
    EXPECT_EQ(p.count, 10);
    EXPECT_EQ(AddSchedulePeriod(p, At(20, 1), At(20, 2)), ScheduleResult::TooMany);
    EXPECT_EQ(ScheduleResultText(ScheduleResult::TooMany),
              "Schedule record setting is too many,you could not add any more.");
    // Until sorted the entries stay in the order they were added (day 2, then 12 down to 4); after
    // sorting, entry 1 is day 4 and entry 9 is day 12.
    SortSchedulePeriods(p);
    EXPECT_EQ(p.entries[0].start, At(2, 10));
    EXPECT_EQ(p.entries[1].start, At(4, 1));
    EXPECT_EQ(ScheduleTimeText(p.entries[9].end), "2026.12.12 02:00:00");

    // An edit is checked against the others only, and may move its period.
    EXPECT_EQ(EditSchedulePeriod(p, 0, At(2, 9), At(2, 13)), ScheduleResult::Done);
    EXPECT_EQ(EditSchedulePeriod(p, 0, At(4, 0), At(4, 3)), ScheduleResult::Covered); // day 4 is taken
    // Neither a refused nor an accepted edit changes the count.
    EXPECT_EQ(p.count, 10);

    // A delete moves the later periods up and frees the last slot.
    SortSchedulePeriods(p);
    EXPECT_EQ(DeleteSchedulePeriod(p, 3), ScheduleResult::Done);
    EXPECT_EQ(p.count, 9);
    EXPECT_EQ(p.entries[3].start, At(7, 1)); // days 2, 4, 5, then 7 after day 6 went
    EXPECT_FALSE(p.entries[9].used);
    // Nine periods are left, so index 9 is an unused slot and reports NoRow.
    EXPECT_EQ(DeleteSchedulePeriod(p, 9), ScheduleResult::NoRow);
}

TEST_F(UnlistedPagesTest, ScheduleRecordPageAddsEditsAndDeletesWithItsMessages)
{
    auto sheet = Open();
    auto &page = AddAndShow<CScheduleRecordPage>(*sheet, SetupPage::ScheduleRecord);
    std::vector<std::pair<ScheduleTime, ScheduleTime>> answers;
    // Replaces the modal time dialog: each Add or Edit press takes the next queued answer, and an
    // empty queue returns Rejected as if the dialog were cancelled.
    page.m_RunTimeDialog = [&](CTimeSettingDlg &dialog) {
        if (answers.empty())
            return int(QDialog::Rejected);
        dialog.SetStart(answers.front().first);
        dialog.SetEnd(answers.front().second);
        answers.erase(answers.begin());
        return int(QDialog::Accepted);
    };
    // Buttons are found by object name in the page's window, so a renamed button changes what this
    // test finds.
    const auto press = [&](const char *name) { page.Window()->findChild<QPushButton *>(QString::fromUtf8(name))->click(); };

    // The four adds go: day 5 accepted, day 1 accepted, day 5 10:30 to 12:00 covered by the first,
    // day 6 9:00 to 8:00 wrong; so two rows and two messages, in that order.
    answers = {{At(5, 10), At(5, 11)}, {At(1, 10), At(1, 11)}, {At(5, 10, 30), At(5, 12)}, {At(6, 9), At(6, 8)}};
    for (int i = 0; i < 4; ++i)
        press("Add");
    EXPECT_EQ(m_Notifier.Shown(),
              (std::vector<std::string>{"Time setting is covered with other setting", "Time setting is wrong"}));
    QTreeWidget *list = page.List();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // Rows are listed earliest first: column 0 holds the 1-based number, column 1 the start and
    // column 2 the end.
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("2026.12.01 10:00:00"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("2"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("2026.12.05 11:00:00"));

    // Nothing selected: Delete and Edit show 4086.
    m_Notifier.Clear();
    list->clearSelection();
    press("Delete");
    press("Edit");
    // Edit shows the same text as Delete here, wording about delete included.
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>(2, "You should select a account before press delete button"));

    // Edit the first into the last place; the list is in order again.
    list->setCurrentItem(list->topLevelItem(0));
    answers = {{At(7, 10), At(7, 11)}};
    press("Edit");
    // Day 1 edited to day 7 now falls after day 5, so the edited period moves to row 1.
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("2026.12.07 10:00:00"));

    // Deleting the last row selects the first.
    list->setCurrentItem(list->topLevelItem(1));
    press("Delete");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // With only one row left, the first row becomes current.
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
    EXPECT_EQ(page.m_Periods.count, 1);
    // Adding, editing and deleting only change the page's own period list.
    EXPECT_EQ(m_Exchange.m_iSent, 0);
}

// ---- R.E.T.R. ----

TEST_F(UnlistedPagesTest, RetrHourAndMinuteAreLimitedAndTheRemoteRecordStartsFromTheClient)
{
    DeviceSession session;
    // A stored 1 shows as the Enable button checked.
    session.retrRecord = 1;
    auto sheet = Open(session);
    auto &page = AddAndShow<CAlarmTriggerPage>(*sheet, SetupPage::AlarmTrigger);
    EXPECT_TRUE(page.EnableButton()->isChecked());
    EXPECT_FALSE(page.DisableButton()->isChecked());
    struct Case {
        bool hour;
        const char *typed;
        const char *shown;
        int32_t value;
    } cases[] = {
        {true, "7", "7", 7},     {true, "23", "23", 23},  {true, "24", "23", 23}, {true, "999", "23", 23},
        {false, "59", "59", 59}, {false, "60", "59", 59}, {false, "05", "5", 5},
    };
    // The hour is held to 23 and the minute to 59; a larger typed value shows as the limit, and a
    // leading zero is dropped ("05" shows as "5"). Each case replaces the previous text because
    // Type selects all first.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit *edit = c.hour ? page.HourEdit() : page.MinuteEdit();
        Type(edit, c.typed);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(c.hour ? page.m_iHour : page.m_iMinute, c.value);
    }
    // An emptied edit changes nothing.
    Type(page.MinuteEdit(), "");
    // The minute keeps the 5 of the last case.
    EXPECT_EQ(page.m_iMinute, 5);
    // The field parser skips the non-digit, so "1a2" gives 12.
    EXPECT_TRUE(LimitedTimeField("1a2", 23, *std::make_unique<std::string>(), page.m_iHour));
    EXPECT_EQ(page.m_iHour, 12);

    page.DisableButton()->click();
    // Disable writes 0 at once and unchecks Enable, without any message.
    EXPECT_EQ(page.m_byRemoteRecord, 0);
    EXPECT_FALSE(page.EnableButton()->isChecked());
    EXPECT_TRUE(m_Notifier.Shown().empty());
}

// ---- Video Setting ----

TEST(VideoSettingRules, IndexesAndCodes)
{
    struct IndexCase {
        uint8_t value;
        int32_t quality, bitRate;
    } indexCases[] = {
        {0, -1, 0},  {1, 0, 0},   {20, 0, 0},  {21, 0, 1},  {33, 0, 1},   {34, 0, 2},   {49, 0, 2},
        {50, 1, 2},  {51, 1, 3},  {67, 1, 3},  {68, 1, 4},  {69, 1, 4},   {70, 2, 4},   {100, 2, 4},
        {101, -1, 4}, {102, -1, 5}, {152, -1, 5}, {153, -1, 6}, {255, -1, 6},
    };
    // From the table's edges: quality index is -1 for 0 and above 100, 0 for 1 to 49, 1 for 50 to
    // 69 and 2 for 70 to 100; bit-rate index is 0 up to 20, 1 from 21, 2 from 34 (50 included), 3
    // from 51, 4 from 68, 5 from 102 and 6 from 153.
    for (const IndexCase &c : indexCases) {
        SCOPED_TRACE(int(c.value));
        EXPECT_EQ(VideoQualityIndexOf(c.value), c.quality);
        EXPECT_EQ(VideoBitRateIndexOf(c.value), c.bitRate);
    }
    // Only these three sizes have an index; 640x480 gives -1, and type 4 is the only code with an
    // index here.
    EXPECT_EQ(VideoResolutionIndexOf(704, 576), 0);
    EXPECT_EQ(VideoResolutionIndexOf(352, 240), 1);
    EXPECT_EQ(VideoResolutionIndexOf(176, 144), 2);
    EXPECT_EQ(VideoResolutionIndexOf(640, 480), -1);
    EXPECT_EQ(VideoTypeIndexOf(4), 1);
    EXPECT_EQ(VideoTypeIndexOf(2), -1);

    // The cases show the order of the four indexes: resolution, type, quality, bit rate.
    struct WriteCase {
        const char *name;
        VideoSettingIndexes opened, now;
        uint8_t mode;
        bool restart;
        VideoSettingFields expected;
        FrameSize decoded;
    } writeCases[] = {
        {"nothing", {0, 0, 1, 2}, {0, 0, 1, 2}, 0, false, {}, {704, 480}},
        {"704x480 to 352x240", {0, 0, 1, 2}, {1, 0, 1, 2}, 0, true, {0, 0, 0, 2, 22, 0, 1, 15}, {352, 240}},
        {"PAL 352x288 to 176x144", {1, 0, 1, 2}, {2, 0, 1, 2}, 1, true, {0, 0, 0, 4, 11, 1, 1, 9}, {176, 144}},
        {"PAL to 704x576", {2, 0, 1, 2}, {0, 0, 1, 2}, 1, true, {0, 0, 0, 0, 44, 0, 0, 36}, {704, 576}},
        {"quality high", {0, 0, 1, 2}, {0, 0, 2, 2}, 0, false, {70, 0, 0, 0, 0, 0, 0, 0}, {704, 480}},
        {"bit rate 3M", {0, 1, 1, 2}, {0, 1, 1, 5}, 0, false, {0, 102, 0, 0, 0, 0, 0, 0}, {704, 480}},
        {"MPEG4", {0, 0, 1, 2}, {0, 1, 1, 2}, 0, true, {0, 0, 4, 0, 0, 0, 0, 0}, {704, 480}},
    };
    // decoded starts as the opened resolution under the case's mode; fields start at zero, and
    // only the items whose index changed are written. Resolution index 0 is 704x480 in mode 0 and
    // 704x576 in mode 1.
    for (const WriteCase &c : writeCases) {
        SCOPED_TRACE(c.name);
        VideoSettingFields fields;
        const FrameSize opened = VideoResolutionSize(c.opened.resolution, c.mode);
        FrameSize decoded = opened;
        // A new resolution or type asks for a restart; quality or bit rate alone does not.
        EXPECT_EQ(WriteVideoSetting(c.now, c.opened, c.mode, fields, decoded), c.restart);
        // Each size is written in units of 16: 352x240 gives 22 and 15, 176x144 gives 11 and 9,
        // 704x576 gives 44 and 36. Quality index 2 writes 70 and bit-rate index 5 writes 102.
        const auto bytes = [](const VideoSettingFields &f) {
            return std::vector<int>{f.quality, f.bitRateCode, f.videoType, f.widthCode, f.width16,
                                    f.narrow,  f.fieldFlag,   f.height16};
        };
        EXPECT_EQ(bytes(fields), bytes(c.expected));
        EXPECT_EQ(decoded.width, c.decoded.width);
        EXPECT_EQ(decoded.height, c.decoded.height);
    }
}

TEST_F(UnlistedPagesTest, VideoSettingPageShowsTheListOfItsTypeAndItsSenderStopsTheLiveStream)
{
    DeviceSession session;
    session.videoMode = 1;
    session.frameWidth = 704;
    session.frameHeight = 576;
    auto sheet = Open(session);
    // Type 4 maps to combo index 1, and bit-rate code 60 to index 3, which the list shows as
    // "1.5M"; with that type the bit-rate list shows and the quality list is hidden.
    sheet->m_VideoFields.videoType = 4;
    sheet->m_VideoFields.bitRateCode = 60;
    sheet->m_VideoFields.quality = 55;
    int stops = 0;
    // Counts the calls that stop the live stream.
    sheet->m_StopLiveReceive = [&] { ++stops; };
    auto &page = AddAndShow<CSetTruneCmdPage>(*sheet, SetupPage::VideoSetting);
    EXPECT_EQ(page.ResolutionCombo()->currentText(), QStringLiteral("704 x 576"));
    EXPECT_EQ(page.VideoTypeCombo()->currentIndex(), 1);
    EXPECT_EQ(page.BitRateCombo()->currentText(), QStringLiteral("1.5M"));
    EXPECT_TRUE(page.BitRateCombo()->isVisibleTo(page.Window()));
    EXPECT_FALSE(page.QualityCombo()->isVisibleTo(page.Window()));

    // Nothing changed: no restart, nothing written.
    EXPECT_EQ(page.Apply(*sheet), 0);
    EXPECT_EQ(stops, 0);

    // JPEG shows the quality list; a new resolution restarts the stream.
    page.VideoTypeCombo()->setCurrentIndex(0);
    // setCurrentIndex alone does not emit activated in Qt, so the signal is raised by hand to run
    // the page's type handler.
    emit page.VideoTypeCombo()->activated(0);
    EXPECT_TRUE(page.QualityCombo()->isVisibleTo(page.Window()));
    page.ResolutionCombo()->setCurrentIndex(1);
    // Resolution index 1 in mode 1 is 352x288: Apply returns 1, stops the stream once and writes
    // 22 and 18 (352/16, 288/16) into the sheet's fields, along with JPEG as type 0.
    EXPECT_EQ(page.Apply(*sheet), 1);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(sheet->m_VideoFields.videoType, 0);
    EXPECT_EQ(sheet->m_VideoFields.width16, 22);
    EXPECT_EQ(sheet->m_VideoFields.height16, 18);
    EXPECT_EQ(sheet->m_DecodedSize.width, 352);
    EXPECT_EQ(m_Exchange.m_iSent, 0);
}

// ---- K7Z peripheral ----

TEST_F(UnlistedPagesTest, K7zPeripheralShowsTheCurrentDeviceIdAndModelText)
{
    struct Case {
        uint8_t type;
        const char *model;
    } cases[] = {{113, "4CH NETWORK DVR (BASIC)"}, {114, "4CH NETWORK DVR (BASIC)"}, {115, "4CH NETWORK DVR (FULL)"},
                 {118, "9CH NETWORK DMR"},         {119, "16CH NETWORK DMR"},        {132, "4CH NETWORK MEPG2 DVR"},
                 {138, "4CH NETWORK MEPG2 DVR"},   {116, ""},                        {0, ""}};
    // Each case opens a fresh sheet for product "K7Z3"; Open drops the previous host and sheet
    // first. The ID shows the attached address in decimal, and types 116 and 0 show an empty model
    // text.
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        DeviceSession session;
        session.attachedAddress = 42;
        session.attachedType = c.type;
        auto sheet = Open(session, "K7Z3");
        auto &page = AddAndShow<CK7ZPeripheral>(*sheet, SetupPage::K7zPeripheral);
        EXPECT_EQ(page.IdEdit()->text(), QStringLiteral("42"));
        EXPECT_EQ(page.ModelEdit()->text(), QString::fromUtf8(c.model));
        EXPECT_TRUE(page.ModelEdit()->isReadOnly());
    }
}

// ---- FTP site list ----

TEST_F(UnlistedPagesTest, FtpSiteListAddEditDeleteAndTheirMessages)
{
    auto sheet = Open();
    // Unlike the other page tests, this page is shown in the sheet itself rather than in a
    // separate host.
    auto *page = static_cast<FTPPropertyPage *>(sheet->Page(SetupPage::Ftp));
    ASSERT_TRUE(sheet->SetActivePage(page));
    QTreeWidget *sites = page->SiteList();
    EXPECT_FALSE(sites->isVisibleTo(page->Window()));

    // With no rows, Delete and Edit each show two messages: first that no item can be used, then
    // the request to select one.
    page->OnDeleteSite();
    page->OnEditSite();
    EXPECT_EQ(m_Notifier.Shown(), (std::vector<std::string>{
                                      "No item could be deleted",
                                      "You should select a email address before press delete button",
                                      "No item could be edited",
                                      "You should select a email address before press edit button",
                                  }));

    // ADD clears the fields and sets port 21; an empty password is refused.
    m_Notifier.Clear();
    page->OnAddSite();
    EXPECT_EQ(page->PortEdit()->text(), QStringLiteral("21"));
    EXPECT_TRUE(page->ServerEdit()->text().isEmpty());
    Type(page->ServerEdit(), "ftp.example.org");
    Type(page->UserEdit(), "up");
    // An empty password refuses the add, and OK hides the fields even then.
    page->OnSiteOk();
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Add the ftp site is failed"});
    EXPECT_FALSE(page->ServerEdit()->isVisibleTo(page->Window())); // OK hides the fields

    m_Notifier.Clear();
    page->OnAddSite();
    Type(page->ServerEdit(), "ftp.example.org");
    Type(page->UserEdit(), "up");
    Type(page->PasswordEdit(), "pw");
    Type(page->PortEdit(), "2121");
    page->OnSiteOk();
    ASSERT_EQ(sites->topLevelItemCount(), 1);
    EXPECT_EQ(sites->topLevelItem(0)->text(0), QStringLiteral("up"));
    EXPECT_EQ(sites->topLevelItem(0)->text(2), QStringLiteral("2121"));
    // m_iSiteCount follows the number of rows: 1 after the add, 0 after the delete.
    EXPECT_EQ(page->m_iSiteCount, 1);

    // EDIT fills the fields from the row; a port above 65535 is refused with 4023.
    sites->setCurrentItem(sites->topLevelItem(0));
    // Edit fills the fields from the current row and disables the list until OK.
    page->OnEditSite();
    EXPECT_EQ(page->ServerEdit()->text(), QStringLiteral("ftp.example.org"));
    EXPECT_FALSE(sites->isEnabled());
    Type(page->PasswordEdit(), "pw");
    page->PortEdit()->setText(QStringLiteral("70000")); // typed, the page's own port check would refuse it
    page->OnSiteOk();
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Edit the ftp site is failed"});
    // The refused edit enables the list again and leaves the row as it was.
    EXPECT_TRUE(sites->isEnabled());

    m_Notifier.Clear();
    page->OnEditSite();
    Type(page->PasswordEdit(), "pw");
    Type(page->UserEdit(), "down");
    Type(page->PortEdit(), "21");
    // A valid edit changes the current row in place, user in column 0 and port in column 2.
    page->OnSiteOk();
    EXPECT_EQ(sites->topLevelItem(0)->text(0), QStringLiteral("down"));
    EXPECT_EQ(sites->topLevelItem(0)->text(2), QStringLiteral("21"));

    // The edited row is still current, so Delete removes it without a message.
    page->OnDeleteSite();
    EXPECT_EQ(sites->topLevelItemCount(), 0);
    EXPECT_EQ(page->m_iSiteCount, 0);
    EXPECT_TRUE(m_Notifier.Shown().empty());
}

// ---- The sheet's setters and second constructors ----

TEST_F(UnlistedPagesTest, SheetSettersAreRefusedOnceTheWindowExists)
{
    m_Parts.session.productId = "K9P2";
    // The sheet is built directly from the parts' context instead of through Open, so the test can
    // call its setters before any window exists.
    const PageContext context = m_Parts.ContextFor(m_Parts.session, m_Notifier, m_Exchange);
    MySystemDialog sheet(3027, nullptr, 0, context, m_Parts.m_Open);
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("System setting"));
    EXPECT_TRUE(sheet.IsTreeViewMode());
    EXPECT_TRUE(sheet.ShowsPageCaption());
    EXPECT_FALSE(sheet.HasTreeImages());
    EXPECT_EQ(sheet.TreeWidth(), 150);

    // Before the window exists the setters succeed.
    EXPECT_TRUE(sheet.SetTreeWidth(180));
    EXPECT_TRUE(sheet.SetTreeViewMode(true, true, true));
    QPixmap group(16, 16), leaf(16, 16);
    group.fill(Qt::red);
    leaf.fill(Qt::blue);
    // One image is refused; two are accepted, the first for group items and the second for pages.
    EXPECT_FALSE(sheet.SetTreeDefaultImages(std::vector<QIcon>{QIcon(group)}));
    EXPECT_TRUE(sheet.SetTreeDefaultImages(std::vector<QIcon>{QIcon(group), QIcon(leaf)}));
    const int before = sheet.SetEmptyPageTextFormat(Qt::AlignLeft);
    // The setter returns the format it replaces, so putting the old one back returns AlignLeft,
    // which shows the first call took effect.
    EXPECT_EQ(sheet.SetEmptyPageTextFormat(before), Qt::AlignLeft);

    // Once the window exists the setters return false and the width stays at the 180 set before.
    sheet.CreateModeless(nullptr);
    EXPECT_FALSE(sheet.SetTreeWidth(150));
    EXPECT_FALSE(sheet.SetTreeViewMode(false));
    EXPECT_EQ(sheet.TreeWidth(), 180);
    // 180 pixels of a dialog unit 1.5 pixels across, grown to the client's unit.
    const int treeWidth = static_cast<int>(std::lround(180 * ClientDialogUnit().width() / 1.5));
    EXPECT_EQ(sheet.PageTree()->geometry().right(), 7 + treeWidth - 5 - 1);
    // Images on the tree: group items the first, pages the second.
    EXPECT_FALSE(sheet.PageTree()->topLevelItem(0)->icon(0).isNull());

    // A page's own icon shows on the frame's caption, and goes again.
    QPixmap own(16, 16);
    own.fill(Qt::green);
    // The icon is set on the active page, which CreateModeless has chosen.
    sheet.SetPageIcon(sheet.ActivePage(), QIcon(own));
    EXPECT_FALSE(sheet.PageFrame()->GetCaption().second.isNull());
    EXPECT_TRUE(sheet.DestroyPageIcon(sheet.ActivePage()));
    EXPECT_TRUE(sheet.PageFrame()->GetCaption().second.isNull());
    // A second destroy finds no icon and returns false.
    EXPECT_FALSE(sheet.DestroyPageIcon(sheet.ActivePage()));
}

TEST_F(UnlistedPagesTest, DialogsNothingOpensHaveTheirControls)
{
    // Built without being shown; Kind(3) is the control labelled "Error".
    ServerLogListDialog log;
    EXPECT_EQ(log.windowTitle(), QStringLiteral("Server Log List"));
    EXPECT_EQ(log.Kind(3)->text(), QStringLiteral("Error"));
    log.ClearAllButton()->click(); // does nothing
    EXPECT_FALSE(log.isVisible());

    // All four filters start unchecked and the list starts empty.
    CRecordListDialog list(nullptr, m_Notifier);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(list.Filter(i)->isChecked());
    EXPECT_EQ(list.List()->topLevelItemCount(), 0);
}

} // namespace
