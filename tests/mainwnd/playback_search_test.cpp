/*
 * Checks the playback search from the device's disk reply to the request the device receives. The
 * first three tests call the free functions directly: the disk bitmap and its trailing flag become
 * list texts, list texts become query values, and a PlaybackSearchChoice becomes a
 * /SearchPlayBack.cgi query. The fixture tests run the dialog through RunPlaybackSearch, with a
 * script acting in place of the user. They run it against a simulator that SetUp configures to
 * report disks 0, 1 and 5 for a model with four playback channels. Each script picks entries with
 * Choose, sets the pickers and presses a button, and the test then reads the simulator's request
 * log.
 */
#include "mainwnd/core/playback_search.h"
#include "mainwnd/playback_search_dlg.h"

#include "net/cgi_channel.h"
#include "net/sim_fixture.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/scripted_modal_runner.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vexlo;
using Dlg = CPlaybackSearchDlg;

namespace {

// ---- The disk reply, the lists and the request without a window ----

TEST(PlaybackRules, DiskReplyIsReadWithinItsBytes)
{
    // Bytes 0 to 31 are the disk bitmap, one bit per disk with the low bit first, and byte 32 is
    // the flag. Each case below cuts the same 40 bytes to a shorter length, so only bytes within
    // that length may be read.
    std::vector<uint8_t> body(40, 0);
    body[0] = 0x23;  // disks 0, 1, 5
    // Bit 7 of byte 31 is disk 31 * 8 + 7 = 255, the last disk the map can hold.
    body[31] = 0x80; // disk 255
    body[32] = 0x7E; // the flag
    body[33] = 0xFF; // past the reply: not read
    const struct {
        size_t length;
        std::vector<std::string> disks;
        uint8_t flag;
    } cases[] = {
        {40, {"MASTER1", "SLAVE1", "EXT-02", "EXT-252", "ALL"}, 0x7E},
        {33, {"MASTER1", "SLAVE1", "EXT-02", "EXT-252", "ALL"}, 0x7E},
        {32, {"MASTER1", "SLAVE1", "EXT-02", "EXT-252", "ALL"}, 0},
        {1, {"MASTER1", "SLAVE1", "EXT-02", "ALL"}, 0},
        {0, {"ALL"}, 0},
    };
    // With 33 bytes the flag is still inside the reply; at 32 it is cut off and reads as 0. One
    // byte keeps disks 0, 1 and 5 but drops disk 255, and an empty reply leaves only ALL, which
    // closes every unsorted list here.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        const DvrHddReply reply = ParseDvrHddReply(std::span<const uint8_t>(body.data(), c.length));
        EXPECT_EQ(DiskListItems(reply), c.disks);
        EXPECT_EQ(reply.byDiskFlag, c.flag);
    }
    // Every bit set gives 256 disks plus ALL, 257 items. Disks 0 to 3 are MASTER1, SLAVE1, MASTER2
    // and SLAVE2, and from disk 4 the names run EXT-01 upward, so disk 255 is EXT-252.
    DvrHddReply all;
    all.byDiskMap.fill(0xFF);
    EXPECT_EQ(DiskListItems(all).size(), 257u);
    EXPECT_EQ(DiskName(4), "EXT-01");
    EXPECT_EQ(DiskName(3), "SLAVE2");
}

