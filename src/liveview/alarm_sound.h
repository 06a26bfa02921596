// The alarm sound: a RIFF WAVE file read into memory and played in a loop on
// its own thread until the stop is requested.
//
// CAlarmSound::Load reads the file (read-only) and keeps the sound as an
// immutable value, so that a new alarm can load while the previous sound's
// thread is still on its way out. PlayAudioWavThread feeds the sound, 8,000
// bytes at a time and wrapping around at its end, into an audio sink that
// blocks until the device takes the bytes; the device paces the loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace vexlo {

// The format chunk's fields, as the file holds them.
struct WaveFormat {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    friend bool operator==(const WaveFormat &, const WaveFormat &) = default;
};

inline constexpr uint16_t kWaveFormatPcm = 1;

enum class WaveParse { Ok, Bad };

struct WaveParseResult {
    WaveParse result = WaveParse::Bad;
    WaveFormat format;
    size_t dataOffset = 0; // first byte of the sound in the file
    size_t dataSize = 0;   // whole frames, never past the end of the file
    const char *error = ""; // why the file was refused
};

// Reads a whole RIFF WAVE file: the 12-byte RIFF header (not examined), then
// chunks until the "data" chunk (its id in any case). The "fmt " chunk must come
// before it and hold PCM with 1 or 2 channels of 8 or 16 bits (block alignment
// channels x bits / 8, a non-zero rate); longer format chunks are fine. Odd-sized
// chunks are followed by their pad byte. A data size beyond the file is cut to
// what the file holds, and to whole frames; no sound left is Bad.
WaveParseResult ParseWave(std::span<const uint8_t> file);

// One loaded sound.
struct AlarmSoundData {
    WaveFormat format;
    std::vector<uint8_t> samples; // never empty
};

// Bytes of one write to the output: one of the original eight queue buffers.
inline constexpr size_t kAlarmBufferBytes = 8000;

// Fills `buffer` from `samples` starting at `position`, wrapping to the start of
// the samples as often as needed (the sound loops); `position` ends just behind
// the last byte copied. `samples` must not be empty.
void LoopFill(std::span<const uint8_t> samples, uint32_t &position, std::span<uint8_t> buffer);

class CAlarmSound {
public:
    // Reads the WAV file at `path`; when it cannot be opened, "alarm.wav" in the
    // program folder instead. 1 loaded; 0 when neither file opens or the file
    // that opened holds no playable sound (Error() says why).
    int Load(const std::string &path);

    const std::string &WavPath() const { return m_strWavPath; }
    // The sound of the last successful Load; null before one or after a failure.
    std::shared_ptr<const AlarmSoundData> Sound() const { return m_pSound; }
    const std::string &Error() const { return m_strError; }

private:
    std::string m_strWavPath;
    std::shared_ptr<const AlarmSoundData> m_pSound;
    std::string m_strError;
};

// Where the sound goes: the sound device (ALSA), or a recorder in tests.
class IAudioSink {
public:
    virtual ~IAudioSink() = default;
    // Opens the output for `format`; false when there is no device to play on.
    virtual bool Open(const WaveFormat &format) = 0;
    // Hands all of `bytes` (whole frames) to the output, waiting while the
    // device is full. False when `stop` was requested first (the wait ends at
    // once) or the device failed.
    virtual bool Write(std::span<const uint8_t> bytes, std::stop_token stop) = 0;
    // Drops whatever is still queued and closes the output.
    virtual void Close() = 0;
};

// The sound thread's body: opens `sink` with the sound's format and writes the
// looped sound until `stop` is requested, then drops the queue and closes the
// output. 0 after a stop; -1 when the output cannot be opened (nothing plays)
// or fails while playing.
int PlayAudioWavThread(std::stop_token stop, const AlarmSoundData &sound, IAudioSink &sink);

} // namespace vexlo
