/*
 * Turns a RIFF WAVE file into a sound that can be looped, and plays it. ParseWave walks the chunk
 * list and reports where the whole-frame PCM data lies. CAlarmSound::Load reads the file, or
 * alarm.wav in the program folder when it cannot be read, and copies that byte range into a
 * shared, immutable AlarmSoundData. PlayAudioWavThread opens an IAudioSink with the parsed format
 * and refills one kAlarmBufferBytes buffer through LoopFill until the stop token fires or the sink
 * fails; the position carries from one call to the next, so the sound wraps without a gap.
 */
#include "liveview/alarm_sound.h"

#include "core/trace_log.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

namespace vexlo {

namespace {

constexpr size_t kRiffHeaderBytes = 12;
constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kFormatFieldBytes = 16;

uint16_t U16(std::span<const uint8_t> b, size_t at)
{
    return GetLe16(b.subspan(at, 2).data());
}

uint32_t U32(std::span<const uint8_t> b, size_t at)
{
    return GetLe32(b.subspan(at, 4).data());
}

// Compares the 4-byte chunk id at `at`. With anyCase the file's byte is lowered first, so `id`
// must be given in lower case.
bool IdIs(std::span<const uint8_t> b, size_t at, const char *id, bool anyCase)
{
    for (size_t i = 0; i < 4; ++i) {
        const int c = b[at + i];
        if (anyCase ? std::tolower(c) != id[i] : c != id[i])
            return false;
    }
    return true;
}

WaveParseResult Bad(const char *why)
{
    WaveParseResult r;
    r.error = why;
    return r;
}

// Returns the first reason the format cannot be played, or null. Because channels are 1 or 2 and
// bits are 8 or 16, an accepted nBlockAlign is 1, 2 or 4 and never 0, which ParseWave relies on
// when it trims to whole frames.
const char *FormatError(const WaveFormat &f)
{
    if (f.wFormatTag != kWaveFormatPcm)
        return "not PCM";
    if (f.nChannels != 1 && f.nChannels != 2)
        return "not 1 or 2 channels";
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16)
        return "not 8 or 16 bits";
    if (f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8)
        return "block alignment does not match the channels and bits";
    if (f.nSamplesPerSec == 0)
        return "sample rate 0";
    return nullptr;
}

} // namespace

WaveParseResult ParseWave(std::span<const uint8_t> file)
{
    const size_t size = file.size();
    if (size < kRiffHeaderBytes)
        return Bad("shorter than the RIFF header");
    bool haveFormat = false;
    WaveFormat format;
    // pos is the offset of the current chunk header. It only moves to points no further than the
    // file's end, so size - pos cannot wrap.
    size_t pos = kRiffHeaderBytes;
    for (;;) {
        if (size - pos < kChunkHeaderBytes)
            return Bad("the file ends before a data chunk");
        const uint32_t chunkSize = U32(file, pos + 4);
        const size_t body = pos + kChunkHeaderBytes;
        const size_t left = size - body;
        if (IdIs(file, pos, "data", true)) {
            if (!haveFormat)
                return Bad("no format chunk before the data chunk");
            // Example: block alignment 4, a declared size of 1000, but only 998 bytes left. 998 is
            // kept, then 998 % 4 = 2 is cut, leaving 996.
            size_t dataSize = std::min<size_t>(chunkSize, left);
            dataSize -= dataSize % format.nBlockAlign;
            if (dataSize == 0)
                return Bad("the data chunk holds no sound");
            WaveParseResult r;
            r.result = WaveParse::Ok;
            r.format = format;
            r.dataOffset = body;
            r.dataSize = dataSize;
            return r;
        }
        // Only the first format chunk is read; a later one is skipped like any other chunk. Any
        // fields past the first 16 bytes are ignored.
        if (!haveFormat && IdIs(file, pos, "fmt ", false)) {
            if (chunkSize < kFormatFieldBytes || left < kFormatFieldBytes)
                return Bad("format chunk too short");
            format.wFormatTag = U16(file, body);
            format.nChannels = U16(file, body + 2);
            format.nSamplesPerSec = U32(file, body + 4);
            format.nAvgBytesPerSec = U32(file, body + 8);
            format.nBlockAlign = U16(file, body + 12);
            format.wBitsPerSample = U16(file, body + 14);
            if (const char *why = FormatError(format))
                return Bad(why);
            haveFormat = true;
        }
        // RIFF pads every odd-sized chunk with one byte.
        const uint64_t skip = uint64_t{chunkSize} + (chunkSize & 1u);
        if (skip > left)
            return Bad("the file ends before a data chunk");
        pos = body + static_cast<size_t>(skip);
    }
}

