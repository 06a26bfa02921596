// Scales the timings table for one test (or one scope) and restores it after.
#pragma once

#include "platform/timings.h"

namespace vexlo::test {

class ScopedTimeScale {
public:
    explicit ScopedTimeScale(double scale) : m_old(vexlo::TimeScale()) { vexlo::SetTimeScale(scale); }
    ~ScopedTimeScale() { vexlo::SetTimeScale(m_old); }
    ScopedTimeScale(const ScopedTimeScale &) = delete;
    ScopedTimeScale &operator=(const ScopedTimeScale &) = delete;

private:
    double m_old;
};

} // namespace vexlo::test
