// Fuzz target: the live stream cut into frames. The first two bytes configure
// the frame-header parser (parser_config.h), the third chooses how the network
// reads are cut, the rest is the stream. The socket slot is a heap block of
// exactly one slot, so that a picture written past it shows.
#include "fuzz_check.h"
#include "parser_config.h"

#include "liveview/stream_framer.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace vexlo;

namespace {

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr size_t kConfig = fuzz::kParserConfigBytes + 1;
    if (size < kConfig)
        return 0;
    static const std::unique_ptr<uint8_t[]> slot(new uint8_t[kSocketSlotSize]);

    test::RecordingEffects fx;
    CFrameHeaderParser parser(&fx);
    fuzz::ConfigureParser(data[0], data[1], parser, fx);
    std::atomic<uint32_t> received{0};
    StreamFramer framer(parser, received);
    CutReader reader(data + kConfig, size - kConfig, data[2]);

    for (;;) {
        RTPH_Struct record;
        uint32_t frameLength = 0;
        const FramerResult r = framer.NextFrame(reader, std::span<uint8_t>(slot.get(), kSocketSlotSize), record,
                                                frameLength);
        FUZZ_CHECK(framer.CarryCount() <= kStreamReadSize);
        if (r != FramerResult::Frame)
            break;
        FUZZ_CHECK(frameLength > 0 && frameLength <= kSocketSlotSize);
        FUZZ_CHECK(frameLength == record.dwFrameLength);
        FUZZ_CHECK(IsJpegStart(slot.get()));
    }
    return 0;
}
