// The device's event log: the count reply, the page replies, the fetch page by
// page against the simulator (sizes, the stop rules, a stop in the middle of a
// page, a page that breaks its form), clearing, the rows and event texts of
// the two log windows, and the simulator's held page.
#include "setup_core/server_log.h"

#include "net/sim_fixture.h"
#include "setup_core/sheet_progress.h"
#include "sim_server_log.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;

namespace {

std::vector<uint8_t> Bytes(const std::string &text)
{
    return {text.begin(), text.end()};
}

ServerLogRecord Record(uint32_t eventId, uint8_t number = 0, const char *name = "", uint8_t result = 0)
{
    ServerLogRecord r;
    r.eventId = eventId;
    r.date = {26, 3, 9};
    r.hour = 7;
    r.minute = 5;
    r.second = 4;
    r.number = number;
    r.result = result;
    for (size_t i = 0; name[i] && i < r.text.size(); ++i)
        r.text[i] = name[i];
    return r;
}

TEST(ServerLogReply, CountTable)
{
    struct Case {
        std::string reply;
        std::optional<uint32_t> count;
    };
    const Case cases[] = {
        {"COUNT=0;", 0u},
        {"COUNT=100;", 100u},
        {"X=1;COUNT=17;Y=2;", 17u},
        {"COUNT=4294967295;", 4294967295u},
        {"COUNT=4294967296;", std::nullopt}, // does not fit
        {"COUNT=12", std::nullopt},          // no ";"
        {"COUNT=;", std::nullopt},
        {"COUNT=1a;", std::nullopt},
        {"COUNT= 5;", std::nullopt},
        {"NUMBER=5;", std::nullopt},
        {"", std::nullopt},
        {std::string("COUNT=5\0;", 9), std::nullopt},  // the text ends at its NUL
        {std::string(250, ' ') + "COUNT=5;", std::nullopt}, // past the 256 bytes read
        {std::string(240, ' ') + "COUNT=5;", 5u},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseServerLogCount(Bytes(c.reply)), c.count) << c.reply;
}

TEST(ServerLogReply, PageKeepsWholeRecordsWithinTheRoom)
{
    std::vector<uint8_t> body(3 * kServerLogRecordSize);
    for (uint32_t i = 0; i < 3; ++i)
        Record(1u << i).Pack(body.data() + i * kServerLogRecordSize);
    const ServerLogPage whole = ParseServerLogPage(body, 10);
    EXPECT_TRUE(whole.wellFormed);
    ASSERT_EQ(whole.records.size(), 3u);
    EXPECT_EQ(whole.records[2], Record(4));

    const ServerLogPage capped = ParseServerLogPage(body, 2);
    EXPECT_EQ(capped.records.size(), 2u);
    EXPECT_EQ(capped.recordsInReply, 3u);

    body.resize(body.size() - 1);
    const ServerLogPage cut = ParseServerLogPage(body, 10);
    EXPECT_FALSE(cut.wellFormed);
    EXPECT_EQ(cut.records.size(), 2u);
}

TEST(ServerLogText, EveryKindOfBothWindows)
{
    struct Case {
        ServerLogStyle style;
        ServerLogRecord record;
        const char *text;
    };
    using S = ServerLogStyle;
    const Case cases[] = {
        {S::Dvr, Record(0x1), "POWER ON"},
        {S::Dvr, Record(0x2), "VIDEO LOSS"},
        {S::Dvr, Record(0x4), "HDD FULL"},
        {S::Dvr, Record(0x8), "EMAIL FAILED"},
        {S::Dvr, Record(0x10), "FTP FAILED"},
        {S::Dvr, Record(0x20), "KEY LOCK"},
        {S::Dvr, Record(0x40), "KEY UNLOCK"},
        {S::Dvr, Record(0x80), "RESET DEFAULT"},
        {S::Dvr, Record(0x100, 0, "admin"), "REMOTE LOGIN ( admin )"},
        {S::Dvr, Record(0x100, 0, "<b>sixteen_chars_"), "REMOTE LOGIN ( <b>sixteen_chars )"},
        {S::Dvr, Record(0x200), "HDD ERROR"},
        {S::Dvr, Record(0x400), "HDD DMA ERROR"},
        {S::Dvr, Record(0x800), "USB_ERROR"},
        {S::Dvr, Record(0x4000, 0, "", 0), "DDNS UPDATE FAIL"},
        {S::Dvr, Record(0x4000, 0, "", 1), "DDNS UPDATE SUCCESS"},
        {S::Dvr, Record(0x8000), "PPPOE SUCCESS"},
        {S::Dvr, Record(0x10000), "DHCP SUCCESS"},
        {S::Dvr, Record(0x3), "NO EVENT"},
        {S::Dvr, Record(0x1000), "NO EVENT"},
        {S::Clear, Record(0x1), "POWER ON"},
        {S::Clear, Record(0x2), "RESET DEFAULT"},
        {S::Clear, Record(0x4, 0x06), "ALARM (2)"},
        {S::Clear, Record(0x4, 0x80), "ALARM (8)"},
        {S::Clear, Record(0x4, 0), "ALARM"},
        {S::Clear, Record(0x10, 0, "guest"), "REMOTE LOGIN ( guest )"},
        {S::Clear, Record(0x20, 0, "guest"), "REMOTE LOGOUT ( guest )"},
        {S::Clear, Record(0x100), "EMAIL SUCCESS"},
        {S::Clear, Record(0x200), "FTP SUCCESS"},
        {S::Clear, Record(0x1000), "PPPOE SUCCESS"},
        {S::Clear, Record(0x10000), "EMAIL FAILED"},
        {S::Clear, Record(0x20000), "FTP FAILED"},
        {S::Clear, Record(0x40000), "SNTP FAILED"},
        {S::Clear, Record(0x100000), "PPPOE FAILED"},
        {S::Clear, Record(0x8), "NO EVENT"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ServerLogEventText(c.style, c.record), c.text) << std::hex << c.record.eventId;
}

TEST(ServerLogRows, FiltersNumberingTimeAndChannel)
{
    const std::vector<ServerLogRecord> records = {
        Record(0x1), Record(0x10, 0, "a"), Record(0xFFFF), Record(0x5), Record(0x100), Record(0x2, 3),
    };
    // The other families: power-on rows have no time; 0xFFFF is never listed;
    // two bits read "NO EVENT" and are listed while either is in the mask;
    // the hidden MAIL SUCCESS box keeps its event.
    auto rows = ServerLogRows(ServerLogStyle::Clear, records, kServerLogClearMask);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (ServerLogRow{" 1", "POWER ON", "", ""}));
    EXPECT_EQ(rows[1], (ServerLogRow{" 2", "REMOTE LOGIN ( a )", "26-03-09 07:05:04", ""}));
    EXPECT_EQ(rows[2].event, "NO EVENT");
    EXPECT_EQ(rows[3].event, "EMAIL SUCCESS");
    // POWER ON unchecked: the rest numbered from 1; 0x5 still listed by its 0x4 bit.
    rows = ServerLogRows(ServerLogStyle::Clear, records, kServerLogClearMask & ~0x1u);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].no, " 1");
    EXPECT_EQ(rows[0].event, "REMOTE LOGIN ( a )");
    EXPECT_EQ(rows[1].event, "NO EVENT");
    rows = ServerLogRows(ServerLogStyle::Clear, records, kServerLogClearMask & ~0x5u);
    EXPECT_EQ(rows.size(), 3u);

    // The DVR family: time always, CH "NO" or the channel.
    rows = ServerLogRows(ServerLogStyle::Dvr, records, kServerLogDvrMask);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (ServerLogRow{" 1", "POWER ON", "26-03-09 07:05:04", "NO"}));
    EXPECT_EQ(rows[4], (ServerLogRow{" 5", "VIDEO LOSS", "26-03-09 07:05:04", "3"}));
    // 0x800 has no box and stays in the initial mask; bits 12-13 are not in it.
    EXPECT_TRUE(kServerLogDvrMask & 0x800u);
    EXPECT_FALSE(kServerLogDvrMask & 0x3000u);
    EXPECT_TRUE(kServerLogClearMask & 0x40000u);
}

