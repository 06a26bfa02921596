/*
 * Truncates the steady clock's milliseconds to 32 bits, so the tick wraps modulo 2^32.
 */
#include "platform/tick.h"

#include <chrono>

namespace vexlo {

uint32_t TickCount()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
}

} // namespace vexlo
