/*
 * Checks Event and Semaphore, WaitAny over several waitable objects, and how a std::stop_token
 * ends a wait or sleep early. It then checks that the Timings table scales pauses but never
 * bounds. Single-thread cases use zero timeouts, so each result is decided at once. Thread cases
 * use std::jthread to signal or request a stop while another thread blocks. The Timings test
 * changes the process-wide time scale and restores the value it read first.
 */
#include "platform/sync.h"
#include "platform/timings.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

using namespace vexlo;
using namespace std::chrono_literals;

TEST(Event, AutoResetReleasesOneWaitManualResetStays)
{
    // An auto-reset event is consumed by the wait it releases, while a manual-reset event stays
    // signalled until ResetEvent.
    struct Case {
        Event::Reset reset;
        bool secondWaitSignalled;
    } cases[] = {{Event::Reset::Auto, false}, {Event::Reset::Manual, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reset == Event::Reset::Auto ? "auto" : "manual");
        // The event is created unsignalled, so the first zero-time wait times out.
        Event e(c.reset, false);
        EXPECT_EQ(e.Wait(0), WaitResult::Timeout);
        e.Set();
        EXPECT_EQ(e.Wait(0), WaitResult::Signalled);
        EXPECT_EQ(e.Wait(0), c.secondWaitSignalled ? WaitResult::Signalled : WaitResult::Timeout);
        e.ResetEvent();
        EXPECT_EQ(e.Wait(0), WaitResult::Timeout);
    }
    // The second argument sets the initial state; because the reset is automatic, the first wait
    // consumes it.
    Event initially(Event::Reset::Auto, true);
    EXPECT_EQ(initially.Wait(0), WaitResult::Signalled);
    EXPECT_EQ(initially.Wait(0), WaitResult::Timeout);
}

// A release that would take the count above the maximum is refused as a whole, and the count stays
// unchanged.
TEST(Semaphore, ReleasePastMaximumFailsAndKeepsCount)
{
    Semaphore s(1, 1);
    EXPECT_FALSE(s.Release());
    EXPECT_EQ(s.Count(), 1);
    EXPECT_EQ(s.Wait(0), WaitResult::Signalled);
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.Wait(0), WaitResult::Timeout);
    EXPECT_TRUE(s.Release());

    Semaphore many(0, 3);
    // Releasing 4 from zero exceeds the maximum of 3.
    EXPECT_FALSE(many.Release(4));
    EXPECT_EQ(many.Count(), 0);
    EXPECT_TRUE(many.Release(2));
    // 2 + 2 = 4 exceeds 3, and the whole release is refused rather than filling the count up to 3.
    EXPECT_FALSE(many.Release(2));
    EXPECT_EQ(many.Count(), 2);
    // A release of zero units is also refused.
    EXPECT_FALSE(many.Release(0));
}

// WaitAny tries entries in list order and takes only the first signalled one, so later signalled
// entries keep their signal or count.
TEST(WaitAny, LowestListedSignalledWinsAndOnlyItIsConsumed)
{
    Event a(Event::Reset::Auto), b(Event::Reset::Auto);
    Semaphore s(0, 2);
    b.Set();
    s.Release(2);
    // a is unsignalled and b is set, so index 1 wins. b is consumed, and s keeps both units.
    auto r = WaitAny({&a, &b, &s}, 0);
    EXPECT_EQ(r.result, WaitResult::Signalled);
    EXPECT_EQ(r.index, 1);
    EXPECT_FALSE(b.IsSet());
    EXPECT_EQ(s.Count(), 2);

    // With b consumed, the semaphore is the first signalled entry and gives up one unit.
    r = WaitAny({&a, &b, &s}, 0);
    EXPECT_EQ(r.index, 2);
    EXPECT_EQ(s.Count(), 1);

    a.Set();
    r = WaitAny({&a, &b, &s}, 0);
    EXPECT_EQ(r.index, 0);
    EXPECT_EQ(s.Count(), 1);

    // A null entry (an object not created) is skipped.
    r = WaitAny({nullptr, &s}, 0);
    EXPECT_EQ(r.index, 1);
    // s lost its last unit in the call before, so nothing is signalled; after 20 ms the result is
    // Timeout with index -1.
    r = WaitAny({nullptr, &s}, 20);
    EXPECT_EQ(r.result, WaitResult::Timeout);
    EXPECT_EQ(r.index, -1);
}

