// The bound of a driven run (the client against the simulator, a driver step
// on the UI thread): it catches a hang and nothing else. The run has hung when
// the count it makes progress by (frames shown, buttons pressed) has stood
// still for a minute since it was first noted (a driver notes it from the
// moment its window is up), or when it has gone on for a quarter of an hour
// in all.
// A busy machine makes every step slower but stalls no count for a minute, so
// it only makes the run longer; it cannot fail it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vexlo::test {

class ProgressDeadline {
public:
    using Clock = std::chrono::steady_clock;

    explicit ProgressDeadline(Clock::duration stall = std::chrono::seconds(60),
                              Clock::duration cap = std::chrono::minutes(15))
        : m_stall(stall), m_start(Clock::now()), m_moved(m_start), m_cap(cap)
    {
    }

    // Notes the count now (any count that grows while the run goes on); true
    // once it has stood still for the stall time, or the run has reached its cap.
    bool Passed(uint64_t progress)
    {
        const Clock::time_point now = Clock::now();
        if (!m_progress || progress != *m_progress) {
            m_progress = progress;
            m_moved = now;
        }
        return now - m_moved > m_stall || now - m_start > m_cap;
    }

    // Why it passed, for the failure's text.
    std::string Why() const
    {
        using std::chrono::duration_cast;
        using std::chrono::seconds;
        const Clock::time_point now = Clock::now();
        return "no progress for " + std::to_string(duration_cast<seconds>(now - m_moved).count()) + " s, " +
               std::to_string(duration_cast<seconds>(now - m_start).count()) + " s in all";
    }

private:
    Clock::duration m_stall;
    Clock::time_point m_start;
    Clock::time_point m_moved;
    Clock::duration m_cap;
    std::optional<uint64_t> m_progress; // none before the first note
};

} // namespace vexlo::test
