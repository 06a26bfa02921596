// The shared dialog worker: throttled, coalesced progress with the last value
// before the result; stop and join from Stop and from the owner's destructor,
// with a late stop written to the debug trace; results of an older run and of
// a worker that is gone never reach a window.
#include "ui/dialog_worker.h"

#include "core/trace_log.h"
#include "platform/sync.h"

#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// A window with its worker as a member, as every dialog holds it; the
// handlers write what reached the window into one log.
class Window final : public QObject {
public:
    std::vector<std::string> m_log;
    DialogWorker<int, int> m_worker {Timing::LoginThreadStopWait,
        [this](int result) { m_log.push_back("result " + std::to_string(result)); },
        [this](int progress) { m_log.push_back("progress " + std::to_string(progress)); }};
};

using Log = std::vector<std::string>;

void DeliverQueued()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Blocks the UI thread (no events) until the thread's body has returned.
void WaitBodyReturned(const DialogWorkerBase &worker)
{
    while (worker.Running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

TEST(DialogWorker, ProgressIsCoalescedThrottledAndItsLastValueGoesBeforeTheResult)
{
    ScopedTimeScale slow(100.0); // a 10 s interval: a second value waits for the result
    Event go, reported, finish;
    Window w;
    ASSERT_TRUE(w.m_worker.Start("ProgressTest", [&](std::stop_token stop, const auto &report) {
        report(1);
        go.Wait(kInfinite, stop);
        for (int i = 2; i <= 1000; ++i)
            report(i);
        reported.Set();
        finish.Wait(kInfinite, stop);
        return 7;
    }));
    // The first value is shown at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.m_log.empty(); }, kUntestedWaitMs));
    EXPECT_EQ(w.m_log, Log {"progress 1"});

    // 999 values while the window is busy: one wake is queued, and it is held
    // back by the interval.
    go.Set();
    ASSERT_EQ(reported.Wait(kUntestedWaitMs), WaitResult::Signalled);
    DeliverQueued();
    EXPECT_EQ(w.m_log, Log {"progress 1"});

    finish.Set();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.m_log.size() == 3; }, kUntestedWaitMs));
    EXPECT_EQ(w.m_log, (Log {"progress 1", "progress 1000", "result 7"}));
    EXPECT_EQ(w.m_worker.ProgressDropped(), 998u);
    EXPECT_FALSE(w.m_worker.Running());
}

TEST(DialogWorker, StopAndTheOwnersDestructorEndTheWaitJoinAndPostNothing)
{
    const struct {
        const char *name;
        bool destroyOwner;
    } cases[] = {{"Stop", false}, {"owner destroyed", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Event waiting;
        std::atomic<bool> sawStop {false};
        std::atomic<bool> returned {false};
        auto w = std::make_unique<Window>();
        ASSERT_TRUE(w->m_worker.Start("StopTest", [&](std::stop_token stop, const auto &report) {
            report(5);
            waiting.Set();
            Event never;
            never.Wait(kInfinite, stop);
            sawStop = stop.stop_requested();
            returned = true;
            return 1;
        }));
        ASSERT_EQ(waiting.Wait(kUntestedWaitMs), WaitResult::Signalled);
        EXPECT_TRUE(w->m_worker.Running());
        if (c.destroyOwner) {
            w.reset();
        } else {
            w->m_worker.Stop();
            EXPECT_FALSE(w->m_worker.Running());
        }
        // Joined: the body has returned, and it saw its stop.
        EXPECT_TRUE(returned);
        EXPECT_TRUE(sawStop);
        DeliverQueued();
        if (w) {
            EXPECT_TRUE(w->m_log.empty()); // neither its progress nor a result
        }
    }
}

// The delay goes to standard error (our diagnostics); DebugTrace.log stays empty.
TEST(DialogWorker, ALateStopIsWrittenToTheDebugTraceAndWaitedFor)
{
    TempDir dir;
    CDebugTrace trace;
    ASSERT_TRUE(trace.Open(dir.Path() + "/"));
    const std::string tracePath = dir.Path() + "/DebugTrace.log";
    std::atomic<bool> returned {false};
    Window w;
    ASSERT_TRUE(w.m_worker.Start("LateStop", [&](std::stop_token stop, const auto &) {
        Event never;
        never.Wait(kInfinite, stop);
        // Ignores its stop well past the stop wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(Ms(Timing::LoginThreadStopWait) * 5 + 50));
        returned = true;
        return 0;
    }));
    ::testing::internal::CaptureStderr();
    w.m_worker.Stop();
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(returned);
    EXPECT_NE(diagnostics.find("vexlo: Thread LateStop still running " + std::to_string(Ms(Timing::LoginThreadStopWait)) +
                               " ms after its stop; waiting for it\n"),
              std::string::npos);
    EXPECT_EQ(ReadFileBytes(tracePath), "");
}

TEST(DialogWorker, ALateResultOfAnOlderRunOrOfAWorkerThatIsGoneIsDropped)
{
    Event go;
    Window w;
    // The first run reports and ends; its progress and result wait for the window.
    ASSERT_TRUE(w.m_worker.Start("OldRun", [](std::stop_token, const auto &report) {
        report(11);
        return 1;
    }));
    WaitBodyReturned(w.m_worker);
    // A new run (Connect again, SEARCH AGAIN) retires it before they arrive.
    ASSERT_TRUE(w.m_worker.Start("NewRun", [&](std::stop_token stop, const auto &report) {
        go.Wait(kInfinite, stop);
        report(22);
        return 2;
    }));
    DeliverQueued();
    EXPECT_TRUE(w.m_log.empty());
    go.Set();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.m_log.size() == 2; }, kUntestedWaitMs));
    EXPECT_EQ(w.m_log, (Log {"progress 22", "result 2"}));

    // A worker destroyed while its wake is queued, in a window that stays.
    std::vector<int> results;
    auto worker = std::make_unique<DialogWorker<int>>(Timing::LoginThreadStopWait,
                                                      [&](int r) { results.push_back(r); });
    ASSERT_TRUE(worker->Start("GoneRun", [](std::stop_token, const auto &) { return 3; }));
    WaitBodyReturned(*worker);
    worker.reset();
    DeliverQueued();
    EXPECT_TRUE(results.empty());
}