// The fetch against the simulator, with the progress commands it sent.
class ServerLogFetch : public SimFixture {
protected:
    devicesim::SimOptions Options() const override
    {
        devicesim::SimOptions o;
        o.control = false;
        return o;
    }
    void Log(const std::string &words) { ASSERT_EQ(m_sim.GetDevice().ServerLog().Control("log " + words), "OK"); }
    ServerLogFetchResult Fetch(int32_t maxLogList, std::stop_token stop = {})
    {
        ChannelCommandExchange exchange;
        return FetchServerLog(exchange, maxLogList, m_buffer, stop,
                              [this](int32_t command, int32_t value) {
                                  std::lock_guard lock(m_progressMutex);
                                  m_progress.emplace_back(command, value);
                              });
    }
    std::vector<std::string> Targets()
    {
        std::vector<std::string> t;
        for (const auto &e : m_sim.Log().Entries())
            t.push_back(e.target);
        return t;
    }
    std::vector<std::pair<int32_t, int32_t>> Progress()
    {
        std::lock_guard lock(m_progressMutex);
        return m_progress;
    }

    ServerLogBuffer m_buffer;
    std::mutex m_progressMutex;
    std::vector<std::pair<int32_t, int32_t>> m_progress;
};

TEST_F(ServerLogFetch, SizesAndTheStopRules)
{
    struct Case {
        size_t records;
        int32_t max;
        ServerLogFetchResult result;
        std::vector<std::string> states; // after COUNT
        std::vector<std::pair<int32_t, int32_t>> progress;
    };
    const std::vector<Case> cases = {
        {0, 300, {kServerLogEmpty, 0}, {}, {}},
        {1, 300, {kServerLogFetched, 1}, {"LAST"}, {{1, 0}, {2, 1}, {4, 0}}},
        {29, 300, {kServerLogFetched, 29}, {"LAST"}, {{1, 0}, {2, 29}, {4, 0}}},
        // Exactly one page: the count is reached after it.
        {32, 300, {kServerLogFetched, 32}, {"LAST"}, {{1, 0}, {2, 32}, {3, 32}, {4, 0}}},
        {33, 300, {kServerLogFetched, 33}, {"LAST", "PRE"}, {{1, 0}, {2, 33}, {3, 32}, {4, 0}}},
        // Two full pages: the third request finds nothing.
        {64, 300, {kServerLogFetched, 64}, {"LAST", "PRE"}, {{1, 0}, {2, 64}, {3, 32}, {3, 64}, {4, 0}}},
        {100, 300, {kServerLogFetched, 100}, {"LAST", "PRE", "PRE", "PRE"},
         {{1, 0}, {2, 100}, {3, 32}, {3, 64}, {3, 96}, {4, 0}}},
        // MAX LOG LIST caps the range; pages go on until it is reached.
        {500, 300, {kServerLogFetched, 300}, {"LAST", "PRE", "PRE", "PRE", "PRE", "PRE", "PRE", "PRE", "PRE", "PRE"},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.records);
        Log("records=" + std::to_string(c.records));
        m_sim.Log().Clear();
        m_buffer.Clear();
        m_progress.clear();
        g_szSessionID.Set("S7");
        EXPECT_EQ(Fetch(c.max), c.result);
        std::vector<std::string> expected = {"/Getlog.cgi?Cookie=S7&STATE=COUNT"};
        for (const std::string &s : c.states)
            expected.push_back("/Getlog.cgi?Cookie=S7&STATE=" + s);
        EXPECT_EQ(Targets(), expected);
        if (!c.progress.empty()) {
            EXPECT_EQ(Progress(), c.progress);
        }
        // The records in the device's order.
        const std::vector<ServerLogRecord> got = m_buffer.Records();
        ASSERT_GE(got.size(), c.result.count);
        for (size_t i = 0; i < c.result.count; ++i)
            ASSERT_EQ(got[i], devicesim::ServerLogState::MakeRecord(i, std::vector<uint32_t>{1, 2, 4, 0x10, 0x20}[i % 5]));
    }
    // The capped case: range 300, the last position 320, count 300.
    const auto progress = Progress();
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress[1], std::make_pair(2, 300));
    EXPECT_EQ(progress[progress.size() - 2], std::make_pair(3, 320));
}

