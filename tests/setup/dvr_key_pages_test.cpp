// The Date, Record Setting and Online User pages of the setup sheet against the
// in-process simulator, through the command channel: each page opens with what
// the device answers, is changed through its widgets offscreen, and APPLY sends
// exactly the requests in the simulator's log (nothing when nothing changed);
// what the device stores afterwards; refusals; replies with keys missing, extra
// or in another order; a screenshot of each page. The Alarm page's refresh
// button reaches the live view through the page context.
#include "setup/system_dialog.h"

#include "core/settings.h"
#include "core/text_table.h"
#include "net/sys_cfg_sections.h"
#include "setup/pages/date_page.h"
#include "setup/pages/online_user_info_page.h"
#include "setup/pages/record_setting_page.h"
#include "setup_core/page_context.h"

#include "net/sim_fixture.h"
#include "support/artifact_screenshot.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/sheet_exchange_wait.h"
#include "support/sheet_parts.h"
#include "support/sim_request_log.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <functional>

using namespace vexlo;
using namespace vexlo::test;

namespace {

constexpr const char *kDateReply = "YEAR=2024;MONTH=3;DAY=5;HOUR=13;MINUTE=7;SECOND=9;FORMAT=0;DAYLIGHTSAVING=1;"
                                   "STARTWEEKINDEX=0;STARTDAYOFWEEK=0;STARTMONTH=2;STARTHOUR=2;STARTMINUTE=0;"
                                   "ENDWEEKINDEX=4;ENDDAYOFWEEK=0;ENDMONTH=9;ENDHOUR=3;ENDMINUTE=0;ADJUSTHOUR=1;"
                                   "ADJUSTMINUTE=0;";
constexpr const char *kRecordReply = "MANUAL=1;EVENT=1;TIMER=0;VIDEOTYPE=0;RECMODE=0;MANUALRATETYPE=0;"
                                     "MOTIONRATETYPE=1;TIMERRATETYPE=2;OVERWRITE=1;QUALITY=8;RECORDFIX=1;"
                                     "SUPPORTMODE=7;SUPPORTIPSSHARE=3;";

// Looks up the widget by object name among every descendant of the page's window. If none is found
// it records a non-fatal failure that names the widget, returns null, and the test goes on.
template <class W> W *Child(SetupSheetPage &page, const char *name)
{
    W *w = page.Window()->findChild<W *>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Sends a real left press and release through QTest, so the button's signals fire as they would
// for a user. The named child must be a QAbstractButton.
void Click(SetupSheetPage &page, const char *name)
{
    QTest::mouseClick(Child<QAbstractButton>(page, name), Qt::LeftButton);
}

class DvrKeyPagesTest : public SimFixture {
protected:
    // The simulator comes up first, then admin logs in. The session id goes into the global
    // g_szSessionID, which the sheet's requests carry. Cookie() builds the expected cookie from
    // the same string, so the two always agree.
    void SetUp() override
    {
        SimFixture::SetUp();
        m_strSession = Login("admin");
        g_szSessionID.Set(m_strSession);
    }

    // Opens a session of `user` on the device (an account of the same password).
    std::string Login(const std::string &user)
    {
        // The request carries the user name as both Username and Password, so any account used
        // here needs a password equal to its name. The online test creates its accounts that way.
        devicesim::HttpRequest request;
        request.params = {{"Username", user}, {"Password", user}};
        const std::string body = m_sim.GetDevice().Login().LoginReply(request).body;
        // The id is the text after "Session-ID=" (11 characters) up to the next ';'. For
        // "...Session-ID=abc;..." the result is "abc". With no such key the result is an empty
        // string and a failure is recorded.
        const size_t at = body.find("Session-ID=");
        EXPECT_NE(at, std::string::npos) << body;
        return at == std::string::npos ? std::string() : body.substr(at + 11, body.find(';', at) - at - 11);
    }

    std::unique_ptr<MySystemDialog> Open(const std::string &product, const std::string &firmware = "1060",
                                         uint8_t multiChannel = 0, uint8_t videoMode = 0)
    {
        // Each sheet gets a fresh DeviceSession with the given product, firmware and flags. All
        // sheets share the fixture's sections, lock, settings, turbo step, notifier and exchange,
        // at scale 1.0.
        DeviceSession session;
        session.productId = product;
        session.firmware = firmware;
        session.multiChannel = multiChannel;
        session.videoMode = videoMode;
        PageContext context{session, m_Sections, m_SectionsLock, m_Settings, m_byTurboStep,
                            m_Notifier, m_Exchange, 1.0f};
        // The reset function is taken when the sheet is opened. The Alarm test therefore sets
        // m_fnResetAlarm before each Open.
        context.resetAlarmState = m_fnResetAlarm;
        auto sheet = std::make_unique<MySystemDialog>(QStringLiteral("System setting"), nullptr, 0, context, m_Open);
        sheet->TakeLocalSettings();
        sheet->CreateModeless(nullptr);
        // m_Open is handed to every sheet and set to 1 once the first sheet has been created.
        m_Open = 1;
        return sheet;
    }
    // The page shown, and its read (on the sheet's exchange) ended.
    template <class P> P &Show(MySystemDialog &sheet, SetupPage id)
    {
        // The page is activated first, and only then is the sheet's exchange awaited, so the
        // page's read has ended when the reference is returned. The static_cast assumes P is the
        // page type registered for id.
        EXPECT_TRUE(sheet.SetActivePage(sheet.Page(id)));
        EXPECT_TRUE(WaitForSheetExchange(sheet));
        return static_cast<P &>(*sheet.Page(id));
    }
    // "Info Refresh" pressed and its read ended.
    void Refresh(MySystemDialog &sheet, SetupSheetPage &page)
    {
        // The refresh goes through the page's own "InfoRefresh" button. The wait covers the read
        // that button starts.
        Click(page, "InfoRefresh");
        EXPECT_TRUE(WaitForSheetExchange(sheet));
    }
    void Apply(MySystemDialog &sheet)
    {
        // Clicks the sheet's button 8001 and waits until the exchange is idle. An ASSERT inside
        // this void helper ends only the helper; the calling test keeps running with the failure
        // recorded.
        QTest::mouseClick(sheet.Button(8001), Qt::LeftButton);
        ASSERT_TRUE(WaitForSheetExchange(sheet));
    }

    // The exact bytes of the requests the device read since the last mark.
    void Mark() { m_Mark = m_sim.Log().Entries().size(); }
    // Returns the raw bytes of each log entry from m_Mark to the end. A Mark() right before an
    // action makes this return exactly that action's requests, or an empty vector when it sent
    // none.
    std::vector<std::string> Since()
    {
        std::vector<std::string> raw;
        const auto entries = m_sim.Log().Entries();
        for (size_t i = m_Mark; i < entries.size(); ++i)
            raw.push_back(entries[i].raw);
        return raw;
    }
    // The full raw request a command target becomes when sent from the test address. Log entries
    // are compared to it byte for byte; they begin with "GET " and the target, as the prefix
    // checks further down show.
    std::string Bytes(const std::string &target) const { return CommandRequestBytes(target, kTestLocalAddress); }
    std::string Cookie() const { return "Cookie=" + m_strSession; }
    // Control lines to the simulator. "dvr date <reply>" loads a reply and answers "OK"; "dvr
    // date" alone answers what the device stores. The record lines work the same way.
    std::string Sim(const std::string &line) { return m_sim.Control(line); }

    std::string m_strSession;
    size_t m_Mark = 0;
    RecordingNotifier m_Notifier;
    // One section store for every sheet a test opens, prepared by StoreLeavableNetwork. The Online
    // User tests overwrite its ONLINE copy before opening a sheet, because the page lists that
    // copy first.
    SysCfgCopies m_Sections = [] {
        SysCfgCopies s;
        StoreLeavableNetwork(s);
        return s;
    }();
    std::mutex m_SectionsLock;
    CSettingINI m_Settings;
    uint8_t m_byTurboStep = 5;
    ChannelCommandExchange m_Exchange;
    std::function<bool()> m_fnResetAlarm;
    std::atomic<int32_t> m_Open{0};
};

// ---- Date ----

TEST(DvrDateReplyTest, KeysAreReadWholeInAnyOrder)
{
    // Only the keys of kDateReply with nonzero values are set here. The zero-valued keys stay at
    // their defaults in both structs.
    DvrDateValues expected;
    expected.year = 2024, expected.month = 3, expected.day = 5, expected.hour = 13, expected.minute = 7;
    expected.second = 9, expected.daylightSaving = 1, expected.startMonth = 2, expected.startHour = 2;
    expected.endWeekIndex = 4, expected.endMonth = 9, expected.endHour = 3, expected.adjustHour = 1;
    // Three orders are tried: as the device sends them, fully reversed, and a shuffle that carries
    // only the nonzero keys. Each must parse and give the same values.
    const char *variants[] = {
        kDateReply,
        // The longer keys first: STARTMONTH never answers for MONTH, nor ADJUSTMINUTE for MINUTE.
        "ADJUSTMINUTE=0;ADJUSTHOUR=1;ENDMINUTE=0;ENDHOUR=3;ENDMONTH=9;ENDDAYOFWEEK=0;ENDWEEKINDEX=4;STARTMINUTE=0;"
        "STARTHOUR=2;STARTMONTH=2;STARTDAYOFWEEK=0;STARTWEEKINDEX=0;DAYLIGHTSAVING=1;FORMAT=0;SECOND=9;MINUTE=7;"
        "HOUR=13;DAY=5;MONTH=3;YEAR=2024;",
        "STARTMONTH=2;DAYLIGHTSAVING=1;STARTHOUR=2;ENDMONTH=9;ENDHOUR=3;ENDWEEKINDEX=4;ADJUSTHOUR=1;MONTH=3;DAY=5;"
        "HOUR=13;YEAR=2024;MINUTE=7;SECOND=9;",
    };
    for (const char *v : variants) {
        DvrDateValues read;
        // ReadDvrDateReply returns true here because every variant holds the whole date and time.
        EXPECT_TRUE(ReadDvrDateReply(v, read)) << v;
        EXPECT_EQ(read, expected) << v;
    }
    // A missing key leaves its field; without the whole date and time the
    // reply is not the device's date (the page then reads as failed).
    DvrDateValues kept = expected;
    // "YEAR=2030;" lacks the rest of the date and time, so the read reports false. Worked: year
    // becomes 2030 while month keeps its 3 from before the call.
    EXPECT_FALSE(ReadDvrDateReply("YEAR=2030;", kept));
    EXPECT_EQ(kept.year, 2030);
    EXPECT_EQ(kept.month, 3);
}

// Each case reloads the device with kDateReply, opens a fresh K9P2 sheet on firmware 1058, and
// checks the single read and what it shows. It then applies one change and checks the request sent
// and what the device stores. 25 keys: the 20 read, DAYOFWEEK, and four CH* flags.
TEST_F(DvrKeyPagesTest, DatePageReadsTheDvrAndSendsAll25KeysWithItsChangeFlags)
{
    // The daylight-saving rule as read, STARTDAYOFWEEK through ADJUSTMINUTE. It is appended
    // unchanged in every case that does not edit the rule.
    const std::string rule = "&STARTDAYOFWEEK=0&STARTMONTH=2&STARTHOUR=2&STARTMINUTE=0&ENDWEEKINDEX=4&ENDDAYOFWEEK=0"
                             "&ENDMONTH=9&ENDHOUR=3&ENDMINUTE=0&ADJUSTHOUR=1&ADJUSTMINUTE=0";
    // The date and time as read. DAYOFWEEK=2 goes with 2024-03-05, a Tuesday, which puts Sunday at
    // 0; the "date and DST off" case sends 6 for Saturday 2025-01-04.
    const std::string head = "/SetDvrDate.cgi?" + Cookie() + "&YEAR=2024&MONTH=3&DAY=5&DAYOFWEEK=2&HOUR=13&MINUTE=7"
                                                             "&SECOND=9";
    struct Case {
        const char *what;
        std::function<void(DVRDatePage &)> change;
        std::string sent;   // empty: nothing
        std::string stored; // what the device answers afterwards
    } cases[] = {
        {"nothing", [](DVRDatePage &) {}, "", kDateReply},
        {"DST off and on again",
         [](DVRDatePage &p) {
             // Switching DST off and back on ends at the value read, so nothing is sent. The page
             // compares values, not clicks.
             Click(p, "DstOff");
             Click(p, "DstOn");
         },
         "", kDateReply},
        {"start month",
         [](DVRDatePage &p) { Child<QComboBox>(p, "StartMonth")->setCurrentIndex(3); },
         head + "&FORMAT=0&DAYLIGHTSAVING=1&CHDATE=0&CHFORMAT=0&CHDAYLIGHT=0&CHDAYLIGHTTIME=1&STARTWEEKINDEX=0"
                "&STARTDAYOFWEEK=0&STARTMONTH=3&STARTHOUR=2&STARTMINUTE=0&ENDWEEKINDEX=4&ENDDAYOFWEEK=0&ENDMONTH=9"
                "&ENDHOUR=3&ENDMINUTE=0&ADJUSTHOUR=1&ADJUSTMINUTE=0",
         "YEAR=2024;MONTH=3;DAY=5;HOUR=13;MINUTE=7;SECOND=9;FORMAT=0;DAYLIGHTSAVING=1;STARTWEEKINDEX=0;"
         "STARTDAYOFWEEK=0;STARTMONTH=3;STARTHOUR=2;STARTMINUTE=0;ENDWEEKINDEX=4;ENDDAYOFWEEK=0;ENDMONTH=9;ENDHOUR=3;"
         "ENDMINUTE=0;ADJUSTHOUR=1;ADJUSTMINUTE=0;"},
        {"format D-M-Y",
         [](DVRDatePage &p) {
             // Index 2 gives FORMAT=2 with CHFORMAT=1, and the date edit switches to
             // day-month-year at once, before APPLY.
             Child<QComboBox>(p, "Format")->setCurrentIndex(2);
             EXPECT_EQ(Child<QDateEdit>(p, "Date")->displayFormat(), QStringLiteral("dd - MMM - yyyy"));
             EXPECT_EQ(Child<QDateEdit>(p, "Date")->text(), QStringLiteral("05 - Mar - 2024"));
         },
         head + "&FORMAT=2&DAYLIGHTSAVING=1&CHDATE=0&CHFORMAT=1&CHDAYLIGHT=0&CHDAYLIGHTTIME=0&STARTWEEKINDEX=0" + rule,
         "YEAR=2024;MONTH=3;DAY=5;HOUR=13;MINUTE=7;SECOND=9;FORMAT=2;DAYLIGHTSAVING=1;STARTWEEKINDEX=0;"
         "STARTDAYOFWEEK=0;STARTMONTH=2;STARTHOUR=2;STARTMINUTE=0;ENDWEEKINDEX=4;ENDDAYOFWEEK=0;ENDMONTH=9;ENDHOUR=3;"
         "ENDMINUTE=0;ADJUSTHOUR=1;ADJUSTMINUTE=0;"},
        {"date and DST off",
         [](DVRDatePage &p) {
             // A new date sets CHDATE=1 and DST off sets CHDAYLIGHT=1. The unedited rule still
             // goes out with CHDAYLIGHTTIME=0.
             Child<QDateEdit>(p, "Date")->setDate(QDate(2025, 1, 4));
             Click(p, "DstOff");
         },
         "/SetDvrDate.cgi?" + Cookie() + "&YEAR=2025&MONTH=1&DAY=4&DAYOFWEEK=6&HOUR=13&MINUTE=7&SECOND=9&FORMAT=0"
                                         "&DAYLIGHTSAVING=0&CHDATE=1&CHFORMAT=0&CHDAYLIGHT=1&CHDAYLIGHTTIME=0"
                                         "&STARTWEEKINDEX=0" + rule,
         "YEAR=2025;MONTH=1;DAY=4;HOUR=13;MINUTE=7;SECOND=9;FORMAT=0;DAYLIGHTSAVING=0;STARTWEEKINDEX=0;"
         "STARTDAYOFWEEK=0;STARTMONTH=2;STARTHOUR=2;STARTMINUTE=0;ENDWEEKINDEX=4;ENDDAYOFWEEK=0;ENDMONTH=9;ENDHOUR=3;"
         "ENDMINUTE=0;ADJUSTHOUR=1;ADJUSTMINUTE=0;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reloaded before every case, so a previous case's write does not change what this one
        // reads.
        ASSERT_EQ(Sim(std::string("dvr date ") + kDateReply), "OK");
        Mark();
        auto sheet = Open("K9P2", "1058");
        auto &page = Show<DVRDatePage>(*sheet, SetupPage::Date);
        // Showing the page sends exactly one request, the read.
        EXPECT_EQ(Since(), std::vector<std::string>{Bytes("/GetDvrDate.cgi?" + Cookie())});
        // STARTMONTH=2 shows as MAR, so month indexes count from 0 (JAN). In the "start month"
        // case, index 3 is sent back as STARTMONTH=3.
        EXPECT_EQ(Child<QComboBox>(page, "StartMonth")->currentText(), QStringLiteral("MAR"));
        EXPECT_EQ(Child<QDateEdit>(page, "Date")->date(), QDate(2024, 3, 5));
        // FORMAT=0 shows year - month - day; FORMAT=1 gives "Mar - 05 - 2024" and FORMAT=2 gives
        // "05 - Mar - 2024".
        EXPECT_EQ(Child<QDateEdit>(page, "Date")->text(), QStringLiteral("2024 - Mar - 05"));
        Mark();
        c.change(page);
        Apply(*sheet);
        // An empty `sent` means APPLY must send no request at all.
        EXPECT_EQ(Since(), c.sent.empty() ? std::vector<std::string>{} : std::vector<std::string>{Bytes(c.sent)});
        // Afterwards the device must store exactly the expected reply, in the device's own key
        // order.
        EXPECT_EQ(Sim("dvr date"), c.stored);
    }
}

TEST_F(DvrKeyPagesTest, DatePageTakesRepliesInAnyOrderAndKeepsWhatItCannotShow)
{
    // Reordered, one rule key missing, keys the page does not know; STARTWEEKINDEX
    // out of the combo's range.
    ASSERT_EQ(Sim("dvr date FOO=1;ADJUSTMINUTE=0;ADJUSTHOUR=1;ENDMINUTE=0;ENDHOUR=3;ENDMONTH=9;ENDDAYOFWEEK=0;"
                  "ENDWEEKINDEX=4;STARTMONTHX=7;STARTMINUTE=0;STARTMONTH=2;STARTDAYOFWEEK=0;STARTWEEKINDEX=7;"
                  "DAYLIGHTSAVING=1;FORMAT=1;SECOND=9;MINUTE=7;HOUR=13;DAY=5;MONTH=3;YEAR=2024;"),
              "OK");
    auto sheet = Open("K9P2", "1058");
    auto &page = Show<DVRDatePage>(*sheet, SetupPage::Date);
    // FORMAT=1 shows month - day - year. FOO and STARTMONTHX are ignored, so STARTMONTHX=7 does
    // not touch STARTMONTH=2.
    EXPECT_EQ(Child<QDateEdit>(page, "Date")->text(), QStringLiteral("Mar - 05 - 2024"));
    EXPECT_EQ(Child<QComboBox>(page, "StartMonth")->currentText(), QStringLiteral("MAR"));
    // STARTHOUR is missing, so the start time shows 0:00. A later write sends it as STARTHOUR=0.
    EXPECT_EQ(Child<QTimeEdit>(page, "StartTime")->time(), QTime(0, 0)); // STARTHOUR missing
    // STARTWEEKINDEX=7 is past the combo's items, so nothing is selected. The value 7 is still
    // written back unchanged (see the second sheet).
    EXPECT_EQ(Child<QComboBox>(page, "StartWeek")->currentIndex(), -1);
    Mark();
    Apply(*sheet);
    // An unreadable week index and a missing hour alone do not count as changes.
    EXPECT_TRUE(Since().empty()) << "unchanged";

    // The second sheet reads the device again, which is unchanged because nothing was sent.
    // Setting Adjust to 0:30 raises CHDAYLIGHTTIME=1 and sends ADJUSTHOUR=0 and ADJUSTMINUTE=30
    // with the rest as held.
    auto again = Open("K9P2", "1058");
    auto &p2 = Show<DVRDatePage>(*again, SetupPage::Date);
    Child<QTimeEdit>(p2, "Adjust")->setTime(QTime(0, 30));
    Mark();
    Apply(*again);
    EXPECT_EQ(Since(), std::vector<std::string>{Bytes(
                           "/SetDvrDate.cgi?" + Cookie() +
                           "&YEAR=2024&MONTH=3&DAY=5&DAYOFWEEK=2&HOUR=13&MINUTE=7&SECOND=9&FORMAT=1"
                           "&DAYLIGHTSAVING=1&CHDATE=0&CHFORMAT=0&CHDAYLIGHT=0&CHDAYLIGHTTIME=1&STARTWEEKINDEX=7"
                           "&STARTDAYOFWEEK=0&STARTMONTH=2&STARTHOUR=0&STARTMINUTE=0&ENDWEEKINDEX=4&ENDDAYOFWEEK=0"
                           "&ENDMONTH=9&ENDHOUR=3&ENDMINUTE=0&ADJUSTHOUR=0&ADJUSTMINUTE=30")});
}

TEST_F(DvrKeyPagesTest, DatePageOlderFirmwareRefusedReadAndRefusedWrite)
{
    // Older firmware: nothing read, nothing sent. A refused read: disabled, nothing sent.
    for (const bool refused : {false, true}) {
        // Firmware 1057 reads nothing, while the sheets on 1058 and 1060 elsewhere do. A refused
        // read (status 500) on 1060 leaves the page disabled as well.
        SCOPED_TRACE(refused ? "refused read" : "firmware 1057");
        if (refused)
            Fault("/GetDvrDate.cgi", "status=500");
        // Marked before Open, so Since() counts the page's read as well as anything APPLY sends.
        Mark();
        auto sheet = Open("K9P2", refused ? "1060" : "1057");
        auto &page = Show<DVRDatePage>(*sheet, SetupPage::Date);
        EXPECT_FALSE(Child<QDateEdit>(page, "Date")->isEnabled());
        EXPECT_FALSE(Child<QTimeEdit>(page, "Adjust")->isEnabled());
        Apply(*sheet);
        const auto sent = Since();
        // One entry in the refused case is the failed read; firmware 1057 sends nothing at all.
        EXPECT_EQ(sent.size(), refused ? 1u : 0u); // the read only
        // Faults are cleared so this iteration's refusal does not reach the next one or the write
        // check below.
        m_sim.Faults().ClearAll();
    }
    // A refused write went out once, the device kept its date and APPLY went on.
    Fault("/SetDvrDate.cgi", "status=500");
    // Default firmware 1060, so the read succeeds and the page is enabled.
    auto sheet = Open("K9P2");
    auto &page = Show<DVRDatePage>(*sheet, SetupPage::Date);
    Click(page, "DstOff");
    Mark();
    Apply(*sheet);
    ASSERT_EQ(Since().size(), 1u);
    // rfind with position 0 is a prefix test: the one request is the date write.
    EXPECT_EQ(Since()[0].rfind("GET /SetDvrDate.cgi?", 0), 0u);
    // The device still stores its original date after refusing the write.
    EXPECT_EQ(Sim("dvr date"), kDateReply);
    // The refused write shows no message through the notifier.
    EXPECT_TRUE(m_Notifier.Shown().empty());
}

// ---- Record Setting ----

TEST(RecordSettingTest, RateChoicesByChannelsVideoTypeAndImageSize)
{
    // IpsChoiceTable maps channel count, video type and image size to four rates. Worked: K9P2
    // with image size 2 gives 480, four times its 120 at size 0. Size 9 falls back to size 0's
    // row, and video type 1 on K9P6 gives the 25-based row.
    struct Case {
        const char *product;
        uint8_t videoType, recMode;
        std::array<int, 4> rates;
    } cases[] = {
        {"K9P2", 0, 0, {120, 60, 30, 15}}, {"K9P6", 0, 0, {30, 15, 7, 3}},   {"K9P4", 1, 2, {200, 100, 50, 25}},
        {"K9P6", 1, 0, {25, 12, 6, 3}},    {"K9P2", 0, 2, {480, 240, 120, 60}}, {"K3T1", 0, 1, {60, 30, 15, 7}},
        {"K9P2", 0, 9, {120, 60, 30, 15}}, // an image size the page does not know counts as FRAME
    };
    // The product and both bytes are printed as numbers, since uint8_t would otherwise print as a
    // character.
    for (const Case &c : cases)
        EXPECT_EQ(IpsChoiceTable(DvrChannelCount(c.product), c.videoType, c.recMode), c.rates)
            << c.product << " " << int(c.videoType) << " " << int(c.recMode);
}

TEST(RecordSettingTest, KeysAreReadWholeInAnyOrder)
{
    // Fields follow kRecordReply's key order, MANUAL=1 through SUPPORTIPSSHARE=3.
    const RecordSettingValues expected{1, 1, 0, 0, 0, 0, 1, 2, 1, 8, 1, 7, 3};
    const char *variants[] = {
        kRecordReply,
        // The rate keys before MANUAL and TIMER, and keys the page does not know.
        "TIMERRATETYPE=2;MANUALRATETYPE=0;MOTIONRATETYPE=1;SUPPORTIPSSHARE=3;SUPPORTMODE=7;RECORDFIX=1;QUALITY=8;"
        "OVERWRITE=1;RECMODE=0;VIDEOTYPE=0;TIMER=0;EVENT=1;MANUAL=1;MANUALX=5;XMANUAL=6;",
    };
    for (const char *v : variants) {
        RecordSettingValues read;
        // MANUALX=5 and XMANUAL=6 must not set MANUAL, so keys match whole, not by prefix or
        // suffix.
        ReadRecordSettingReply(v, read);
        EXPECT_EQ(read, expected) << v;
    }
    RecordSettingValues kept = expected;
    // A one-key reply changes only quality, 8 to 16; manual keeps its 1.
    ReadRecordSettingReply("QUALITY=16;", kept);
    EXPECT_EQ(kept.quality, 16);
    EXPECT_EQ(kept.manual, 1);
}

// Unlike the Date page, APPLY always sends one SetRecordSetting request here. Each changed item
// turns its CH* flag to 1 followed by its value; CHIPSSHARE=1 and RECORDFIX go every time.
TEST_F(DvrKeyPagesTest, RecordSettingPageReadsTheDvrAndSendsItsChanges)
{
    // The request for no change: all nine change flags at 0, CHIPSSHARE=1 and the fixed-share
    // value as read.
    const std::string none = "/SetRecordSetting.cgi?" + Cookie() +
                             "&CHMANUALREC=0&CHEVENTREC=0&CHTIMERREC=0&CHOV=0&CHQT=0&CHRECMODE=0&CHMOTIONRATE=0"
                             "&CHMANUALRATE=0&CHTIMERRATE=0&CHIPSSHARE=1&RECORDFIX=1";
    struct Case {
        const char *what;
        std::function<void(DVRRecordPage &)> change;
        std::string sent;
        std::string stored;
    } cases[] = {
        // Unchanged: every change key 0, the share always.
        {"nothing", [](DVRRecordPage &) {}, none, kRecordReply},
        {"manual off, quality, overwrite, group",
         [](DVRRecordPage &p) {
             // ManualNo gives CHMANUALREC=1&MANUAL=0, and OverwriteNo gives OVERWRITE=0. Group
             // gives RECORDFIX=0. Quality index 3 gives QUALITY=16, and TimerIps index 3 gives
             // TIMERRATETYPE=3.
             Click(p, "ManualNo");
             Click(p, "OverwriteNo");
             Click(p, "Group");
             Child<QComboBox>(p, "Quality")->setCurrentIndex(3);
             Child<QComboBox>(p, "TimerIps")->setCurrentIndex(3);
         },
         "/SetRecordSetting.cgi?" + Cookie() +
             "&CHMANUALREC=1&MANUAL=0&CHEVENTREC=0&CHTIMERREC=0&CHOV=1&OVERWRITE=0&CHQT=1&QUALITY=16&CHRECMODE=0"
             "&CHMOTIONRATE=0&CHMANUALRATE=0&CHTIMERRATE=1&TIMERRATETYPE=3&CHIPSSHARE=1&RECORDFIX=0",
         "MANUAL=0;EVENT=1;TIMER=0;VIDEOTYPE=0;RECMODE=0;MANUALRATETYPE=0;MOTIONRATETYPE=1;TIMERRATETYPE=3;"
         "OVERWRITE=0;QUALITY=16;RECORDFIX=0;SUPPORTMODE=7;SUPPORTIPSSHARE=3;"},
        {"CIF: other rates from the first, fixed share",
         [](DVRRecordPage &p) {
             // CIF is RECMODE=2, rates {480,240,120,60} on K9P2. Motion and timer rates move to
             // the first index (0) with their flags set; manual was already 0, so its flag stays
             // 0. The share is forced to Fix, so RECORDFIX=1 despite Group.
             Click(p, "Group");
             Click(p, "Cif");
             EXPECT_TRUE(Child<QRadioButton>(p, "Fix")->isChecked());
             EXPECT_FALSE(Child<QRadioButton>(p, "Fix")->isEnabled());
             EXPECT_FALSE(Child<QRadioButton>(p, "Group")->isEnabled());
             EXPECT_FALSE(Child<QRadioButton>(p, "Frame")->isChecked());
             EXPECT_EQ(Child<QComboBox>(p, "ManualIps")->itemText(0), QStringLiteral("480"));
             EXPECT_EQ(Child<QComboBox>(p, "TimerIps")->currentText(), QStringLiteral("480"));
         },
         "/SetRecordSetting.cgi?" + Cookie() +
             "&CHMANUALREC=0&CHEVENTREC=0&CHTIMERREC=0&CHOV=0&CHQT=0&CHRECMODE=1&RECMODE=2&CHMOTIONRATE=1"
             "&MOTIONRATETYPE=0&CHMANUALRATE=0&CHTIMERRATE=1&TIMERRATETYPE=0&CHIPSSHARE=1&RECORDFIX=1",
         "MANUAL=1;EVENT=1;TIMER=0;VIDEOTYPE=0;RECMODE=2;MANUALRATETYPE=0;MOTIONRATETYPE=0;TIMERRATETYPE=0;"
         "OVERWRITE=1;QUALITY=8;RECORDFIX=1;SUPPORTMODE=7;SUPPORTIPSSHARE=3;"},
        {"the size already chosen keeps the rate choices",
         [](DVRRecordPage &p) {
             // Index 2 is "30", so MANUALRATETYPE=2. Clicking Frame, already checked, keeps both
             // the choices and the chosen indexes.
             Child<QComboBox>(p, "ManualIps")->setCurrentIndex(2);
             Click(p, "Frame");
             EXPECT_EQ(Child<QComboBox>(p, "ManualIps")->currentText(), QStringLiteral("30"));
             EXPECT_EQ(Child<QComboBox>(p, "EventIps")->currentText(), QStringLiteral("60"));
         },
         "/SetRecordSetting.cgi?" + Cookie() +
             "&CHMANUALREC=0&CHEVENTREC=0&CHTIMERREC=0&CHOV=0&CHQT=0&CHRECMODE=0&CHMOTIONRATE=0&CHMANUALRATE=1"
             "&MANUALRATETYPE=2&CHTIMERRATE=0&CHIPSSHARE=1&RECORDFIX=1",
         "MANUAL=1;EVENT=1;TIMER=0;VIDEOTYPE=0;RECMODE=0;MANUALRATETYPE=2;MOTIONRATETYPE=1;TIMERRATETYPE=2;"
         "OVERWRITE=1;QUALITY=8;RECORDFIX=1;SUPPORTMODE=7;SUPPORTIPSSHARE=3;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reloaded before every case so the previous case's write does not carry over.
        ASSERT_EQ(Sim(std::string("dvr record ") + kRecordReply), "OK");
        Mark();
        auto sheet = Open("K9P2", "1058");
        auto &page = Show<DVRRecordPage>(*sheet, SetupPage::RecordSetting);
        EXPECT_EQ(Since(), std::vector<std::string>{Bytes("/GetRecordSetting.cgi?" + Cookie())});
        EXPECT_TRUE(Child<QRadioButton>(page, "ManualYes")->isChecked());
        EXPECT_FALSE(Child<QRadioButton>(page, "ManualNo")->isChecked());
        EXPECT_TRUE(Child<QRadioButton>(page, "TimerNo")->isChecked());
        EXPECT_TRUE(Child<QRadioButton>(page, "Frame")->isChecked());
        EXPECT_TRUE(Child<QRadioButton>(page, "Fix")->isChecked());
        EXPECT_TRUE(Child<QRadioButton>(page, "Group")->isEnabled());
        // The rate types 0, 1, 2 index K9P2's frame rates {120,60,30,15}: 120, 60 and 30.
        EXPECT_EQ(Child<QComboBox>(page, "ManualIps")->currentText(), QStringLiteral("120"));
        EXPECT_EQ(Child<QComboBox>(page, "EventIps")->currentText(), QStringLiteral("60"));
        EXPECT_EQ(Child<QComboBox>(page, "TimerIps")->currentText(), QStringLiteral("30"));
        // QUALITY=8 shows as HIGH.
        EXPECT_EQ(Child<QComboBox>(page, "Quality")->currentText(), QStringLiteral("HIGH"));
        Mark();
        c.change(page);
        Apply(*sheet);
        // Every case, "nothing" included, sends exactly one request.
        EXPECT_EQ(Since(), std::vector<std::string>{Bytes(c.sent)});
        EXPECT_EQ(Sim("dvr record"), c.stored);
    }
}

TEST_F(DvrKeyPagesTest, RecordSettingPageShowsWhatTheDeviceOffersAndKeepsWhatItCannotShow)
{
    // Four channels at 25; FRAME and CIF only; no choice of the share; a quality
    // and a rate the page has no choice for; keys in another order and extra.
    ASSERT_EQ(Sim("dvr record SUPPORTIPSSHARE=0;SUPPORTMODE=5;RECORDFIX=0;QUALITY=7;OVERWRITE=0;TIMERRATETYPE=1;"
                  "MOTIONRATETYPE=0;MANUALRATETYPE=5;RECMODE=0;VIDEOTYPE=1;TIMER=1;EVENT=0;MANUAL=1;EXTRA=9;"),
              "OK");
    auto sheet = Open("K9P6");
    auto &page = Show<DVRRecordPage>(*sheet, SetupPage::RecordSetting);
    // With this reply's supported-mode value, Field is hidden while Frame and CIF show.
    // isVisibleTo is used because the window itself is offscreen.
    EXPECT_FALSE(Child<QRadioButton>(page, "Field")->isVisibleTo(page.Window()));
    EXPECT_TRUE(Child<QRadioButton>(page, "Frame")->isVisibleTo(page.Window()));
    EXPECT_TRUE(Child<QRadioButton>(page, "Cif")->isVisibleTo(page.Window()));
    EXPECT_FALSE(Child<QRadioButton>(page, "Fix")->isEnabled());
    // Group is checked from RECORDFIX=0.
    EXPECT_TRUE(Child<QRadioButton>(page, "Group")->isChecked());
    QComboBox *manual = Child<QComboBox>(page, "ManualIps");
    // VIDEOTYPE=1 on K9P6 gives the rates {25,12,6,3}. MANUALRATETYPE=5 has no item, so nothing is
    // selected, as with QUALITY=7 below.
    EXPECT_EQ(manual->currentIndex(), -1);
    std::vector<std::string> rates;
    for (int i = 0; i < manual->count(); ++i)
        rates.push_back(manual->itemText(i).toStdString());
    EXPECT_EQ(rates, (std::vector<std::string>{"25", "12", "6", "3"}));
    EXPECT_EQ(Child<QComboBox>(page, "Quality")->currentIndex(), -1);
    Mark();
    Apply(*sheet);
    // Nothing changed, so all flags go out as 0, with RECORDFIX=0 as read. The unshown rate and
    // quality are not sent.
    EXPECT_EQ(Since(), std::vector<std::string>{Bytes("/SetRecordSetting.cgi?" + Cookie() +
                                                      "&CHMANUALREC=0&CHEVENTREC=0&CHTIMERREC=0&CHOV=0&CHQT=0"
                                                      "&CHRECMODE=0&CHMOTIONRATE=0&CHMANUALRATE=0&CHTIMERRATE=0"
                                                      "&CHIPSSHARE=1&RECORDFIX=0")});

    // CIF forces a fixed share; FRAME then lets the user choose even here.
    auto again = Open("K9P6");
    auto &p2 = Show<DVRRecordPage>(*again, SetupPage::RecordSetting);
    Click(p2, "Cif");
    EXPECT_TRUE(Child<QRadioButton>(p2, "Fix")->isChecked());
    Click(p2, "Frame");
    EXPECT_TRUE(Child<QRadioButton>(p2, "Fix")->isEnabled());
    EXPECT_TRUE(Child<QRadioButton>(p2, "Group")->isEnabled());
    // CIF set the manual rate to the first index, and Frame keeps it there, now showing 25.
    EXPECT_EQ(Child<QComboBox>(p2, "ManualIps")->currentText(), QStringLiteral("25"));
}

TEST_F(DvrKeyPagesTest, RecordSettingPageOlderFirmwareRefusedReadAndRefusedWrite)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused read" : "firmware 1057");
        if (refused)
            Fault("/GetRecordSetting.cgi", "status=500");
        Mark();
        auto sheet = Open("K9P2", refused ? "1060" : "1057");
        auto &page = Show<DVRRecordPage>(*sheet, SetupPage::RecordSetting);
        // Older firmware and a refused read both leave the radio buttons and combos disabled.
        for (const char *name : {"ManualYes", "Cif", "Group"})
            EXPECT_FALSE(Child<QRadioButton>(page, name)->isEnabled()) << name;
        for (const char *name : {"ManualIps", "EventIps", "TimerIps", "Quality"})
            EXPECT_FALSE(Child<QComboBox>(page, name)->isEnabled()) << name;
        Apply(*sheet);
        // One entry in the refused case is the failed read; firmware 1057 sends nothing.
        EXPECT_EQ(Since().size(), refused ? 1u : 0u); // the read only
        m_sim.Faults().ClearAll();
    }
    Fault("/SetRecordSetting.cgi", "status=500");
    auto sheet = Open("K9P2");
    auto &page = Show<DVRRecordPage>(*sheet, SetupPage::RecordSetting);
    Click(page, "ManualNo");
    Mark();
    Apply(*sheet);
    ASSERT_EQ(Since().size(), 1u);
    // The write begins with the cookie and the manual change, the first item in the request.
    EXPECT_EQ(Since()[0].rfind("GET /SetRecordSetting.cgi?" + Cookie() + "&CHMANUALREC=1&MANUAL=0&", 0), 0u);
    // The device keeps the settings it had after refusing the write.
    EXPECT_EQ(Sim("dvr record"), kRecordReply);
    EXPECT_TRUE(m_Notifier.Shown().empty());
}

// ---- Online User ----

SysCfgONLINE OnlineFixture()
{
    // Slots are filled directly. Slot 2 stays default and is skipped as empty; slot 5 lies past
    // the five rows shown, leaving four rows.
    SysCfgONLINE online;
    const auto entry = [&](size_t i, const char *user, Ipv4Octets address, uint8_t level, uint8_t channel,
                           uint8_t resolution, uint8_t quality) {
        online.entries[i] = SysCfgOnlineEntry{user, address, level, channel, resolution, quality};
    };
    // Worked texts: level 30 shows SUPERVISOR, 0 GUEST, 20 HIGH USER, and 5 nothing. Quality 0
    // shows HIGH, 1 MIDDLE, 2 LOW, and 3 nothing.
    entry(0, "admin", {192, 168, 1, 20}, 30, 0, 0, 0);
    entry(1, "guest", {10, 0, 0, 7}, 0, 3, 1, 2);
    // entry 2 empty: skipped
    entry(3, "odd", {127, 0, 0, 1}, 5, 12, 3, 3);
    entry(4, "high", {1, 2, 3, 4}, 20, 1, 2, 1);
    entry(5, "sixth", {1, 1, 1, 1}, 10, 0, 0, 0); // past the five shown
    return online;
}

TEST(OnlineUserRowsTest, TextsByFamilyVideoModeAndChannelColumn)
{
    const SysCfgONLINE online = OnlineFixture();
    // Family A, video mode 0, with the channel column: six texts per row.
    const auto rows = OnlineUserRows(online, ModelFamily::A, 0, true);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (OnlineUserRow{"admin", "192.168.1.20", "SUPERVISOR", "640*456", "HIGH", "DVR"}));
    // Channel 0 shows "DVR"; other channels show two characters wide, so 3 is " 3" and 12 is "12".
    EXPECT_EQ(rows[1], (OnlineUserRow{"guest", "10.0.0.7", "GUEST", "320*228", "LOW", " 3"}));
    // Level 5, resolution 3 and quality 3 have no text and show empty.
    EXPECT_EQ(rows[2], (OnlineUserRow{"odd", "127.0.0.1", "", "", "", "12"}));
    EXPECT_EQ(rows[3], (OnlineUserRow{"high", "1.2.3.4", "HIGH USER", "160*114", "MIDDLE", " 1"}));
    struct Case {
        ModelFamily family;
        uint8_t videoMode;
        const char *texts[3];
    } cases[] = {
        {ModelFamily::B, 1, {"704*576", "352*288", "176*144"}}, {ModelFamily::D, 0, {"704*480", "352*240", "176*120"}},
        {ModelFamily::C, 1, {"640*480", "320*240", "160*120"}}, {ModelFamily::A, 1, {"640*552", "320*276", "160*138"}},
        {ModelFamily::None, 0, {"640*456", "320*228", "160*114"}},
    };
    for (const Case &c : cases) {
        // Without the channel column each row has five texts. Resolution codes 0, 1 and 2 (rows 0,
        // 1, 3) take the family's and mode's sizes; ModelFamily::None uses family A's mode-0
        // sizes.
        const auto r = OnlineUserRows(online, c.family, c.videoMode, false);
        ASSERT_EQ(r.size(), 4u);
        EXPECT_EQ(r[0].size(), 5u);
        EXPECT_EQ(r[0][3], c.texts[0]);
        EXPECT_EQ(r[1][3], c.texts[1]);
        EXPECT_EQ(r[3][3], c.texts[2]);
    }
}

// Copies the table's texts cell by cell, with an empty string for a cell that has no item.
std::vector<std::vector<std::string>> TableTexts(QTableWidget *list)
{
    std::vector<std::vector<std::string>> texts;
    for (int r = 0; r < list->rowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < list->columnCount(); ++c)
            row.push_back(list->item(r, c) ? list->item(r, c)->text().toStdString() : std::string());
        texts.push_back(row);
    }
    return texts;
}

