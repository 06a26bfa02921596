// Scales the pauses of the timings table for one test (or one scope) and
// restores the scale after; fixes single entries the same way. The scale never
// shortens a bound (platform/timings.h): a test of a bound fixes that bound
// with ScopedTiming, at a value that the work it bounds outlasts.
#pragma once

#include "platform/timings.h"

#include <cstdint>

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

// A time-out that the test does not test, long enough that no busy machine
// reaches it: the work it bounds ends first. A test that breaks meets it and
// fails late, never early.
constexpr uint32_t kUntestedWaitMs = 120000;

// A wait that must end at once, not at a time-out that the test fixed at
// kUntestedWaitMs (a close that stops an exchange with a silent device): no
// busy machine takes this long, and a wait for the time-out always does.
constexpr int kAtOnceBoundMs = 30000;

// Fixes one entry of the table (whatever the scale) for one scope: by default
// at kUntestedWaitMs; 0 gives it back to its default.
class ScopedTiming {
public:
    explicit ScopedTiming(vexlo::Timing timing, uint32_t ms = kUntestedWaitMs)
        : m_timing(timing), m_old(vexlo::TimingOverride(timing))
    {
        vexlo::SetTimingOverride(timing, ms);
    }
    ~ScopedTiming() { vexlo::SetTimingOverride(m_timing, m_old); }
    ScopedTiming(const ScopedTiming &) = delete;
    ScopedTiming &operator=(const ScopedTiming &) = delete;

private:
    vexlo::Timing m_timing;
    uint32_t m_old;
};

// The client's waits for the device (connect, command, configuration read,
// stream send and receive, a re-login's command) fixed at kUntestedWaitMs for
// one scope: a test that runs whole sessions and tests none of these waits is
// not cut short by a busy machine's late reply (a stream time-out would log in
// again in the middle of what the test watches).
struct ScopedDeviceWaits {
    ScopedTiming connect{vexlo::Timing::SocketConnectTimeout};
    ScopedTiming command{vexlo::Timing::CommandTimeout};
    ScopedTiming reloginCommand{vexlo::Timing::ReloginCommandTimeout};
    ScopedTiming configRead{vexlo::Timing::ConfigReadTimeout};
    ScopedTiming streamSend{vexlo::Timing::StreamSendTimeout};
    ScopedTiming streamReceive{vexlo::Timing::StreamReceiveTimeout};
};

} // namespace vexlo::test
