// Fuzz target: the live stream cut into frames. The first two bytes configure
// the frame-header parser (parser_config.h), the third chooses how the network
// reads are cut, the rest is the stream. The socket slot is a heap block of
// exactly one slot, so that a picture written past it shows.
#include "fuzz_check.h"
#include "parser_config.h"

#include "cut_reader.h"
#include "liveview/stream_framer.h"

#include <memory>

using namespace vexlo;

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
    fuzz::CutReader reader(data + kConfig, size - kConfig, data[2]);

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