TEST_F(ServerLogFetch, AFailedCountOrAMalformedPageEndsWithTheFailureAndKeepsWhatWasRead)
{
    Log("records=100 bad=2");
    EXPECT_EQ(Fetch(300), (ServerLogFetchResult{kServerLogFailed, 63}));
    EXPECT_EQ(m_buffer.Size(), 63u); // 32, then the 31 whole records of the cut page
    EXPECT_EQ(Targets().size(), 3u); // nothing read past the broken page
    EXPECT_EQ(Progress().back(), std::make_pair(4, 0));

    m_buffer.Clear();
    m_progress.clear();
    Fault("/Getlog.cgi", "status=404");
    EXPECT_EQ(Fetch(300).result, kServerLogFailed);
    EXPECT_TRUE(Progress().empty());
}

TEST_F(ServerLogFetch, ClearEmptiesTheDevicesLog)
{
    Log("records=40");
    g_szSessionID.Set("S7");
    ChannelCommandExchange exchange;
    EXPECT_EQ(ClearServerLog(exchange), 1);
    EXPECT_EQ(Targets().back(), "/ClearLog.cgi?Cookie=S7");
    EXPECT_EQ(Fetch(300).result, kServerLogEmpty);
    Fault("/ClearLog.cgi", "status=500");
    EXPECT_EQ(ClearServerLog(exchange), 0);
}

