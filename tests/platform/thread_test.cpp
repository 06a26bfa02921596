/*
 * Checks NamedThread, which runs a body with a stop token under a given name. Stop requests the
 * stop and waits up to the given time. If the thread outlives that wait, Stop reports its name and
 * the wait through a callback, and it still joins the thread. In the late case, the body waits for
 * that report before ending, which forces the order: report first, then end. Assigning a new
 * NamedThread over a running one stops and joins the old thread.
 */
#include "platform/thread.h"

#include "platform/sync.h"

#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <string>
#include <vector>

using namespace vexlo;

TEST(NamedThread, StopWakesTheWaitJoinsAndReportsOnlyALateThread)
{
    // A thread that ends at once is given a wait no loaded machine outlasts; a
    // late one goes on after its stop until the late report has been made, so
    // its short wait always runs out first.
    struct Case {
        const char *name;
        uint32_t stopWaitMs;
        bool late;
    } cases[] = {{"ends at once", test::kUntestedWaitMs, false}, {"ends late", 10, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> bodyEnded{false};
        std::atomic<bool> reportCameFirst {false};
        std::string threadName;
        Event running;
        Event reported(Event::Reset::Manual);
        NamedThread t("a-rather-long-thread-name", [&](std::stop_token stop) {
            // Thread names on Linux hold at most 15 characters plus the terminator, so the long
            // name reads back as "a-rather-long-t".
            char name[16] = {};
            ::pthread_getname_np(::pthread_self(), name, sizeof name);
            threadName = name;
            running.Set();
            Event never;
            never.Wait(kInfinite, stop);
            if (c.late)
                reportCameFirst = reported.Wait(test::kUntestedWaitMs) == WaitResult::Signalled;
            bodyEnded = true;
        });
        ASSERT_EQ(running.Wait(test::kUntestedWaitMs), WaitResult::Signalled);
        EXPECT_FALSE(t.Finished());
        std::vector<std::string> reports;
        // The report receives the thread's name and the stop wait in milliseconds, here 10.
        t.Stop(c.stopWaitMs, [&](std::string_view name, uint32_t ms) {
            reports.push_back(std::string(name) + " " + std::to_string(ms));
            reported.Set();
        });
        EXPECT_TRUE(bodyEnded); // joined, also when late
        EXPECT_EQ(reportCameFirst, c.late) << "the late report comes while the thread still runs";
        EXPECT_EQ(reports, c.late ? std::vector<std::string>{"a-rather-long-thread-name 10"} : std::vector<std::string>{});
        EXPECT_EQ(threadName, "a-rather-long-t");
        EXPECT_FALSE(t.Started());
        EXPECT_TRUE(t.Finished());
        // The thread is already joined, so this Stop makes no report.
        t.Stop(10, [&](std::string_view, uint32_t) { reports.push_back("again"); }); // nothing left to stop
        EXPECT_EQ(reports.size(), c.late ? 1u : 0u);
    }
}

TEST(NamedThread, AssigningANewThreadStopsTheOldOne)
{
    std::atomic<int> stopped{0};
    auto body = [&](std::stop_token stop) {
        Event never;
        never.Wait(kInfinite, stop);
        ++stopped;
    };
    NamedThread t("first", body);
    // Assigning the new thread stops and joins the first one before taking over, so one body has
    // already ended.
    t = NamedThread("second", body);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(t.Name(), "second");
    // With an infinite wait, Stop joins the second thread and needs no report callback.
    t.Stop(kInfinite);
    EXPECT_EQ(stopped, 2);
}