TEST_F(DvrKeyPagesTest, OnlineUserPageListsTheSectionAndRefreshesFromTheDevice)
{
    // A video server with 576-line video: the section read with the sheet first.
    m_Sections.m_SysCfgONLINE = OnlineFixture().Pack();
    for (const char *user : {"viewer", "operator"})
        m_sim.GetDevice().Login().SetAccount({user, user, std::string(user) == "viewer" ? 0 : 20, -1});
    auto sheet = Open("K3T1", "1010", 0, 1);
    auto &page = Show<COnlineUserPage>(*sheet, SetupPage::OnlineUser);
    QTableWidget *list = Child<QTableWidget>(page, "OnlineUsers");
    EXPECT_EQ(list->columnCount(), 5);
    EXPECT_EQ(list->horizontalHeaderItem(4)->text(), QStringLiteral("Quality"));
    ASSERT_EQ(list->rowCount(), 4);
    EXPECT_EQ(TableTexts(list)[0],
              (std::vector<std::string>{"admin", "192.168.1.20", "SUPERVISOR", "704*576", "HIGH"}));

    // The device's open sessions, with the same resolution texts after a refresh.
    const std::string second = Login("viewer"), third = Login("operator");
    Mark();
    Refresh(*sheet, page);
    // The refresh reads the ONLINE section with Size=240 and the session cookie.
    EXPECT_EQ(Since(), std::vector<std::string>{Bytes("/GetSysCfg.cgi?Option=ONLINE&Size=240&" + Cookie())});
    EXPECT_EQ(TableTexts(list), (std::vector<std::vector<std::string>>{
                                    {"admin", "127.0.0.1", "SUPERVISOR", "704*576", "HIGH"},
                                    {"viewer", "127.0.0.1", "GUEST", "704*576", "HIGH"},
                                    {"operator", "127.0.0.1", "HIGH USER", "704*576", "HIGH"}}));
    // The row count follows the three sessions, and the section copy now holds the device's ONLINE
    // bytes exactly.
    EXPECT_EQ(page.m_wRowCount, 3);
    EXPECT_EQ(std::string(m_Sections.m_SysCfgONLINE.begin(), m_Sections.m_SysCfgONLINE.end()),
              m_sim.GetDevice().Sections().Get("ONLINE"));

    // A short reply: what came, the rest empty.
    const std::string one = m_sim.GetDevice().Sections().Get("ONLINE")->substr(0, 24);
    ASSERT_TRUE(m_sim.GetDevice().Sections().Set("ONLINE", one));
    Refresh(*sheet, page);
    EXPECT_EQ(list->rowCount(), 1);

    // A refused read: 4029, the rows stay, the copy is left cleared.
    Fault("/GetSysCfg.cgi", "status=500");
    Refresh(*sheet, page);
    // A refused read shows text 4029 once. The table keeps its one row while the section copy is
    // zeroed.
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{std::string(LoadText(4029))});
    EXPECT_EQ(list->rowCount(), 1);
    EXPECT_EQ(m_Sections.m_SysCfgONLINE, (std::array<uint8_t, kSysCfgONLINEBytes>{}));
    Mark();
    Apply(*sheet);
    // The page sends nothing of its own on APPLY; no logged request mentions ONLINE.
    for (const std::string &raw : Since())
        EXPECT_EQ(raw.find("ONLINE"), std::string::npos) << "the page sends nothing";
}

