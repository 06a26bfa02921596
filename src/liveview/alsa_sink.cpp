/*
 * Plays sound on an ALSA playback PCM opened non-blocking, behind IAudioSink. Open sets the sample
 * format and a latency derived from the byte rate, then creates an eventfd. Write pushes frames
 * with snd_pcm_writei. When the device is full it polls the PCM's descriptors together with that
 * eventfd, which a stop callback signals so the wait ends at once. Close drops queued frames and
 * releases both descriptors, and Open calls it before reopening. ALSA library errors go to the
 * debug trace, installed once per process.
 */
#include "liveview/alsa_sink.h"

#include "core/trace_log.h"
#include "platform/handle.h"

#include <alsa/asoundlib.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace vexlo {

namespace {

// The original kept eight 8,000-byte buffers queued; the device's queue holds
// as much, but never more than half a second, so a stop is heard promptly even
// where dropping the queue takes effect late.
constexpr uint64_t kQueueBytes = 8 * kAlarmBufferBytes;
constexpr uint64_t kMaxLatencyUs = 500000;

// ALSA reports its errors on stderr by default; the client's go to the debug trace.
void AlsaErrorToTrace(const char *file, int line, const char *function, int err, const char *fmt, ...)
{
    // Text longer than the buffer is cut by vsnprintf. A null file or function prints as empty.
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    char lineText[768];
    std::snprintf(lineText, sizeof lineText, "ALSA %s:%d %s: %s (%d)", file ? file : "", line,
                  function ? function : "", text, err);
    DebugTraceLine(lineText);
}

void RouteAlsaErrors()
{
    // The handler is global to the ALSA library, so it is installed only once however many sinks
    // open.
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(AlsaErrorToTrace); });
}

struct PcmClose {
    void operator()(snd_pcm_t *pcm) const { snd_pcm_close(pcm); }
};

class CAlsaAudioSink final : public IAudioSink {
public:
    explicit CAlsaAudioSink(std::string device) : m_strDevice(std::move(device)) {}
    ~CAlsaAudioSink() override { Close(); }

    bool Open(const WaveFormat &format) override
    {
        Close();
        RouteAlsaErrors();
        snd_pcm_t *raw = nullptr;
        // Opened non-blocking, so a full device makes writei return -EAGAIN and the wait can also
        // watch the stop.
        if (snd_pcm_open(&raw, m_strDevice.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
            return false;
        // Owned from here, so each early failure below closes the PCM and leaves the sink closed.
        std::unique_ptr<snd_pcm_t, PcmClose> pcm(raw);
        const snd_pcm_format_t sampleFormat = format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
        // Example: 44,100 Hz stereo 16-bit has block alignment 4, which is 176,400 bytes a second.
        // 64,000 queued bytes is then 362,811 µs. An 8,000 Hz mono 8-bit sound would give 8 s and
        // is capped at 500,000 µs.
        const uint64_t bytesPerSecond = uint64_t{format.nSamplesPerSec} * format.nBlockAlign;
        const uint64_t latencyUs = std::min(kMaxLatencyUs, bytesPerSecond ? kQueueBytes * 1000000 / bytesPerSecond
                                                                          : kMaxLatencyUs);
        if (snd_pcm_set_params(pcm.get(), sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.nChannels,
                               format.nSamplesPerSec, 1, static_cast<unsigned>(latencyUs)) < 0)
            return false;
        const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0)
            return false;
        m_wake.Reset(wake);
        m_pcm = std::move(pcm);
        m_frameBytes = format.nBlockAlign;
        return true;
    }

    bool Write(std::span<const uint8_t> bytes, std::stop_token stop) override
    {
        if (!m_pcm || m_frameBytes == 0)
            return false;
        // Writing to the eventfd makes it readable, which ends the poll in WaitForRoom. If the
        // stop is already requested, the callback runs right here.
        std::stop_callback wakeOnStop(stop, [this] {
            const uint64_t one = 1;
            static_cast<void>(!::write(m_wake.Get(), &one, sizeof one));
        });
        const uint8_t *data = bytes.data();
        // Only whole frames are written; trailing bytes short of a frame are ignored.
        snd_pcm_uframes_t frames = bytes.size() / m_frameBytes;
        while (frames > 0) {
            if (stop.stop_requested())
                return false;
            const snd_pcm_sframes_t n = snd_pcm_writei(m_pcm.get(), data, frames);
            if (n == -EAGAIN) {
                if (!WaitForRoom())
                    return false;
                continue;
            }
            if (n < 0) {
                // An underrun (or a suspend) is recovered; anything else ends the sound.
                if (snd_pcm_recover(m_pcm.get(), static_cast<int>(n), 1) < 0)
                    return false;
                continue;
            }
            // writei may take fewer frames than offered; the rest is offered again on the next
            // pass.
            data += static_cast<size_t>(n) * m_frameBytes;
            frames -= static_cast<snd_pcm_uframes_t>(n);
        }
        return true;
    }

    void Close() override
    {
        if (m_pcm) {
            // snd_pcm_drop discards queued frames instead of playing them out, so a stop goes
            // quiet at once.
            snd_pcm_drop(m_pcm.get());
            m_pcm.reset();
        }
        m_wake.Reset();
        // A zero frame size makes later Writes return false until the next Open.
        m_frameBytes = 0;
    }

private:
    // Waits until the device has room or the wake descriptor fires (stop).
    // False on the stop or a failed wait.
    bool WaitForRoom()
    {
        // fds[0] is the wake eventfd and the PCM's own descriptors follow it, so one poll waits on
        // both.
        const int count = snd_pcm_poll_descriptors_count(m_pcm.get());
        if (count <= 0)
            return false;
        std::vector<pollfd> fds(static_cast<size_t>(count) + 1);
        fds[0] = {m_wake.Get(), POLLIN, 0};
        if (snd_pcm_poll_descriptors(m_pcm.get(), fds.data() + 1, static_cast<unsigned>(count)) < 0)
            return false;
        for (;;) {
            // The poll has no timeout: only device readiness, an error or the stop ends the wait.
            // A signal interruption retries.
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            // The eventfd is never read, so once signalled it stays readable and every later wait
            // ends at once until Close replaces it.
            if (fds[0].revents != 0)
                return false;
            unsigned short revents = 0;
            // ALSA translates the raw descriptor events into what they mean for the PCM before
            // POLLOUT is tested.
            if (snd_pcm_poll_descriptors_revents(m_pcm.get(), fds.data() + 1, static_cast<unsigned>(count),
                                                 &revents) < 0)
                return false;
            // POLLERR: the next write reports the state and recovers it.
            if (revents & (POLLOUT | POLLERR))
                return true;
        }
    }

    std::string m_strDevice;
    std::unique_ptr<snd_pcm_t, PcmClose> m_pcm;
    UniqueFd m_wake;
    size_t m_frameBytes = 0;
};

} // namespace

std::unique_ptr<IAudioSink> MakeAlsaAudioSink(std::string device)
{
    // The device name is passed to snd_pcm_open as given; nothing is opened until Open.
    return std::make_unique<CAlsaAudioSink>(std::move(device));
}

} // namespace vexlo
