// A stream reader for the fuzz targets: the stream handed out in reads whose
// sizes one input byte chooses.
#pragma once

#include "fuzz_check.h"

#include "liveview/stream_framer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vexlo::fuzz {

// Hands out the stream in reads whose sizes follow a small generator seeded by
// one byte: 0 gives every read the room offered; otherwise the reads are at
// most 3, 16, 256 or 1400 bytes (by the seed's low bits) and vary below that.
class CutReader final : public IStreamReader {
public:
    CutReader(const uint8_t *data, size_t size, uint8_t cut) : m_data(data), m_size(size), m_state(cut)
    {
        static constexpr size_t kLimits[] = {3, 16, 256, kStreamReadSize};
        m_limit = kLimits[cut & 3];
    }

    int Receive(uint8_t *buffer, size_t capacity) override
    {
        FUZZ_CHECK(capacity >= 1 && capacity <= kStreamReadSize);
        if (m_pos == m_size)
            return -1;
        size_t n = capacity;
        if (m_state != 0) {
            m_state = m_state * 1103515245u + 12345u;
            n = std::min(n, 1 + (m_state >> 8) % m_limit);
        }
        n = std::min(n, m_size - m_pos);
        std::memcpy(buffer, m_data + m_pos, n);
        m_pos += n;
        return static_cast<int>(n);
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
    uint32_t m_state;
    size_t m_limit;
};

} // namespace vexlo::fuzz
