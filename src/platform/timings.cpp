/*
 * Builds the table from the X-macro list in enum order, so an entry's index equals its Timing
 * value, and the static_assert checks the count. Ms reads the entry's atomic override first.
 * Without one it returns the default, and a pause's default is multiplied by one process-wide
 * scale, first read from the environment.
 */
#include "platform/timings.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace vexlo {
namespace {

struct Entry {
    std::string_view name;
    uint32_t defaultMs;
    TimingKind kind;
};

constexpr Entry kEntries[] = {
#define VEXLO_TIMING_ENTRY(name, ms, kind) {#name, ms, TimingKind::kind},
    VEXLO_TIMINGS(VEXLO_TIMING_ENTRY)
#undef VEXLO_TIMING_ENTRY
};
static_assert(std::size(kEntries) == static_cast<size_t>(Timing::Count));

double InitialScale()
{
    if (const char *env = std::getenv("VEXLO_TIME_SCALE")) {
        char *end = nullptr;
        const double v = std::strtod(env, &end);
        // Used only when some characters parsed and the value is finite and positive: "0.01" gives
        // 0.01, while "abc" or "-1" leave 1.0.
        if (end != env && std::isfinite(v) && v > 0.0)
            return v;
    }
    return 1.0;
}

std::atomic<double> &Scale()
{
    // The environment is read once, at first use; after that only SetTimeScale changes the scale.
    static std::atomic<double> scale {InitialScale()};
    return scale;
}

std::atomic<uint32_t> &Override(Timing t)
{
    // Zero-initialised, and zero means no override, so 0 itself can never be forced.
    static std::atomic<uint32_t> overrides[static_cast<size_t>(Timing::Count)] {};
    return overrides[static_cast<size_t>(t)];
}

} // namespace

uint32_t DefaultMs(Timing t)
{
    return kEntries[static_cast<size_t>(t)].defaultMs;
}

TimingKind KindOf(Timing t)
{
    return kEntries[static_cast<size_t>(t)].kind;
}

std::string_view TimingName(Timing t)
{
    return kEntries[static_cast<size_t>(t)].name;
}

uint32_t ScaleMs(uint64_t ms)
{
    if (ms == 0)
        return 0;
    const double scaled = static_cast<double>(ms) * Scale().load(std::memory_order_relaxed);
    // A non-zero pause never scales to 0, which would make a wait return at once: 300 ms at scale
    // 0.001 gives 0.3, returned as 1.
    if (scaled < 1.0)
        return 1;
    if (scaled >= 4294967294.0)
        return 4294967294u; // just below kInfinite: a scaled wait never becomes infinite
    // Rounded to nearest: 2000 ms at scale 0.25 gives 500.
    return static_cast<uint32_t>(std::llround(scaled));
}

uint32_t Ms(Timing t)
{
    const uint32_t fixed = Override(t).load(std::memory_order_relaxed);
    if (fixed != 0)
        return fixed;
    // A bound's default is returned unscaled.
    return KindOf(t) == TimingKind::Pause ? ScaleMs(DefaultMs(t)) : DefaultMs(t);
}

void SetTimingOverride(Timing t, uint32_t ms)
{
    Override(t).store(ms, std::memory_order_relaxed);
}

uint32_t TimingOverride(Timing t)
{
    return Override(t).load(std::memory_order_relaxed);
}

void SetTimeScale(double scale)
{
    if (std::isfinite(scale) && scale > 0.0)
        Scale().store(scale, std::memory_order_relaxed);
}

double TimeScale()
{
    return Scale().load(std::memory_order_relaxed);
}

} // namespace vexlo