TEST(PlaybackRules, ListTextsBecomeQueryValues)
{
    const struct {
        const char *text;
        const char *value;
    } disks[] = {
        {"MASTER1", "0"}, {"SLAVE1", "1"}, {"MASTER2", "2"}, {"SLAVE2", "3"}, {"EXT-01", "4"},
        {"EXT-02", "5"},  {"EXT-252", "255"}, {"EXT-255", "258"}, {"ALL", "ALL"},
        // Anything the list does not spell this way gives no disk.
        {"EXT-256", ""}, {"EXT-00", ""}, {"EXT-2", ""}, {"EXT-002", ""}, {"ext-02", ""}, {"EXT-1a", ""},
        {"master1", ""}, {"", ""}, {"EXT-", ""},
    };
    // The value is the disk number the text names, and EXT-nn maps back to nn + 3. EXT-255
    // therefore gives 258, even though the bitmap ends at 255.
    for (const auto &c : disks) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DiskValueOfText(c.text), c.value);
    }
    // Only these three model IDs have playback channels, matched with case; any other ID, an empty
    // one included, gives 0.
    for (const auto &[product, count] : std::vector<std::pair<const char *, int>>{
             {"K9P6", 4}, {"K9P4", 8}, {"K9P2", 16}, {"K3T1", 0}, {"K5L1", 0}, {"K7Z3", 0}, {"k9p2", 0}, {"", 0}}) {
        SCOPED_TRACE(product);
        EXPECT_EQ(PlaybackChannelCount(product), count);
    }
    std::vector<std::string> list;
    // SortedInsertPosition orders without regard to case and places a text after any entry equal
    // to it ignoring case. So ALL stays ahead of the later all, and EXT-02 goes before ext-09.
    for (const char *item : {"SLAVE1", "ALL", "ext-09", "EXT-02", "MASTER1", "all"})
        list.insert(list.begin() + static_cast<long>(SortedInsertPosition(list, item)), item);
    EXPECT_EQ(list, (std::vector<std::string>{"ALL", "all", "EXT-02", "ext-09", "MASTER1", "SLAVE1"}));
}

TEST(PlaybackRules, RequestCarriesItsPairsInOrder)
{
    // The fields are search type, disk text, channel index, event type, then year to second. The
    // year goes out as year minus 2000 (2007 gives 7, 1999 gives -1), MOTION becomes eventType=1,
    // and the disk text passes through DiskValueOfText.
    PlaybackSearchChoice event{"EVENT SEARCH", "MASTER1", 2, "MOTION", 2007, 5, 28, 13, 45, 7};
    EXPECT_STREQ(BuildSearchPlaybackRequest("", PlaybackSearchValuesOf(event)).GetRequestBuffer(),
                 "/SearchPlayBack.cgi?searchType=event&channelNum=2&eventType=1&year=7&month=5&day=28&hour=13&min=45"
                 "&sec=7&hddNum=0");
    // A time search drops channelNum and eventType, and a non-empty session ID is placed first as
    // Cookie.
    PlaybackSearchChoice time{"TIME SEARCH", "ALL", 0, "ALARM", 1999, 12, 31, 0, 0, 0};
    EXPECT_STREQ(BuildSearchPlaybackRequest("S1", PlaybackSearchValuesOf(time)).GetRequestBuffer(),
                 "/SearchPlayBack.cgi?Cookie=S1&searchType=time&year=-1&month=12&day=31&hour=0&min=0&sec=0&hddNum=ALL");
    // No selection anywhere: a time search without a disk.
    EXPECT_STREQ(BuildSearchPlaybackRequest("", PlaybackSearchValuesOf({})).GetRequestBuffer(),
                 "/SearchPlayBack.cgi?searchType=time&year=0&month=1&day=1&hour=0&min=0&sec=0&hddNum=");
    // A channel index of -1 is sent as it is, and an empty event type gives eventType=1, as MOTION
    // does.
    PlaybackSearchChoice none{"EVENT SEARCH", "", -1, "", 2010, 1, 2, 3, 4, 5};
    EXPECT_STREQ(BuildSearchPlaybackRequest("", PlaybackSearchValuesOf(none)).GetRequestBuffer(),
                 "/SearchPlayBack.cgi?searchType=event&channelNum=-1&eventType=1&year=10&month=1&day=2&hour=3&min=4"
                 "&sec=5&hddNum=");
}

// ---- The dialog against the simulator ----

