/*
 * Builds the bytes of a frame header in either the new form or the flag form, as the parser reads
 * them back. Each encoder first turns every optional field that has a value into its presence bit.
 * It then writes the fixed part and the present fields in the same order the parser reads them,
 * all little-endian. The new form's length word is written as a placeholder and patched at the
 * end, because family C counts the header bytes inside it.
 */
#include "liveview/frame_header_encoder.h"

#include <algorithm>

namespace vexlo {
namespace {

// Low byte first, the order GetLe16 in the parser reads.
void Put16(std::vector<uint8_t> &out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Four bytes, lowest first, to match GetLe32.
void Put32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// All 16 bytes are written, trailing zeros included, because the parser always reads a fixed
// 16-byte text.
void PutText(std::vector<uint8_t> &out, const std::array<char, 16> &text)
{
    for (char c : text)
        out.push_back(static_cast<uint8_t>(c));
}

} // namespace

// A text of 16 bytes or more fills the array with no terminating zero; a shorter one leaves the
// rest zero from the value-initialised array.
std::array<char, 16> HeaderText(std::string_view text)
{
    std::array<char, 16> a{};
    std::copy_n(text.begin(), std::min(text.size(), a.size()), a.begin());
    return a;
}

std::vector<uint8_t> EncodeRtphNewHeader(const NewHeaderFields &f)
{
    // Presence bits follow the optionals and override wOtherFlags: wOtherFlags 0x0002 without
    // wMotionDetect clears 0x0002, so the parser never expects a motion word that is not written.
    // Other bits pass through.
    uint16_t flags = f.wOtherFlags;
    auto mark = [&flags](bool present, uint16_t bit) {
        if (present)
            flags |= bit;
        else
            flags &= static_cast<uint16_t>(~bit);
    };
    mark(f.wMotionDetect.has_value(), kNewMotion);
    mark(f.wEventWord128.has_value(), kNewEvent128);
    mark(f.wEventWord512.has_value(), kNewEvent512);
    mark(f.dwTimeValue.has_value(), kNewTime);
    mark(f.dwPackedDateTime.has_value(), kNewDateTime);
    mark(f.szText.has_value(), kNewText);
    mark(f.byOption.has_value(), kNewOption);
    mark(f.extension.has_value(), kNewExtension);

    std::vector<uint8_t> out;
    out.reserve(kMaxNewHeaderLength);
    Put16(out, f.wVersion);
    // Placeholder; the real value depends on the header size, known only once every field is
    // written.
    Put16(out, 0); // length, filled in below
    // Channel in the low nibble of byte 4 and stream mode in the high nibble of byte 5; stream
    // mode 16 cannot fit here and goes through the extension.
    out.push_back(f.byChannel & 0x0F);
    out.push_back(static_cast<uint8_t>((f.byStreamMode & 0x0F) << 4));
    Put16(out, flags);
    if (f.wMotionDetect)
        Put16(out, *f.wMotionDetect);
    if (f.wEventWord128)
        Put16(out, *f.wEventWord128);
    if (f.wEventWord512)
        Put16(out, *f.wEventWord512);
    if (f.dwTimeValue)
        Put32(out, *f.dwTimeValue);
    if (f.dwPackedDateTime)
        Put32(out, *f.dwPackedDateTime);
    if (f.szText)
        PutText(out, *f.szText);
    if (f.byOption)
        out.push_back(*f.byOption);
    if (f.extension) {
        const FrameHeaderExtension &x = *f.extension;
        out.push_back(x.byMark);
        out.push_back(x.byUnused);
        Put16(out, x.wExtension);
        // Only these three E bits carry a data byte, in the order the parser reads them; the other
        // E bits are sent in the word alone.
        if (x.wExtension & kExtImageSize)
            out.push_back(x.byImageSize);
        if (x.wExtension & kExtRetr)
            out.push_back(x.byRetrState);
        if (x.wExtension & kExtCameraMode)
            out.push_back(x.byCameraMode);
    }

    uint32_t length = f.dwFrameLength;
    // Example: dwFrameLength 1000 with a 14-byte header gives 1014, and the family-C parser
    // subtracts the 14 again.
    if (f.bLengthCountsHeader)
        length += static_cast<uint32_t>(out.size());
    // The 16-bit cast drops higher bits of an oversized length; wRawLength bypasses the
    // computation entirely.
    const uint16_t field = f.wRawLength ? *f.wRawLength : static_cast<uint16_t>(length);
    out[2] = static_cast<uint8_t>(field);
    out[3] = static_cast<uint8_t>(field >> 8);
    return out;
}

std::vector<uint8_t> EncodeRtphFlagHeader(const FlagHeaderFields &f)
{
    // Bits 0-13 are this form's presence bits, so they are cleared from dwOtherFlags and set only
    // by the fields given.
    uint32_t p = f.dwOtherFlags & ~0x3FFFu;
    auto mark = [&p](bool present, uint32_t bit) {
        if (present)
            p |= bit;
    };
    mark(f.dwFrameLength.has_value(), kFlagLength);
    mark(f.szText.has_value(), kFlagText);
    mark(f.byRetrState.has_value(), kFlagRetr);
    mark(f.byImageSize.has_value(), kFlagImageSize);
    mark(f.byOption.has_value(), kFlagOption);
    mark(f.dwTimeValue.has_value(), kFlagTime);
    mark(f.byChannel.has_value(), kFlagChannel);
    mark(f.wEventWord128.has_value(), kFlagEvent128);
    mark(f.wMotionDetect.has_value(), kFlagMotion);
    mark(f.wEventWord512.has_value(), kFlagEvent512);
    // Network backup and video loss are bits with no data behind them.
    mark(f.bNetworkBackup, kFlagNetworkBackup);
    mark(f.byStreamMode.has_value(), kFlagStreamMode);
    mark(f.bVideoLoss, kFlagVideoLoss);
    mark(f.dwPackedDateTime.has_value(), kFlagDateTime);

    std::vector<uint8_t> out;
    out.reserve(kMaxFlagHeaderLength);
    Put32(out, p);
    if (f.dwFrameLength)
        Put32(out, *f.dwFrameLength);
    if (f.szText)
        PutText(out, *f.szText);
    // R.E.T.R. takes two bytes: the state and a zero byte that the parser reads and discards.
    if (f.byRetrState) {
        out.push_back(*f.byRetrState);
        out.push_back(0);
    }
    if (f.byImageSize)
        out.push_back(*f.byImageSize);
    if (f.byOption)
        out.push_back(*f.byOption);
    if (f.dwTimeValue)
        Put32(out, *f.dwTimeValue);
    if (f.byChannel)
        out.push_back(*f.byChannel);
    if (f.wEventWord128)
        Put16(out, *f.wEventWord128);
    if (f.wMotionDetect)
        Put16(out, *f.wMotionDetect);
    if (f.wEventWord512)
        Put16(out, *f.wEventWord512);
    if (f.byStreamMode)
        out.push_back(*f.byStreamMode);
    if (f.dwPackedDateTime)
        Put32(out, *f.dwPackedDateTime);
    return out;
}

} // namespace vexlo
