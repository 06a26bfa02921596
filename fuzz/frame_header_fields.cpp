// Fuzz target: frame headers written by the system's encoder (the simulator's
// and the tests') with fields the input chooses, read back by the parser. Every
// field must read back as it was written, in both forms and for family C's
// length that counts the header.
#include "fuzz_check.h"

#include "liveview/frame_header_encoder.h"
#include "liveview/recording_effects.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <optional>
#include <vector>

using namespace vexlo;

namespace {

template <typename T> std::optional<T> Maybe(FuzzedDataProvider &in)
{
    // One bool chooses whether the field is written at all. An absent field is expected to read
    // back as 0, as the value_or(0) checks below require.
    return in.ConsumeBool() ? std::optional<T>(in.ConsumeIntegral<T>()) : std::nullopt;
}

std::optional<std::array<char, 16>> MaybeText(FuzzedDataProvider &in)
{
    // Takes up to 16 bytes of input, or fewer once the input runs out, and HeaderText makes the
    // 16-byte field from them. An absent text is later compared with 16 zero bytes.
    return in.ConsumeBool() ? std::optional(HeaderText(in.ConsumeBytesAsString(16))) : std::nullopt;
}

uint32_t GetLe32(const uint8_t *p)
{
    // Little-endian. The top byte is widened to uint32_t first, because p[3] alone promotes to int
    // and shifting it by 24 could reach the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool SameText(const char (&field)[16], const std::optional<std::array<char, 16>> &text)
{
    // All 16 bytes are compared, including any that follow a terminator.
    const std::array<char, 16> expected = text.value_or(std::array<char, 16>{});
    return std::memcmp(field, expected.data(), 16) == 0;
}

void CheckNewForm(FuzzedDataProvider &in, CFrameHeaderParser &parser, test::RecordingEffects &fx)
{
    NewHeaderFields f;
    f.bLengthCountsHeader = in.ConsumeBool();
    // The model family is set to match the length rule, so the parser reads the frame length the
    // way the encoder wrote it.
    fx.family = f.bLengthCountsHeader ? ModelFamily::C : ModelFamily::B;
    f.dwFrameLength = in.ConsumeIntegralInRange<uint32_t>(0, 65000);
    // Masked to 0–15, so the written stream mode below is also at most 15.
    f.byChannel = in.ConsumeIntegral<uint8_t>() & 0x0F;
    f.byStreamMode = in.ConsumeIntegral<uint8_t>() & 0x0F;
    f.wMotionDetect = Maybe<uint16_t>(in);
    f.wEventWord128 = Maybe<uint16_t>(in);
    f.wEventWord512 = Maybe<uint16_t>(in);
    f.dwTimeValue = Maybe<uint32_t>(in);
    f.dwPackedDateTime = Maybe<uint32_t>(in);
    f.szText = MaybeText(in);
    f.byOption = Maybe<uint8_t>(in);
    if (in.ConsumeBool()) {
        FrameHeaderExtension e;
        // Half the time this is the right mark. Otherwise it is any byte, which can still equal
        // the mark, so whether the block is taken is worked out from the mark's value, not from
        // this bool.
        e.byMark = in.ConsumeBool() ? kHeaderExtensionMark : in.ConsumeIntegral<uint8_t>();
        e.byUnused = in.ConsumeIntegral<uint8_t>();
        e.wExtension = in.ConsumeIntegral<uint16_t>();
        e.byImageSize = in.ConsumeIntegral<uint8_t>();
        e.byRetrState = in.ConsumeIntegral<uint8_t>();
        e.byCameraMode = in.ConsumeIntegral<uint8_t>();
        f.extension = e;
    }
    // F bits that carry no data.
    f.wOtherFlags = in.ConsumeIntegral<uint16_t>() & 0xDE11;

    const std::vector<uint8_t> bytes = EncodeRtphNewHeader(f);
    // The whole encoding is offered, so the parser has every byte it might need.
    const DecodedFrameHeader h = parser.Decode(bytes.data(), bytes.size());
    const bool taken = f.extension && f.extension->byMark == kHeaderExtensionMark;
    const uint16_t e = taken ? f.extension->wExtension : 0;
    // A block without its mark is not taken: it is left for the picture.
    size_t length = bytes.size();
    // An untaken block leaves its 4 bytes plus one byte for each data flag it carries. For
    // example, kExtImageSize and kExtRetr set give 4 + 1 + 1 = 6 bytes fewer in the header.
    if (f.extension && !taken) {
        const uint16_t w = f.extension->wExtension;
        length -= 4 + ((w & kExtImageSize) ? 1 : 0) + ((w & kExtRetr) ? 1 : 0) + ((w & kExtCameraMode) ? 1 : 0);
    }
    FUZZ_CHECK(h.result == HeaderParse::Ok && h.bNewForm && h.headerLength == length);
    FUZZ_CHECK(h.bExtensionTaken == taken && h.wExtension == e);
    const RTPH_Struct &r = h.record;
    // Family C's length counted the whole encoded header, a block left behind too.
    const uint32_t frameLength = f.bLengthCountsHeader ? f.dwFrameLength + static_cast<uint32_t>(bytes.size() - length)
                                                       : f.dwFrameLength;
    // With family C and a 6-byte block left behind, a written length of 1000 is expected back as
    // 1006. The other family reads the written length unchanged.
    FUZZ_CHECK(r.dwFrameLength == frameLength && r.dwHeaderLength == length);
    FUZZ_CHECK(r.byChannel == f.byChannel);
    // A taken block with kExtChannel16 forces the mode to 16, a value the masked written mode can
    // never give.
    FUZZ_CHECK(r.byStreamMode == ((e & kExtChannel16) ? 16 : f.byStreamMode));
    FUZZ_CHECK(r.wMotionDetect == f.wMotionDetect.value_or(0));
    FUZZ_CHECK(r.wEventWord128 == f.wEventWord128.value_or(0));
    FUZZ_CHECK(r.wEventWord512 == f.wEventWord512.value_or(0));
    const uint32_t time = f.dwTimeValue.value_or(0);
    // Values from 0x33333333 up, whose product by 5 would reach 0xFFFFFFFF, are expected as 0.
    // Below that, the value times 5 is expected.
    FUZZ_CHECK(r.dwTimeStamp == (time < 0x33333333u ? time * 5 : 0));
    // An absent packed date is expected as a default DeviceTime.
    FUZZ_CHECK(r.stTime == (f.dwPackedDateTime ? UnpackDeviceTime(*f.dwPackedDateTime) : DeviceTime{}));
    FUZZ_CHECK(SameText(r.szText, f.szText));
    FUZZ_CHECK(r.byOption == f.byOption.value_or(0));
    FUZZ_CHECK(r.byImageSize == ((e & kExtImageSize) ? f.extension->byImageSize : 0));
    FUZZ_CHECK(r.bVideoLoss == ((e & kExtVideoLoss) ? 1 : 0));
    FUZZ_CHECK(h.byRetrState == ((e & kExtRetr) ? f.extension->byRetrState : 0));
    FUZZ_CHECK(h.byCameraMode == ((e & kExtCameraMode) ? f.extension->byCameraMode : 0));
    uint32_t headerLength = 0;
    RTPH_Struct record;
    // Apply runs last, after every field has been checked, so the recording effects see a header
    // that decoded correctly. Its outputs are not compared.
    parser.Apply(h, headerLength, record);
}

void CheckFlagForm(FuzzedDataProvider &in, CFrameHeaderParser &parser)
{
    FlagHeaderFields f;
    f.dwFrameLength = Maybe<uint32_t>(in);
    f.szText = MaybeText(in);
    f.byRetrState = Maybe<uint8_t>(in);
    f.byImageSize = Maybe<uint8_t>(in);
    f.byOption = Maybe<uint8_t>(in);
    f.dwTimeValue = Maybe<uint32_t>(in);
    f.byChannel = Maybe<uint8_t>(in);
    f.wEventWord128 = Maybe<uint16_t>(in);
    f.wMotionDetect = Maybe<uint16_t>(in);
    f.wEventWord512 = Maybe<uint16_t>(in);
    f.bNetworkBackup = in.ConsumeBool();
    f.byStreamMode = Maybe<uint8_t>(in);
    f.bVideoLoss = in.ConsumeBool();
    f.dwPackedDateTime = Maybe<uint32_t>(in);
    f.dwOtherFlags = in.ConsumeIntegral<uint32_t>();

    const std::vector<uint8_t> bytes = EncodeRtphFlagHeader(f);
    const DecodedFrameHeader h = parser.Decode(bytes.data(), bytes.size());
    // The flag form never leaves bytes behind, so the header is the whole encoding.
    FUZZ_CHECK(h.result == HeaderParse::Ok && !h.bNewForm && h.headerLength == bytes.size());
    const RTPH_Struct &r = h.record;
    // The record keeps the raw first word. Only the bits above the low fourteen must match what
    // the input chose; the low fourteen are not compared with it.
    FUZZ_CHECK(r.dwHeaderFlags == GetLe32(bytes.data()) && (r.dwHeaderFlags & ~0x3FFFu) == (f.dwOtherFlags & ~0x3FFFu));
    FUZZ_CHECK(r.dwFrameLength == f.dwFrameLength.value_or(0));
    FUZZ_CHECK(SameText(r.szText, f.szText));
    FUZZ_CHECK(h.byRetrState == f.byRetrState.value_or(0));
    FUZZ_CHECK(r.byImageSize == f.byImageSize.value_or(0));
    FUZZ_CHECK(r.byOption == f.byOption.value_or(0));
    // Unlike the new form there is no cutoff here: the product wraps modulo 2^32.
    FUZZ_CHECK(r.dwTimeStamp == f.dwTimeValue.value_or(0) * 5u);
    FUZZ_CHECK(r.byChannel == f.byChannel.value_or(0));
    FUZZ_CHECK(r.wEventWord128 == f.wEventWord128.value_or(0));
    FUZZ_CHECK(r.wMotionDetect == f.wMotionDetect.value_or(0));
    FUZZ_CHECK(r.wEventWord512 == f.wEventWord512.value_or(0));
    FUZZ_CHECK(r.byStreamMode == f.byStreamMode.value_or(0));
    // This field is a plain bool rather than an optional, so it reads back as 1 or 0.
    FUZZ_CHECK(r.bVideoLoss == (f.bVideoLoss ? 1 : 0));
    FUZZ_CHECK(r.stTime == (f.dwPackedDateTime ? UnpackDeviceTime(*f.dwPackedDateTime) : DeviceTime{}));
    uint32_t headerLength = 0;
    RTPH_Struct record;
    parser.Apply(h, headerLength, record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    test::RecordingEffects fx;
    CFrameHeaderParser parser(&fx);
    // The first bool chooses the form and also tells the parser which form to expect. Once the
    // input runs out, FuzzedDataProvider yields false and zeros, so even a short input builds a
    // whole header with its fields absent.
    parser.m_bNewHeader = in.ConsumeBool();
    if (parser.m_bNewHeader)
        CheckNewForm(in, parser, fx);
    else
        CheckFlagForm(in, parser);
    return 0;
}
