// An audio sink that records what the alarm sound writes, and WAV files built
// in memory for the tests of the sound and of the windows that start it.
//
// The sink takes up to `capacity` bytes, then holds the writer as a full device
// would until the stop is requested. Every sink a factory makes shares one
// record, so a test sees the writes of each start.
#pragma once

#include "liveview/alarm_sound.h"
#include "support/time_scale.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace vexlo::test {

struct AudioRecord {
    std::mutex mutex;
    std::condition_variable changed;
    size_t capacity = 0;       // bytes taken before the writer is held
    bool openFails = false;    // Open reports no device
    bool writeFails = false;   // Write reports a device failure
    std::vector<WaveFormat> opened;
    std::vector<uint8_t> bytes; // every byte written, all starts together
    std::vector<size_t> writeSizes;
    int closes = 0;
    int heldWriters = 0; // writers waiting on a full device now

    // Waits (bounded) until `count` bytes have been written; false on time-out.
    bool WaitForBytes(size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(kUntestedWaitMs), [&] { return bytes.size() >= count; });
    }
    // Waits (bounded) until `count` sinks have been closed.
    bool WaitForCloses(int count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(kUntestedWaitMs), [&] { return closes >= count; });
    }
    std::vector<uint8_t> Bytes()
    {
        std::lock_guard lock(mutex);
        return bytes;
    }
};

class RecordingAudioSink final : public IAudioSink {
public:
    explicit RecordingAudioSink(std::shared_ptr<AudioRecord> record) : m_record(std::move(record)) {}

    bool Open(const WaveFormat &format) override
    {
        std::lock_guard lock(m_record->mutex);
        m_record->opened.push_back(format);
        m_record->changed.notify_all();
        return !m_record->openFails;
    }

    bool Write(std::span<const uint8_t> bytes, std::stop_token stop) override
    {
        std::unique_lock lock(m_record->mutex);
        if (m_record->writeFails)
            return false;
        m_record->writeSizes.push_back(bytes.size());
        const size_t room = m_record->capacity - std::min(m_record->capacity, m_record->bytes.size());
        const size_t n = std::min(room, bytes.size());
        m_record->bytes.insert(m_record->bytes.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        m_record->changed.notify_all();
        if (n == bytes.size())
            return true;
        // Full: hold the writer until the stop, as a device that plays no further would.
        ++m_record->heldWriters;
        m_record->changed.notify_all();
        m_wake.wait(lock, stop, [] { return false; });
        --m_record->heldWriters;
        return false;
    }

    void Close() override
    {
        std::lock_guard lock(m_record->mutex);
        ++m_record->closes;
        m_record->changed.notify_all();
    }

private:
    std::shared_ptr<AudioRecord> m_record;
    std::condition_variable_any m_wake;
};

inline std::function<std::unique_ptr<IAudioSink>()> RecordingSinkFactory(std::shared_ptr<AudioRecord> record)
{
    return [record] { return std::make_unique<RecordingAudioSink>(record); };
}

// ---- WAV files in memory ----

inline void PutLe(std::string &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

struct WavChunk {
    WavChunk(std::string chunkId, std::string chunkBody, std::optional<uint32_t> size = std::nullopt)
        : id(std::move(chunkId)), body(std::move(chunkBody)), declaredSize(size)
    {
    }
    std::string id;
    std::string body;
    std::optional<uint32_t> declaredSize; // the size field when it is not the body's
};

// "RIFF" <size> "WAVE" and the chunks, each odd-sized body followed by its pad byte.
inline std::string RiffFile(const std::vector<WavChunk> &chunks)
{
    std::string body = "WAVE";
    for (const WavChunk &c : chunks) {
        body += c.id;
        PutLe(body, c.declaredSize.value_or(static_cast<uint32_t>(c.body.size())), 4);
        body += c.body;
        if (c.body.size() % 2)
            body.push_back('\0');
    }
    std::string file = "RIFF";
    PutLe(file, static_cast<uint32_t>(body.size()), 4);
    return file + body;
}

// A format chunk body: tag, channels, rate, average bytes per second, block
// alignment (channels x bits / 8 unless given), bits, then `extra` bytes.
inline std::string FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                              std::optional<uint16_t> blockAlign = std::nullopt, size_t extra = 0)
{
    const uint16_t align = blockAlign.value_or(static_cast<uint16_t>(channels * bits / 8));
    std::string out;
    PutLe(out, tag, 2);
    PutLe(out, channels, 2);
    PutLe(out, rate, 4);
    PutLe(out, rate * align, 4);
    PutLe(out, align, 2);
    PutLe(out, bits, 2);
    out.append(extra, '\0');
    return out;
}

// `count` bytes that never repeat within 251 bytes, so a shifted or torn loop shows.
inline std::string SoundBytes(size_t count)
{
    std::string s(count, '\0');
    for (size_t i = 0; i < count; ++i)
        s[i] = static_cast<char>(i % 251);
    return s;
}

// An 8 kHz 8-bit mono PCM file holding `sound`.
inline std::string PcmWav(const std::string &sound)
{
    return RiffFile({{"fmt ", FormatBody(1, 1, 8000, 8)}, {"data", sound}});
}

} // namespace vexlo::test
