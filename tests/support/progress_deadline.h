// The bound of a driven run (the client against the simulator, a driver step
// on the UI thread), kept by the device's own clock: the frames the client
// shows. The run goes through phases; each waits for something (a number of
// frames, a file, a re-login, a press that returns) and is given a number of
// frames from its start to see it in: what it needs, several times over. A
// phase that has not seen it when that many frames have been shown has failed,
// whatever the wall clock says: a busy machine makes frames come more slowly,
// never more of them in the device time the phase needs, so the budget holds
// on a loaded machine and a stuck phase fails after the same frames on any.
// Where a phase also moves by steps of the driver's own (applies, presses),
// which a busy machine slows apart from the stream, it may be given a number
// of steps as well: it fails only once it has had both.
// A stream that stops is caught by the wall clock: no frame, no step and no new
// phase for a minute.
// One driver on the UI thread uses it; nothing here is shared with a thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

namespace vexlo::test {

class ProgressDeadline {
public:
    using Clock = std::chrono::steady_clock;

    explicit ProgressDeadline(Clock::duration stall = std::chrono::seconds(60))
        : m_stall(stall), m_start(Clock::now()), m_moved(m_start), m_phaseStart(m_start)
    {
    }

    // A phase begins now: `expected` says what it waits for; it fails once
    // `frames` more frames (and `steps` more steps, where given) have come
    // without it, counted from the last Note().
    void Begin(std::string phase, std::string expected, uint64_t frames, uint64_t steps = 0)
    {
        m_phase = std::move(phase);
        m_expected = std::move(expected);
        m_phaseFrames = m_frames;
        m_phaseSteps = m_steps;
        m_frameBudget = frames;
        m_stepBudget = steps;
        m_phaseStart = m_moved = Clock::now();
    }

    // Notes the client's shown-frame count now (which starts again at 0 with
    // each stream) and the driver's step count; returns the frames shown over
    // the run.
    uint64_t Note(uint32_t shown, uint64_t steps = 0)
    {
        // A count lower than the last one is a new stream's.
        const uint64_t added = shown >= m_lastShown ? shown - m_lastShown : shown;
        m_lastShown = shown;
        if (added != 0 || steps != m_steps)
            m_moved = Clock::now();
        m_frames += added;
        m_steps = steps;
        return m_frames;
    }

    // True once the phase has had its frames (and steps) as of the last
    // Note(), or nothing moved for the stall time.
    bool Passed() const
    {
        return Clock::now() - m_moved > m_stall ||
               (PhaseFrames() > m_frameBudget && m_steps - m_phaseSteps >= m_stepBudget);
    }

    // Frames shown over the run, as of the last Note().
    uint64_t Frames() const { return m_frames; }
    // Frames shown since the phase began.
    uint64_t PhaseFrames() const { return m_frames - m_phaseFrames; }

    // What the run saw, for the failure's text; `found` says what the driver
    // found in place of what the phase expected.
    std::string Why(const std::string &found) const
    {
        using std::chrono::duration_cast;
        using std::chrono::seconds;
        const Clock::time_point now = Clock::now();
        std::string why = "phase \"" + m_phase + "\" expected " + m_expected + ", found " + found + "; " +
                          std::to_string(PhaseFrames()) + " frames shown in it (" + std::to_string(m_frameBudget) +
                          " allowed)";
        if (m_stepBudget != 0)
            why += " and " + std::to_string(m_steps - m_phaseSteps) + " steps (" + std::to_string(m_stepBudget) +
                   " allowed)";
        why += ", " + std::to_string(m_frames) + " in all; " +
               std::to_string(duration_cast<seconds>(now - m_phaseStart).count()) + " s in the phase, " +
               std::to_string(duration_cast<seconds>(now - m_start).count()) + " s in all, nothing moved for " +
               std::to_string(duration_cast<seconds>(now - m_moved).count()) + " s";
        return why;
    }

private:
    Clock::duration m_stall;
    Clock::time_point m_start;
    Clock::time_point m_moved;
    Clock::time_point m_phaseStart;
    std::string m_phase = "start";
    std::string m_expected = "a phase";
    uint32_t m_lastShown = 0;
    uint64_t m_frames = 0;
    uint64_t m_steps = 0;
    uint64_t m_phaseFrames = 0;
    uint64_t m_phaseSteps = 0;
    uint64_t m_frameBudget = UINT64_MAX;
    uint64_t m_stepBudget = 0;
};

} // namespace vexlo::test
