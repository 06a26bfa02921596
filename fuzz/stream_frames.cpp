// Fuzz target: a well-formed live stream (frame headers from the system's
// encoder with the fields the input chooses, each followed by its picture)
// cut into network reads (fuzz/cut_reader.h) anywhere. Every picture must come out of the framer
// whole and in order, whatever the cuts; a picture longer than the socket slot
// is skipped, and the framer finds the frame behind it.
#include "cut_reader.h"
#include "fuzz_check.h"

#include "liveview/frame_header_encoder.h"
#include "liveview/picture_bytes.h"
#include "liveview/recording_effects.h"
#include "liveview/stream_framer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace vexlo;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes NewHeader(FuzzedDataProvider &in, uint32_t length, bool familyC, uint8_t &channel)
{
    const uint8_t f = in.ConsumeIntegral<uint8_t>();
    NewHeaderFields h;
    h.dwFrameLength = length;
    h.bLengthCountsHeader = familyC;
    h.byChannel = channel;
    h.byStreamMode = channel;
    if (f & 0x01)
        h.wMotionDetect = in.ConsumeIntegral<uint16_t>();
    if (f & 0x02)
        h.wEventWord128 = in.ConsumeIntegral<uint16_t>();
    if (f & 0x04)
        h.wEventWord512 = in.ConsumeIntegral<uint16_t>();
    if (f & 0x08)
        h.dwTimeValue = in.ConsumeIntegral<uint32_t>();
    if (f & 0x10)
        h.dwPackedDateTime = in.ConsumeIntegral<uint32_t>();
    if (f & 0x20)
        h.szText = HeaderText(in.ConsumeBytesAsString(16));
    if (f & 0x40)
        h.byOption = in.ConsumeIntegral<uint8_t>();
    if (f & 0x80) {
        FrameHeaderExtension e;
        e.wExtension = in.ConsumeIntegral<uint16_t>();
        e.byImageSize = in.ConsumeIntegral<uint8_t>();
        e.byRetrState = in.ConsumeIntegral<uint8_t>();
        e.byCameraMode = in.ConsumeIntegral<uint8_t>();
        h.extension = e;
        if (e.wExtension & kExtChannel16)
            channel = 16;
    }
    return EncodeRtphNewHeader(h);
}

Bytes FlagHeader(FuzzedDataProvider &in, uint32_t length, uint8_t channel)
{
    const uint16_t f = in.ConsumeIntegral<uint16_t>();
    FlagHeaderFields h;
    h.dwFrameLength = length;
    h.byStreamMode = channel;
    if (f & 0x0001)
        h.szText = HeaderText(in.ConsumeBytesAsString(16));
    if (f & 0x0002)
        h.byRetrState = in.ConsumeIntegral<uint8_t>();
    if (f & 0x0004)
        h.byImageSize = in.ConsumeIntegral<uint8_t>();
    if (f & 0x0008)
        h.byOption = in.ConsumeIntegral<uint8_t>();
    if (f & 0x0010)
        h.dwTimeValue = in.ConsumeIntegral<uint32_t>();
    if (f & 0x0020)
        h.byChannel = in.ConsumeIntegral<uint8_t>();
    if (f & 0x0040)
        h.wEventWord128 = in.ConsumeIntegral<uint16_t>();
    if (f & 0x0080)
        h.wMotionDetect = in.ConsumeIntegral<uint16_t>();
    if (f & 0x0100)
        h.wEventWord512 = in.ConsumeIntegral<uint16_t>();
    h.bNetworkBackup = f & 0x0200;
    h.bVideoLoss = f & 0x0400;
    if (f & 0x0800)
        h.dwPackedDateTime = in.ConsumeIntegral<uint32_t>();
    return EncodeRtphFlagHeader(h);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const uint8_t form = in.ConsumeIntegral<uint8_t>();
    const uint8_t cut = in.ConsumeIntegral<uint8_t>();
    const bool newForm = form & 1;
    const bool familyC = newForm && (form & 2);

    // The frames: each a header and a picture of 6 or more bytes; the new
    // form's 16-bit length bounds its pictures. (A header without a picture is
    // not made: the bytes behind it are taken for a picture that does not begin
    // FF D8, and the skip that follows costs the next frame.)
    struct Expected {
        size_t at;     // of the picture in the stream
        uint32_t size;
        uint8_t channel;
    };
    std::vector<Expected> expected;
    constexpr size_t kMaxStream = 2 * kSocketSlotSize;
    Bytes stream;
    uint8_t next = 0;
    for (; in.remaining_bytes() > 0 && expected.size() < 16 && stream.size() < kMaxStream; next = (next + 1) & 0x0F) {
        uint8_t channel = next;
        const uint8_t kind = in.ConsumeIntegral<uint8_t>();
        uint32_t length = in.ConsumeIntegralInRange<uint32_t>(6, 64);
        if ((kind & 3) == 1)
            length = in.ConsumeIntegralInRange<uint32_t>(6, 3000);
        else if ((kind & 3) == 2)
            length = newForm ? in.ConsumeIntegralInRange<uint32_t>(6, 65000)
                             : in.ConsumeIntegralInRange<uint32_t>(kSocketSlotSize - 2, kSocketSlotSize + 2);
        const Bytes header = newForm ? NewHeader(in, length, familyC, channel) : FlagHeader(in, length, channel);
        stream.insert(stream.end(), header.begin(), header.end());
        if (length <= kSocketSlotSize)
            expected.push_back({stream.size(), length, channel});
        const Bytes picture = test::PictureBytes(length, channel);
        stream.insert(stream.end(), picture.begin(), picture.end());
    }

    // A frame behind them whose picture is longer than a read: the framer
    // takes a frame out of the bytes it carries only after a further read, so
    // the stream must go on after the last frame that is checked.
    const Bytes flush = newForm ? NewHeader(in, 3000, familyC, next) : FlagHeader(in, 3000, next);
    stream.insert(stream.end(), flush.begin(), flush.end());
    const Bytes flushPicture = test::PictureBytes(3000, 0);
    stream.insert(stream.end(), flushPicture.begin(), flushPicture.end());

    static const std::unique_ptr<uint8_t[]> slot(new uint8_t[kSocketSlotSize]);
    test::RecordingEffects fx;
    fx.family = familyC ? ModelFamily::C : ModelFamily::None;
    CFrameHeaderParser parser(&fx);
    parser.m_bNewHeader = newForm;
    std::atomic<uint32_t> received{0};
    StreamFramer framer(parser, received);
    fuzz::CutReader reader(stream.data(), stream.size(), cut);
    for (const Expected &e : expected) {
        RTPH_Struct record;
        uint32_t frameLength = 0;
        const FramerResult r = framer.NextFrame(reader, std::span<uint8_t>(slot.get(), kSocketSlotSize), record,
                                                frameLength);
        FUZZ_CHECK(r == FramerResult::Frame);
        FUZZ_CHECK(frameLength == e.size && record.byStreamMode == e.channel);
        FUZZ_CHECK(std::memcmp(slot.get(), stream.data() + e.at, e.size) == 0);
    }
    return 0;
}
