// Fuzz target: the frame headers in front of the live pictures, in the form and
// for the model family and alarm switches that the first two bytes choose. The
// rest is a run of headers back to back, each decoded and then applied, so
// that the alarm route sees a sequence of event words.
#include "fuzz_check.h"
#include "parser_config.h"

#include <vector>

using namespace vexlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < fuzz::kParserConfigBytes)
        return 0;
    test::RecordingEffects fx;
    CFrameHeaderParser parser(&fx);
    fuzz::ConfigureParser(data[0], data[1], parser, fx);
    const size_t maxLength = parser.m_bNewHeader ? kMaxNewHeaderLength : kMaxFlagHeaderLength;

    // The headers on a heap block of their own size, so that a read past the
    // end shows.
    const std::vector<uint8_t> bytes(data + fuzz::kParserConfigBytes, data + size);
    size_t pos = 0;
    while (pos < bytes.size()) {
        const uint8_t *at = bytes.data() + pos;
        const size_t left = bytes.size() - pos;
        const DecodedFrameHeader h = parser.Decode(at, left);
        uint32_t headerLength = 0;
        RTPH_Struct record;
        parser.Apply(h, headerLength, record);
        if (h.result != HeaderParse::Ok)
            break;

        FUZZ_CHECK(h.headerLength >= 4 && h.headerLength <= left && h.headerLength <= maxLength);
        FUZZ_CHECK(h.record.dwHeaderLength == h.headerLength);
        FUZZ_CHECK(headerLength == h.headerLength);
        FUZZ_CHECK(parser.LastRecord().dwHeaderLength == h.headerLength);
        // The header alone decodes the same (unless a skipped extension block
        // needs the byte behind the header to tell), and any part of it is
        // incomplete.
        if (!(h.bNewForm && (h.wFlags & kNewExtension) && !h.bExtensionTaken)) {
            const DecodedFrameHeader alone = parser.Decode(at, h.headerLength);
            FUZZ_CHECK(alone.result == HeaderParse::Ok && alone.headerLength == h.headerLength &&
                       alone.record.dwFrameLength == h.record.dwFrameLength);
        }
        for (size_t cut = 0; cut < h.headerLength; ++cut)
            FUZZ_CHECK(parser.Decode(at, cut).result == HeaderParse::Incomplete);
        pos += h.headerLength;
    }
    parser.ResetAlarmState();
    return 0;
}
