// How the UI thread's event loop answers while a worker's exchange runs: a
// zero-time timer is posted and waited for, again and again, and the longest
// wait is kept. With the exchange on the UI thread a turn waits the whole
// exchange; with it on a worker a turn takes a few milliseconds.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

namespace vexlo::test {

struct EventLoopTurns {
    int64_t heldMs = 0;  // how long `running` held
    int64_t worstMs = 0; // the longest turn
    int turns = 0;
};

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
        s.worstMs = std::max<int64_t>(s.worstMs, turn.elapsed());
        ++s.turns;
        if (eachTurn)
            eachTurn();
        QTest::qWait(20);
    }
    s.heldMs = held.elapsed();
    return s;
}

} // namespace vexlo::test