TEST_F(DvrKeyPagesTest, OnlineUserPageOfAMultiChannelDvrHasTheChannelColumn)
{
    m_Sections.m_SysCfgONLINE = OnlineFixture().Pack();
    // A multi-channel flag of 1 adds a sixth column, "CH", after Quality.
    auto sheet = Open("K9P2", "1060", 1, 0);
    auto &page = Show<COnlineUserPage>(*sheet, SetupPage::OnlineUser);
    QTableWidget *list = Child<QTableWidget>(page, "OnlineUsers");
    ASSERT_EQ(list->columnCount(), 6);
    EXPECT_EQ(list->horizontalHeaderItem(5)->text(), QStringLiteral("CH"));
    // The narrow and wide widths at least; wider where the level texts need it
    // (the text-fit walk holds them to their texts).
    EXPECT_GE(list->columnWidth(2), 60);
    // The guest row gains " 3" in the channel column.
    EXPECT_EQ(TableTexts(list)[1], (std::vector<std::string>{"guest", "10.0.0.7", "GUEST", "320*228", "LOW", " 3"}));
    auto single = Open("K9P2", "1060", 0, 0);
    auto &p2 = Show<COnlineUserPage>(*single, SetupPage::OnlineUser);
    EXPECT_EQ(Child<QTableWidget>(p2, "OnlineUsers")->columnCount(), 5);
    // Without the channel column the table keeps five columns, with Quality at least 80 wide.
    EXPECT_GE(Child<QTableWidget>(p2, "OnlineUsers")->columnWidth(4), 80);
}