// A stop while the device holds a page back: the fetch ends at once, keeps the
// pages that came before, clears the bar and reports nothing. (Also run under
// ThreadSanitizer.)
TEST_F(ServerLogFetch, AStopInTheMiddleOfAPageKeepsWhatCameAndFreesTheBar)
{
    Log("records=100 stall=3");
    ServerLogFetchResult result{-1, 0};
    std::jthread fetch([&](std::stop_token stop) { result = Fetch(300, stop); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kUntestedWaitMs);
    while (m_sim.GetDevice().ServerLog().Control("log").find(" 3 ") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    fetch.request_stop();
    fetch.join();
    m_sim.GetDevice().ServerLog().Control("log release");
    EXPECT_EQ(result.result, kServerLogStopped);
    EXPECT_EQ(m_buffer.Size(), 64u);
    const auto progress = Progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(4, 0));
}

} // namespace

// The simulator: a page held back when the next log line comes answers at
// once with nothing and leaves the new log's cursor alone, so that a request
// of a fetch that was stopped on it never takes a page of the next log.
TEST(ServerLogSimulator, APageHeldAcrossANewLogAnswersNothing)
{
    devicesim::ServerLogState log;
    ASSERT_EQ(log.Control("log records=100 stall=1"), "OK");
    devicesim::HttpRequest last, pre;
    last.params = {{"STATE", "LAST"}};
    pre.params = {{"STATE", "PRE"}};
    devicesim::HttpReply held{0, "x", ""};
    std::jthread page([&] { held = log.GetLog(last); });
    // "<records> <page requests> <count requests> <clears>": the page is held.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kUntestedWaitMs);
    while (log.Control("log") != "100 1 0 0" && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(log.Control("log records=40"), "OK");
    page.join();
    EXPECT_EQ(held.status, 200);
    EXPECT_EQ(held.body, "");
    // The new log from its first record on.
    const devicesim::HttpReply next = log.GetLog(pre);
    ASSERT_EQ(next.body.size(), 32 * kServerLogRecordSize);
    EXPECT_EQ(ServerLogRecord::Unpack(reinterpret_cast<const uint8_t *>(next.body.data())),
              devicesim::ServerLogState::MakeRecord(0, 0x1));
}