void LoopFill(std::span<const uint8_t> samples, uint32_t &position, std::span<uint8_t> buffer)
{
    const size_t count = samples.size();
    size_t done = 0;
    // A position at or past the end restarts at 0. Example: 10 samples, position 7, an 8-byte
    // buffer gives 3 bytes from 7 to 9, a wrap, then 5 bytes from 0, and position ends at 5.
    size_t at = position < count ? position : 0;
    while (done < buffer.size()) {
        const size_t n = std::min(buffer.size() - done, count - at);
        std::memcpy(buffer.data() + done, samples.data() + at, n);
        done += n;
        at += n;
        // Wrapping here keeps count - at above zero, so with non-empty samples every pass copies
        // at least one byte.
        if (at == count)
            at = 0;
    }
    position = static_cast<uint32_t>(at);
}

int CAlarmSound::Load(const std::string &path)
{
    m_strWavPath = path;
    // The old sound is dropped before reading, so any failure leaves Sound() null and Error() set.
    m_pSound.reset();
    m_strError.clear();

    std::string bytes;
    std::string opened = path;
    FileResult read = ReadWholeFile(path, bytes);
    // Only a failed read of `path` tries the fallback; a file that reads but does not parse does
    // not. When both reads fail, the fallback's read error is reported.
    if (!read.ok) {
        opened = ProgramFolder() + "alarm.wav";
        read = ReadWholeFile(opened, bytes);
    }
    if (!read.ok) {
        m_strError = read.error;
        return 0;
    }
    const std::span<const uint8_t> file(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    const WaveParseResult parsed = ParseWave(file);
    if (parsed.result != WaveParse::Ok) {
        m_strError = opened + ": " + parsed.error;
        return 0;
    }
    // The samples are copied out of `bytes`, which is freed on return. A failed allocation becomes
    // an error instead of an exception.
    try {
        auto sound = std::make_shared<AlarmSoundData>();
        sound->format = parsed.format;
        sound->samples.assign(file.begin() + static_cast<std::ptrdiff_t>(parsed.dataOffset),
                              file.begin() + static_cast<std::ptrdiff_t>(parsed.dataOffset + parsed.dataSize));
        m_pSound = std::move(sound);
    } catch (const std::bad_alloc &) {
        m_strError = opened + ": out of memory";
        return 0;
    }
    return 1;
}

int PlayAudioWavThread(std::stop_token stop, const AlarmSoundData &sound, IAudioSink &sink)
{
    // When the sink cannot open, nothing plays and the function returns -1 without calling Close.
    if (!sink.Open(sound.format)) {
        DebugTraceLine("PlayAudioWavThread: the sound output cannot be opened");
        return -1;
    }
    std::vector<uint8_t> buffer(kAlarmBufferBytes);
    uint32_t position = 0;
    int result = 0;
    while (!stop.stop_requested()) {
        LoopFill(sound.samples, position, buffer);
        // A Write that fails because the stop came is the normal end and returns 0; only a failure
        // without a stop gives -1. Close runs on both paths.
        if (!sink.Write(buffer, stop)) {
            if (!stop.stop_requested()) {
                DebugTraceLine("PlayAudioWavThread: the sound output failed");
                result = -1;
            }
            break;
        }
    }
    sink.Close();
    return result;
}

} // namespace vexlo