// ---- Alarm refresh ----

TEST_F(DvrKeyPagesTest, AlarmRefreshClearsTheLiveAlarmThroughThePageContext)
{
    int calls = 0;
    // A counting function set before Open, so this sheet's context carries it.
    m_fnResetAlarm = [&calls] {
        ++calls;
        return true;
    };
    auto sheet = Open("K3T1");
    auto &page = Show<SetupSheetPage>(*sheet, SetupPage::Alarm);
    Mark();
    // The click runs the function once, sends no request and shows no message.
    Click(page, "AlarmRefresh");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Since().empty());
    EXPECT_TRUE(m_Notifier.Shown().empty());
    // Without a live view the button does nothing.
    m_fnResetAlarm = nullptr;
    auto other = Open("K3T1");
    // A sheet opened with no reset function: the click does not reach the first sheet's function,
    // so the count stays 1.
    Click(Show<SetupSheetPage>(*other, SetupPage::Alarm), "AlarmRefresh");
    EXPECT_EQ(calls, 1);
}

// ---- Screenshots ----

TEST_F(DvrKeyPagesTest, ScreenshotsOfThePages)
{
    // ONLINE is filled so the Online User page has rows in its picture.
    m_Sections.m_SysCfgONLINE = OnlineFixture().Pack();
    const std::tuple<SetupPage, uint8_t, const char *> shots[] = {
        {SetupPage::Date, 0, "setup_page_date.png"},
        {SetupPage::RecordSetting, 0, "setup_page_record_setting.png"},
        {SetupPage::OnlineUser, 1, "setup_page_online_user.png"},
    };
    // The second tuple value is the multi-channel flag, so only the Online User screenshot shows
    // the CH column.
    for (const auto &[id, multiChannel, name] : shots) {
        // Each page is shown on a fresh K9P2 sheet and waits for its read before the screenshot,
        // so the picture holds the device's values.
        auto sheet = Open("K9P2", "1060", multiChannel);
        Show<SetupSheetPage>(*sheet, id);
        EXPECT_TRUE(SaveArtifactScreenshot(*sheet, name));
    }
}

} // namespace
