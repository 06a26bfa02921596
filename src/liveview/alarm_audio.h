// The main window's alarm-sound switch (WM_POSTALARMAUDIO): one sound per
// alarm, started by the frame-header parser's start message and ended by its
// stop message; a click on the window silences it until the next alarm.
//
// The sound thread lives in the state object's slot h_PlayAudioWavThread, which
// the release of the login resources also stops; both take the slot's lock.
#pragma once

#include "liveview/alarm_sound.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace vexlo {

class NamedThread;

class CAlarmAudio {
public:
    using SinkFactory = std::function<std::unique_ptr<IAudioSink>()>;

    // `thread` and `threadLock`: the sound thread's slot and its guard.
    // `sinks` makes one output per start (the sound device when empty).
    CAlarmAudio(NamedThread &thread, std::mutex &threadLock, SinkFactory sinks = {});
    CAlarmAudio(const CAlarmAudio &) = delete;
    CAlarmAudio &operator=(const CAlarmAudio &) = delete;
    // Ends a sound still playing.
    ~CAlarmAudio();

    enum class StartResult {
        Started,          // the sound thread runs (it may still find no device)
        AlreadyRequested, // this alarm's sound was started before: nothing done
        LoadFailed,       // the WAV file did not load: the caller shows text 4096
        ThreadFailed,     // no thread could be started; the next start tries again
    };
    // Start message: loads `wavPath` (the "Trigger Wav Path" setting) and plays it
    // in a loop on a new sound thread, after ending any previous one.
    StartResult Start(const std::string &wavPath);
    // Stop message: the alarm is over; the sound ends and the next start plays.
    void Stop();
    // A click on the window: the sound ends but the alarm still counts as
    // sounded, so no new sound starts before the stop message.
    void Silence();

    bool Playing() const { return m_bAlarmSoundPlaying.load(); }     // m_bAlarmSoundPlaying
    bool Requested() const { return m_bAlarmSoundRequested.load(); } // m_bAlarmSoundRequested
    const CAlarmSound &Sound() const { return m_Sound; }

private:
    void EndThread();

    NamedThread &m_Thread;
    std::mutex &m_ThreadLock;
    SinkFactory m_Sinks;
    CAlarmSound m_Sound; // UI thread only
    // Read by the frame-header parser on the receive thread.
    std::atomic<bool> m_bAlarmSoundPlaying{false};
    std::atomic<bool> m_bAlarmSoundRequested{false};
};

} // namespace vexlo