class PlaybackSearch : public test::SimFixture {
protected:
    // Each test starts with session S1 and a model with four playback channels, and the simulator
    // answers /GetDvrHDD.cgi with disks 0, 1 and 5.
    void SetUp() override
    {
        SimFixture::SetUp();
        g_szSessionID.Set("S1");
        m_app->m_strProductID = "K9P6";
        ASSERT_EQ(m_sim.Control("picture disks 0,1,5"), "OK");
    }

    // Returns RunPlaybackSearch's result: 1 when a search closed the dialog, 0 when it ended by
    // CANCEL or while still open.
    int Run(const std::function<void(Dlg &)> &script)
    {
        test::ScriptedModalRunner runner([&](QDialog &d) { script(static_cast<Dlg &>(d)); });
        return RunPlaybackSearch(nullptr, runner);
    }

    static std::vector<std::string> Items(const QComboBox *combo)
    {
        std::vector<std::string> items;
        for (int i = 0; i < combo->count(); ++i)
            items.push_back(combo->itemText(i).toStdString());
        return items;
    }
    // What each list shows selected ("" for none), in the dialog's order.
    static std::string Selected(const Dlg &d)
    {
        // Joins the four lists with |, so a dialog with nothing selected anywhere reads |||.
        std::string s;
        for (int id : {Dlg::IDC_SEARCH_TYPE, Dlg::IDC_HDD, Dlg::IDC_CHANNEL, Dlg::IDC_EVENT_TYPE}) {
            const QComboBox *combo = d.Combo(id);
            if (id != Dlg::IDC_SEARCH_TYPE)
                s += "|";
            if (combo->currentIndex() >= 0)
                s += combo->currentText().toStdString();
        }
        return s;
    }
    // The user picks `text` in a list.
    static void Choose(QComboBox *combo, const char *text)
    {
        const int index = combo->findText(QString::fromUtf8(text));
        ASSERT_GE(index, 0) << text;
        // setCurrentIndex does not emit activated, which Qt sends only for user choices. Emitting
        // it here reaches any handler connected to it, as a real pick would.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    static void SetWhen(Dlg &d, QDate date, QTime time)
    {
        d.DatePicker()->setDate(date);
        d.TimePicker()->setTime(time);
    }

    std::string LastTarget()
    {
        // The target of the newest request the simulator logged, or an empty string when it logged
        // none.
        const auto entries = m_sim.Log().Entries();
        return entries.empty() ? std::string() : entries.back().target;
    }

    test::RecordingNotifier m_notifier;
};

TEST_F(PlaybackSearch, OpensWithTheDevicesDisksAndTheModelsChannels)
{
    const QDateTime before = QDateTime::currentDateTime();
    Run([&](Dlg &d) {
        // The disk query is sent while the dialog opens, before the script runs.
        EXPECT_EQ(LastTarget(), "/GetDvrHDD.cgi?Cookie=S1");
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Playback Search"));
        EXPECT_EQ(Items(d.Combo(Dlg::IDC_SEARCH_TYPE)), (std::vector<std::string>{"EVENT SEARCH", "TIME SEARCH"}));
        // The shown disk list is sorted, so ALL comes first, although the parsed list ends with
        // it. Disks 0, 1 and 5 appear as MASTER1, SLAVE1 and EXT-02.
        EXPECT_EQ(Items(d.Combo(Dlg::IDC_HDD)), (std::vector<std::string>{"ALL", "EXT-02", "MASTER1", "SLAVE1"}));
        EXPECT_EQ(Items(d.Combo(Dlg::IDC_CHANNEL)), (std::vector<std::string>{"1", "2", "3", "4"}));
        EXPECT_EQ(Items(d.Combo(Dlg::IDC_EVENT_TYPE)), (std::vector<std::string>{"ALARM", "MOTION"}));
        EXPECT_EQ(Selected(d), "EVENT SEARCH|ALL|1|ALARM");
        // Disks 0, 1 and 5 set bits 0, 1 and 5, which gives 0x23 in the first map byte.
        EXPECT_EQ(d.m_byDiskMap[0], 0x23);
        // The pickers start now: at a second between the opening and this check,
        // however long the opening took.
        const QDateTime shown(d.DatePicker()->date(), d.TimePicker()->time());
        const QDateTime after = QDateTime::currentDateTime();
        // The pickers hold whole seconds, so `before` is cut back to its second. For example, if
        // the dialog opens at 10:00:00.700 the pickers show 10:00:00, which is not earlier than
        // 10:00:00.000.
        EXPECT_GE(shown, before.addMSecs(-before.time().msec())) << shown.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_LE(shown, after) << shown.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(d.size(), QSize(448, 276));
        EXPECT_EQ(d.OkButton()->geometry(), QRect(296, 30, 100, 28));
    });
}

TEST_F(PlaybackSearch, OkSendsTheChosenSearch)
{
    enum class End { Closed, Open };
    const struct {
        const char *name;
        const char *type, *disk, *channel, *event;
        const char *fault; // on /SearchPlayBack.cgi
        const char *target;
        End end;
    } cases[] = {
        {"event search", "EVENT SEARCH", "EXT-02", "4", "MOTION", nullptr,
         "/SearchPlayBack.cgi?Cookie=S1&searchType=event&channelNum=3&eventType=1&year=7&month=5&day=28&hour=13"
         "&min=45&sec=7&hddNum=5",
         End::Closed},
        {"alarm on every disk", "EVENT SEARCH", "ALL", "1", "ALARM", nullptr,
         "/SearchPlayBack.cgi?Cookie=S1&searchType=event&channelNum=0&eventType=0&year=7&month=5&day=28&hour=13"
         "&min=45&sec=7&hddNum=ALL",
         End::Closed},
        {"time search stays open", "TIME SEARCH", "MASTER1", "2", "MOTION", nullptr,
         "/SearchPlayBack.cgi?Cookie=S1&searchType=time&year=7&month=5&day=28&hour=13&min=45&sec=7&hddNum=0",
         End::Open},
        {"refused event search stays open", "EVENT SEARCH", "SLAVE1", "2", "ALARM", "status=500",
         "/SearchPlayBack.cgi?Cookie=S1&searchType=event&channelNum=1&eventType=0&year=7&month=5&day=28&hour=13"
         "&min=45&sec=7&hddNum=1",
         End::Open},
    };
    // Faults are cleared each round, so a refusal set for one case cannot reach the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_sim.Faults().ClearAll();
        if (c.fault)
            Fault("/SearchPlayBack.cgi", c.fault);
        bool open = false, channelEnabled = false, eventEnabled = false;
        const int result = Run([&](Dlg &d) {
            Choose(d.Combo(Dlg::IDC_SEARCH_TYPE), c.type);
            Choose(d.Combo(Dlg::IDC_HDD), c.disk);
            Choose(d.Combo(Dlg::IDC_CHANNEL), c.channel);
            Choose(d.Combo(Dlg::IDC_EVENT_TYPE), c.event);
            channelEnabled = d.Combo(Dlg::IDC_CHANNEL)->isEnabled();
            eventEnabled = d.Combo(Dlg::IDC_EVENT_TYPE)->isEnabled();
            SetWhen(d, QDate(2007, 5, 28), QTime(13, 45, 7));
            d.OkButton()->click();
            // Read inside the script after the click, so it shows whether OK closed the dialog.
            open = d.isVisible();
        });
        // The channel text 4 is sent as channelNum=3, its index in the list, and ALARM gives
        // eventType=0.
        EXPECT_EQ(LastTarget(), c.target);
        const bool timeSearch = std::string(c.type) == "TIME SEARCH";
        // Choosing TIME SEARCH disables the channel and event lists; an event search leaves them
        // enabled.
        EXPECT_EQ(channelEnabled, !timeSearch);
        EXPECT_EQ(eventEnabled, !timeSearch);
        // Only an accepted event search closes the dialog with 1. A time search, or an event
        // search the device refused with status 500, leaves the dialog open and gives 0, and
        // neither shows a message.
        EXPECT_EQ(open, c.end == End::Open);
        EXPECT_EQ(result, c.end == End::Closed ? 1 : 0);
        EXPECT_TRUE(m_notifier.Shown().empty());
    }
}

