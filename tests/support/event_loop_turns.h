// How the UI thread's event loop answers while a worker's exchange runs: a
// zero-time timer is posted and waited for, again and again, and the longest
// wait is kept. With the exchange on the UI thread a turn waits the whole
// exchange; with it on a worker a turn takes a few milliseconds.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

namespace vexlo::test {

// A turn answers within kTurnAnswerMs. A loaded machine may keep the UI
// thread off the processor for a turn or two; a UI thread that waits for the
// device (held for seconds in these tests) misses every turn of the hold.
// So: at most kLateTurnsAllowed turns later than kTurnAnswerMs, none later
// than kTurnBoundMs.
constexpr int64_t kTurnAnswerMs = 100;
constexpr int kLateTurnsAllowed = 2;
constexpr int64_t kTurnBoundMs = 1000;

struct EventLoopTurns {
    int64_t heldMs = 0;  // how long `running` held
    int64_t worstMs = 0; // the longest turn
    int lateTurns = 0;   // turns longer than kTurnAnswerMs
    int turns = 0;
};

// The check of the rule above, for a test's samples.
inline void ExpectEventLoopAnswered(int64_t worstMs, int lateTurns)
{
    EXPECT_LT(worstMs, kTurnBoundMs) << "the UI thread missed a whole stretch of the hold";
    EXPECT_LE(lateTurns, kLateTurnsAllowed) << "turns later than " << kTurnAnswerMs << " ms";
}

// Samples turns on `context`'s thread (the UI thread) while `running()` holds,
// at most `boundMs`; `eachTurn` runs after every turn (to look at the window).
inline EventLoopTurns SampleEventLoopTurns(QObject *context, const std::function<bool()> &running,
                                           const std::function<void()> &eachTurn = {}, int boundMs = 60000)
{
    EventLoopTurns s;
    QElapsedTimer held;
    held.start();
    while (running() && held.elapsed() < boundMs) {
        QElapsedTimer turn;
        turn.start();
        auto ran = std::make_shared<bool>(false); // a turn late past the wait still lands
        QTimer::singleShot(0, context, [ran] { *ran = true; });
        if (!QTest::qWaitFor([&] { return *ran; }, 5000))
            break;
        // The first turn may still run the work's start on the UI thread (the
        // controls' values taken), and the turn in which the work ends runs
        // what follows it: work of the UI thread, not a wait. Neither counts.
        if (++s.turns > 1 && running()) {
            s.worstMs = std::max<int64_t>(s.worstMs, turn.elapsed());
            s.lateTurns += turn.elapsed() > kTurnAnswerMs ? 1 : 0;
        }
        if (eachTurn)
            eachTurn();
        QTest::qWait(20);
    }
    s.heldMs = held.elapsed();
    return s;
}

} // namespace vexlo::test
