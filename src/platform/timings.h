// Every time-out, pause and poll interval of the client, in one table with the
// system's own values as defaults. Tests (and the VEXLO_TIME_SCALE environment
// variable of a started client) scale the whole table down, so that no test waits
// for a real 15-second time-out.
//
// Add an entry with its default in milliseconds; read it with Ms(Timing::Name).
#pragma once

#include <cstdint>
#include <string_view>

namespace vexlo {

#define VEXLO_TIMINGS(X)                                                                           \
    /* command channel (per direction; whole seconds on the device side) */                        \
    X(CommandTimeout, 15000)                                                                       \
    X(ConfigReadTimeout, 45000)                                                                    \
    X(ReloginCommandTimeout, 20000)                                                                \
    X(SocketConnectTimeout, 15000)

enum class Timing {
#define VEXLO_TIMING_ENUM(name, ms) name,
    VEXLO_TIMINGS(VEXLO_TIMING_ENUM)
#undef VEXLO_TIMING_ENUM
        Count
};

// The entry's default, multiplied by the scale; never below 1 ms for a non-zero default.
uint32_t Ms(Timing t);
uint32_t DefaultMs(Timing t);
std::string_view TimingName(Timing t);

// Multiplies every entry. 1.0 is the system's own timing. Thread-safe; tests set
// it before they start the threads under test.
void SetTimeScale(double scale);
double TimeScale();

// Scales an arbitrary duration by the current scale (for values derived at run
// time, such as the session life time in minutes).
uint32_t ScaleMs(uint64_t ms);

} // namespace vexlo