TEST_F(PlaybackSearch, TypedTextAndMissingSelectionsGiveNoValue)
{
    const int result = Run([&](Dlg &d) {
        Choose(d.Combo(Dlg::IDC_HDD), "MASTER1");
        // Typing X after picking MASTER1 leaves edited text that no list entry matches, and 9 is
        // not among the four channels. OK then sends no disk and channelNum=-1.
        QTest::keyClicks(d.Combo(Dlg::IDC_HDD)->lineEdit(), QStringLiteral("X"));
        d.Combo(Dlg::IDC_CHANNEL)->lineEdit()->setText(QStringLiteral("9"));
        SetWhen(d, QDate(2008, 1, 2), QTime(3, 4, 5));
        d.OkButton()->click();
    });
    EXPECT_EQ(result, 1) << "the device accepted the event search";
    EXPECT_EQ(LastTarget(), "/SearchPlayBack.cgi?Cookie=S1&searchType=event&channelNum=-1&eventType=0&year=8&month=1"
                            "&day=2&hour=3&min=4&sec=5&hddNum=");
}

TEST_F(PlaybackSearch, WithoutDisksOrChannelsNothingIsSelected)
{
    const struct {
        const char *name;
        const char *product;
        const char *fault; // on /GetDvrHDD.cgi
        std::vector<std::string> disks;
        size_t channels;
    } cases[] = {
        {"disks not read", "K9P2", "status=500", {}, 0},
        {"reply larger than its buffer", "K9P2", "bodysize=2000", {}, 0},
        {"no DVR model", "K3T1", nullptr, {"ALL", "EXT-02", "MASTER1", "SLAVE1"}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_sim.Faults().ClearAll();
        if (c.fault)
            Fault("/GetDvrHDD.cgi", c.fault);
        m_app->m_strProductID = c.product;
        Run([&](Dlg &d) {
            EXPECT_EQ(Items(d.Combo(Dlg::IDC_HDD)), c.disks);
            // A failed or oversized disk reply leaves both the disk list and the channel list
            // empty, even for a model with 16 channels. A readable reply on a model with no
            // channels still fills the disks.
            EXPECT_EQ(d.Combo(Dlg::IDC_CHANNEL)->count(), static_cast<int>(c.channels));
            // Nothing is selected, not even the search type, until the script chooses one.
            EXPECT_EQ(Selected(d), "|||");
            // OK still reads every control: an event search with no channel and no disk.
            Choose(d.Combo(Dlg::IDC_SEARCH_TYPE), "EVENT SEARCH");
            SetWhen(d, QDate(2007, 5, 28), QTime(13, 45, 7));
            d.OkButton()->click();
        });
        // With no channel and no disk selected, channelNum is -1 and hddNum is empty, while
        // eventType is 1, as it is when no event type is chosen.
        EXPECT_EQ(LastTarget(), "/SearchPlayBack.cgi?Cookie=S1&searchType=event&channelNum=-1&eventType=1&year=7"
                                "&month=5&day=28&hour=13&min=45&sec=7&hddNum=");
        EXPECT_TRUE(m_notifier.Shown().empty());
    }
}

TEST_F(PlaybackSearch, CancelSendsNothing)
{
    size_t before = 0;
    const int result = Run([&](Dlg &d) {
        // Counted inside the script, after the disk query the opening sends, so only requests
        // caused by CANCEL could change the count.
        before = RequestCount();
        d.CancelButton()->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(RequestCount(), before);
    // The simulator's own count of playback searches stays at zero.
    EXPECT_EQ(m_sim.Control("picture searches"), "0 ");
}

} // namespace
