#include "liveview/alarm_audio.h"

#include "core/trace_log.h"
#include "core/vexlo_app.h"
#include "liveview/alsa_sink.h"
#include "platform/thread.h"
#include "platform/timings.h"

#include <system_error>

namespace vexlo {

CAlarmAudio::CAlarmAudio(NamedThread &thread, std::mutex &threadLock, SinkFactory sinks)
    : m_Thread(thread), m_ThreadLock(threadLock), m_Sinks(std::move(sinks))
{
    if (!m_Sinks)
        m_Sinks = [] { return MakeAlsaAudioSink(); };
}

CAlarmAudio::~CAlarmAudio()
{
    Silence();
}

CAlarmAudio::StartResult CAlarmAudio::Start(const std::string &wavPath)
{
    if (m_bAlarmSoundRequested.load())
        return StartResult::AlreadyRequested;
    {
        // A sound still running is told to end while the new file loads.
        std::lock_guard lock(m_ThreadLock);
        m_Thread.RequestStop();
    }
    if (!m_Sound.Load(wavPath)) {
        DebugTraceLine("CAlarmAudio::Start: " + m_Sound.Error());
        return StartResult::LoadFailed;
    }
    // The thread holds its own references: the slot may be stopped by the
    // release of the login resources after this object is gone.
    std::shared_ptr<const AlarmSoundData> sound = m_Sound.Sound();
    std::shared_ptr<IAudioSink> sink = m_Sinks();
    {
        std::lock_guard lock(m_ThreadLock);
        StopThread(m_Thread, Ms(Timing::AlarmSoundThreadStopWait));
        try {
            m_Thread = NamedThread("PlayAudioWav", [sound, sink](std::stop_token stop) {
                PlayAudioWavThread(std::move(stop), *sound, *sink);
            });
        } catch (const std::system_error &) {
            return StartResult::ThreadFailed;
        }
    }
    m_bAlarmSoundPlaying = true;
    m_bAlarmSoundRequested = true;
    return StartResult::Started;
}

void CAlarmAudio::Stop()
{
    m_bAlarmSoundRequested = false;
    m_bAlarmSoundPlaying = false;
    EndThread();
}

void CAlarmAudio::Silence()
{
    m_bAlarmSoundPlaying = false;
    EndThread();
}

void CAlarmAudio::EndThread()
{
    std::lock_guard lock(m_ThreadLock);
    StopThread(m_Thread, Ms(Timing::AlarmSoundThreadStopWait));
}

} // namespace vexlo
