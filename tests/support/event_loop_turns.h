// How the UI thread's event loop answers while a worker's exchange waits on a
// peer that the test holds (a device's reply, a file's open). A zero-time
// timer is posted and waited for, turn after turn, while the exchange runs;
// the test lets the peer go only once the loop has turned kHeldTurns times
// and has shown whatever else the test waits for (pictures, the bar moving).
// A UI thread that waited for the peer would turn no more until the peer's
// own bound, or the exchange's time-out, had ended the exchange: then the
// turns are never seen while it runs. No turn is timed, so a slow machine
// only makes the hold longer; it cannot fail the check.
#pragma once

#include "support/time_scale.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace vexlo::test {

constexpr int kHeldTurns = 10;

struct EventLoopTurns {
    int turns = 0;      // turns of the loop while the exchange ran
    bool letGo = false; // the peer was let go while the exchange still ran
};

// Turns `context`'s thread's (the UI thread's) event loop while `running()`
// holds. `eachTurn` runs after every turn that found the exchange running (to
// look at the window). Once kHeldTurns turns are seen and `seen()` (when
// given) is true, `letGo()` is called once a turn until it says it let the
// peer go (a device's reply may not have reached its hold yet); then the
// sampling ends with the exchange still running. `boundMs` only keeps a
// broken case from hanging.
inline EventLoopTurns TurnWhileHeld(QObject *context, const std::function<bool()> &running,
                                    const std::function<void()> &eachTurn, const std::function<bool()> &seen,
                                    const std::function<bool()> &letGo, int boundMs = kUntestedWaitMs)
{
    EventLoopTurns s;
    QElapsedTimer held;
    held.start();
    while (running() && held.elapsed() < boundMs) {
        auto ran = std::make_shared<bool>(false); // a turn late past the wait still lands
        QTimer::singleShot(0, context, [ran] { *ran = true; });
        if (!QTest::qWaitFor([&] { return *ran; }, boundMs))
            break;
        // The turn in which the exchange ended ran what follows it on the UI
        // thread: not a turn while it ran.
        if (!running())
            break;
        ++s.turns;
        if (eachTurn)
            eachTurn();
        if (s.turns >= kHeldTurns && (!seen || seen()) && letGo()) {
            s.letGo = true;
            break;
        }
        QTest::qWait(20);
    }
    return s;
}

} // namespace vexlo::test
