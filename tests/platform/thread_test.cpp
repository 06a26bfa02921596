#include "platform/thread.h"

#include "platform/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <string>
#include <vector>

using namespace vexlo;

TEST(NamedThread, StopWakesTheWaitJoinsAndReportsOnlyALateThread)
{
    // A thread that ends at once is given far more than it needs, so that a
    // busy machine never makes it late; the late one outlasts its wait by far.
    struct Case {
        const char *name;
        int ignoreStopMs; // how long the body goes on after its stop
        uint32_t waitMs;  // the stop's wait before a late thread is reported
        bool late;
    } cases[] = {{"ends at once", 0, 10000, false}, {"ends late", 100, 10, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> bodyEnded{false};
        std::string threadName;
        Event running;
        NamedThread t("a-rather-long-thread-name", [&](std::stop_token stop) {
            char name[16] = {};
            ::pthread_getname_np(::pthread_self(), name, sizeof name);
            threadName = name;
            running.Set();
            Event never;
            never.Wait(kInfinite, stop);
            if (c.ignoreStopMs)
                SleepFor(static_cast<uint32_t>(c.ignoreStopMs));
            bodyEnded = true;
        });
        ASSERT_EQ(running.Wait(20000), WaitResult::Signalled);
        EXPECT_FALSE(t.Finished());
        std::vector<std::string> reports;
        t.Stop(c.waitMs,
               [&](std::string_view name, uint32_t ms) { reports.push_back(std::string(name) + " " + std::to_string(ms)); });
        EXPECT_TRUE(bodyEnded); // joined, also when late
        EXPECT_EQ(reports, c.late ? std::vector<std::string>{"a-rather-long-thread-name 10"} : std::vector<std::string>{});
        EXPECT_EQ(threadName, "a-rather-long-t");
        EXPECT_FALSE(t.Started());
        EXPECT_TRUE(t.Finished());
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
    t = NamedThread("second", body);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(t.Name(), "second");
    t.Stop(kInfinite);
    EXPECT_EQ(stopped, 2);
}
