// The recorded-event list's download against the simulator: 0, 1, a full
// page, several pages, a max below what the device holds, a reply claiming
// more records than it holds, a type filter, a failure and a stop.
#include "backup/core/search_list_run.h"
#include "net/sim_fixture.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vexlo::test {
namespace {

class SearchListRunTest : public SimFixture {
protected:
    SearchListRun Search(size_t max, std::optional<SearchListType> type = SearchListType::All,
                         std::stop_token stop = {})
    {
        m_sheet.clear();
        return RunSearchList(m_commands, 5, type, max, stop, [this](int32_t c, int32_t) { m_sheet.push_back(c); });
    }
    std::vector<std::string> Targets()
    {
        std::vector<std::string> t;
        for (const auto &e : m_sim.Log().Entries())
            t.push_back(e.target);
        return t;
    }

    ChannelCommandExchange m_commands;
    std::vector<int> m_sheet;
};

// Last-page pauses of 250 ms (the command waits are the system's own).
constexpr double kShortPauses = 0.5;

TEST_F(SearchListRunTest, PagesAgainstTheDevice)
{
    ScopedTimeScale scale(kShortPauses);
    struct Case {
        int events;
        size_t max;
        size_t records;
        size_t requests;
    } cases[] = {{0, 128, 0, 1}, {1, 128, 1, 1}, {10, 128, 10, 2}, {25, 128, 25, 3}, {25, 12, 12, 2},
                 {30, 20, 20, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.events);
        ASSERT_EQ(m_sim.Control("search events=" + std::to_string(c.events) + " codes=48:18:240:32"), "OK");
        const size_t before = RequestCount();
        const SearchListRun run = Search(c.max);
        EXPECT_FALSE(run.failed);
        EXPECT_EQ(run.records.size(), c.records);
        EXPECT_EQ(RequestCount() - before, c.requests);
        EXPECT_EQ(m_sheet.front(), 1);
        EXPECT_EQ(m_sheet.back(), 4);
    }
    const auto targets = Targets();
    EXPECT_EQ(targets[targets.size() - 2], "/GetSearchList.cgi?STATE=LAST&HDD=5&TYPE=8");
    EXPECT_EQ(targets.back(), "/GetSearchList.cgi?STATE=PREV&HDD=5&TYPE=8");
    // Max 0 asks nothing.
    const size_t before = RequestCount();
    EXPECT_TRUE(Search(0).records.empty());
    EXPECT_EQ(RequestCount(), before);
}

TEST_F(SearchListRunTest, TypeFilterOverclaimFailureAndStop)
{
    ScopedTimeScale scale(kShortPauses);
    ASSERT_EQ(m_sim.Control("search events=30 codes=48:18:240:32"), "OK");
    const SearchListRun motion = Search(128, SearchListType::Motion);
    ASSERT_EQ(motion.records.size(), 8u);
    for (const RecordEvent &e : motion.records)
        EXPECT_EQ(e.code, 18);
    Search(128, std::nullopt);
    EXPECT_EQ(Targets().back(), "/GetSearchList.cgi?STATE=PREV&HDD=5");

    // Every reply claims 100 records but holds 3: only the 3 are read.
    ASSERT_EQ(m_sim.Control("search events=3 declare=100"), "OK");
    EXPECT_EQ(Search(128).records.size(), 3u); // 3 held; the next reply holds none
    ASSERT_EQ(m_sim.Control("search events=0 declare=-1"), "OK");

    // A failed request: 4065 for the caller, the earlier pages kept.
    ASSERT_EQ(m_sim.Control("search events=25"), "OK");
    Fault("/GetSearchList.cgi", "status=500");
    const SearchListRun failed = Search(128);
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(m_sheet.back(), 4);
    m_sim.Faults().ClearAll();

    // A stop before the start: nothing asked.
    std::stop_source source;
    source.request_stop();
    const size_t before = RequestCount();
    const SearchListRun stopped = Search(128, SearchListType::All, source.get_token());
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(RequestCount(), before);
}

// A 200 reply without the page's 4-byte head (no body, or a body that did not
// arrive within the receive time-out) is a failed request, not an empty list.
TEST_F(SearchListRunTest, ReplyWithoutItsHeadFails)
{
    ScopedTiming commandWait(Timing::CommandTimeout, 4500); // well short of the body's delay
    ASSERT_EQ(m_sim.Control("search events=25"), "OK");
    for (const char *fault : {"length=omit", "bodysize=0", "bodysize=3", "bodydelay=20000"}) {
        SCOPED_TRACE(fault);
        Fault("/GetSearchList.cgi", fault);
        const SearchListRun run = Search(128);
        EXPECT_TRUE(run.failed);
        EXPECT_TRUE(run.records.empty());
        EXPECT_EQ(m_sheet.back(), 4);
    }
    m_sim.Faults().ClearAll();
    // An empty list comes with its head.
    ASSERT_EQ(m_sim.Control("search events=0"), "OK");
    const SearchListRun none = Search(128);
    EXPECT_FALSE(none.failed);
    EXPECT_TRUE(none.records.empty());
}

// A stop while a page's reply is under way (its body held back by the device)
// ends the search at once: the pages before it stay, nothing is reported as a
// failure, and the sheet's bar is cleared.
TEST_F(SearchListRunTest, StopInTheMiddleOfAPage)
{
    ScopedTiming commandWait(Timing::CommandTimeout); // the reply wait is long: only the stop can end it
    ASSERT_EQ(m_sim.Control("search events=25"), "OK");
    std::atomic<bool> held{false};
    std::vector<int> sheet; // the worker's only
    std::stop_source source;
    SearchListRun run;
    std::jthread worker([&](std::stop_token) {
        run = RunSearchList(m_commands, 5, SearchListType::All, 128, source.get_token(),
                            [&](int32_t command, int32_t) {
                                sheet.push_back(command);
                                // After the first page: the device holds back the next body.
                                if (command == 3 && !held.exchange(true))
                                    Fault("/GetSearchList.cgi", "bodydelay=60000");
                            });
    });
    // The second page's request is in: the worker waits in its reply.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kUntestedWaitMs);
    while (RequestCount() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(RequestCount(), 2u);
    source.request_stop();
    worker.join(); // bounded by the stop: the held body would take a minute
    EXPECT_TRUE(run.stopped);
    EXPECT_FALSE(run.failed);
    EXPECT_EQ(run.records.size(), 10u);
    ASSERT_FALSE(sheet.empty());
    EXPECT_EQ(sheet.back(), 4);
    m_sim.Faults().ClearAll();
}

} // namespace
} // namespace vexlo::test
