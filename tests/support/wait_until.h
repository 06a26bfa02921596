// A wait for a state that another thread brings about.
#pragma once

#include "support/time_scale.h"

#include <chrono>
#include <functional>
#include <thread>

namespace vexlo::test {

// Polls `done` until it holds or `limit` has passed (a bound that only a hang
// meets, not a speed check).
inline bool WaitUntil(const std::function<bool()> &done,
    std::chrono::milliseconds limit = std::chrono::milliseconds(kUntestedWaitMs))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace vexlo::test
