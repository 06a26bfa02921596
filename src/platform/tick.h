// The millisecond tick of the live status counters: a 32-bit count from the
// monotonic clock that wraps every 49.7 days. Users subtract two ticks as
// unsigned 32-bit values (and read the difference as signed where a tick taken
// by another thread may be newer than their own).
#pragma once

#include <cstdint>

namespace vexlo {

uint32_t TickCount();

} // namespace vexlo