TEST(WaitAny, TimesOutAfterRoughlyTheGivenTime)
{
    Event e;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(e.Wait(50), WaitResult::Timeout);
    // Only a lower limit is checked: the wait may overrun on a busy machine but must not return
    // early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

TEST(WaitAny, WakesWhenAnotherThreadSignals)
{
    Semaphore filled(0, 1);
    std::atomic<bool> got{false};
    // The waiter blocks with no timeout. The sleep lets it start waiting before the release,
    // although the release would still be counted if it came first.
    std::jthread waiter([&] { got = filled.Wait(kInfinite) == WaitResult::Signalled; });
    std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(filled.Release());
    waiter.join();
    EXPECT_TRUE(got);
    // The waiter consumed the one released unit.
    EXPECT_EQ(filled.Count(), 0);
}

TEST(WaitAny, StopEndsAnInfiniteWaitAndASleepAtOnce)
{
    struct Case {
        const char *name;
        std::function<bool(std::stop_token)> block; // true when it ended by the stop
    };
    Event never;
    const Case cases[] = {
        {"event", [&](std::stop_token st) { return never.Wait(kInfinite, st) == WaitResult::Stopped; }},
        {"wait any", [&](std::stop_token st) { return WaitAny({&never}, kInfinite, st).result == WaitResult::Stopped; }},
        {"sleep", [&](std::stop_token st) { return !SleepFor(600000, st); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> stopped{false};
        std::jthread t([&](std::stop_token st) { stopped = c.block(st); });
        std::this_thread::sleep_for(10ms);
        const auto start = std::chrono::steady_clock::now();
        t.request_stop();
        t.join();
        EXPECT_TRUE(stopped);
        // Time is measured from the stop request, not from the thread's start, so only the
        // reaction to the stop is bounded.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(test::kAtOnceBoundMs));
    }
}

TEST(WaitAny, StopWinsOverASignalledObjectAndConsumesNothing)
{
    Semaphore s(1, 1);
    std::stop_source src;
    src.request_stop();
    // The stop is already requested before the wait, so the wait returns Stopped even though the
    // semaphore holds a unit, which stays unconsumed.
    EXPECT_EQ(s.Wait(kInfinite, src.get_token()), WaitResult::Stopped);
    EXPECT_EQ(s.Count(), 1);
}

TEST(Semaphore, ConcurrentProducersAndConsumersLoseNothing)
{
    // The maximum is far above the 6000 releases, so no release is ever refused.
    Semaphore items(0, 1000000);
    constexpr int kPerProducer = 2000;
    std::atomic<int> consumed{0};
    {
        std::vector<std::jthread> threads;
        for (int p = 0; p < 3; ++p)
            threads.emplace_back([&] {
                for (int i = 0; i < kPerProducer; ++i)
                    ASSERT_TRUE(items.Release());
            });
        for (int c = 0; c < 3; ++c)
            threads.emplace_back([&] {
                for (int i = 0; i < kPerProducer; ++i)
                    if (items.Wait(kInfinite) == WaitResult::Signalled)
                        ++consumed;
            });
    }
    // Leaving the inner scope ran the jthread destructors, which joined all six threads, so both
    // counts are final. Three producers released 3 * 2000 = 6000 units, and each consumer waited
    // for 2000 of them.
    EXPECT_EQ(consumed, 3 * kPerProducer);
    EXPECT_EQ(items.Count(), 0);
}

// The scale shortens the pauses alone: a bound (a wait for an answer or for
// work to end) keeps the system's value whatever a test's scale, so that a busy
// machine never ends work that was only slow. A fixed entry wins over both.
TEST(Timings, TheScaleShortensPausesAndNeverABound)
{
    const double before = TimeScale();
    for (size_t i = 0; i < static_cast<size_t>(Timing::Count); ++i) {
        const auto t = static_cast<Timing>(i);
        SCOPED_TRACE(std::string(TimingName(t)));
        const bool pause = KindOf(t) == TimingKind::Pause;
        SetTimeScale(0.001);
        // At scale 0.001, a pause becomes its default divided by 1000, rounded to nearest, with a
        // minimum of 1; a 2500 ms pause gives (2500 + 500) / 1000 = 3. A bound keeps its default.
        EXPECT_EQ(Ms(t), pause ? std::max<uint32_t>(1, (DefaultMs(t) + 500) / 1000) : DefaultMs(t));
        SetTimeScale(1e9);
        EXPECT_LT(Ms(t), kInfinite);
        // At a huge scale, pauses grow past their default but stay below kInfinite, while bounds
        // still keep their default.
        EXPECT_EQ(Ms(t) > DefaultMs(t), pause);
        {
            // ScopedTiming fixes the value at 7 for its scope, overriding the scale, and clears
            // the override when it ends.
            const test::ScopedTiming fixed(t, 7);
            EXPECT_EQ(Ms(t), 7u);
        }
        EXPECT_EQ(TimingOverride(t), 0u);
    }
    SetTimeScale(0.000001);
    // At scale 0.000001 this pause would round to 0, so the minimum of 1 applies.
    EXPECT_EQ(Ms(Timing::ReLoginFailPause), 1u);
    SetTimeScale(-1); // refused
    EXPECT_EQ(TimeScale(), 0.000001);
    // Zero stays zero rather than being raised to the minimum of 1.
    EXPECT_EQ(ScaleMs(0), 0u);
    SetTimeScale(before);
}

// Waits whose running out changes what the client does: none of them is a pause.
TEST(Timings, WaitsForAnswersAndEndsAreBounds)
{
    for (Timing t : {Timing::CommandTimeout, Timing::ConfigReadTimeout, Timing::StreamReceiveTimeout,
             Timing::SocketConnectTimeout, Timing::EndSignalCloseBound, Timing::TerminateReplyWait,
             Timing::InitReplyWait, Timing::DisconnectReceiveLeftWait, Timing::ReceiveLeftWait,
             Timing::LifeTimeLeftWait, Timing::PlayerHelloWait, Timing::PlayerLockWait, Timing::DiscAnswerWait,
             Timing::DiscoveryAnswerWait, Timing::RecordStopWait, Timing::FileLeaseWait,
             Timing::UpgradeStreamReplyWait, Timing::BackupReceiveTimeout}) {
        EXPECT_EQ(KindOf(t), TimingKind::Bound) << TimingName(t);
    }
}
