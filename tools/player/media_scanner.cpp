/*
 * Splits a recording or a backup file into its JPEG pictures as the bytes arrive, in pieces of any
 * size. Feed appends to m_pending, and Detect settles the form once from the first bytes. The loop
 * then takes whole frames from the front, adding each with its file offset and a running play
 * time, and erases the bytes they span. A frame split across Feed calls waits in m_pending until
 * it is complete. Once m_bEnded or m_bUnreadable is set, further bytes are ignored.
 */
#include "media_scanner.h"

#include "platform/bytes.h"
#include "recording/record_file.h"

#include <algorithm>

namespace vexlo::player {
namespace {

const uint8_t *Bytes(const std::string &s)
{
    return reinterpret_cast<const uint8_t *>(s.data());
}

} // namespace

uint32_t FrameGapMs(const MediaFrame &a, const MediaFrame &b)
{
    // Stamps that go backward, repeat, or lie more than 2 s apart give 40 ms. For example, 1000
    // then 1040 gives 40, and 1000 then 5000 also gives 40.
    if (b.timeMs <= a.timeMs || b.timeMs - a.timeMs > 2000)
        return 40;
    return std::max<uint32_t>(b.timeMs - a.timeMs, 1);
}

CMediaScanner::CMediaScanner() = default;

void CMediaScanner::AddFrame(uint64_t offset, uint32_t size, uint32_t timeMs)
{
    MediaFrame f{offset, size, timeMs, 0};
    // playMs adds up the gaps, starting from the first frame at 0.
    if (!m_frames.empty())
        f.playMs = m_frames.back().playMs + FrameGapMs(m_frames.back(), f);
    m_frames.push_back(f);
}

void CMediaScanner::Feed(const char *bytes, size_t size)
{
    if (m_bUnreadable || m_bEnded)
        return;
    m_pending.append(bytes, size);
    if (m_kind == MediaKind::Unknown)
        Detect();
    while (m_kind != MediaKind::Unknown && !m_bEnded) {
        const size_t used = m_kind == MediaKind::Recording ? NextRecordingFrame() : NextBackupFrame();
        if (used == 0)
            break;
        m_pending.erase(0, used);
        // m_qwBase stays the file offset of m_pending's first byte, so frame offsets count from
        // the start of the file.
        m_qwBase += used;
    }
}

// Decides the form from the first bytes; waits while they are too few.
void CMediaScanner::Detect()
{
    const size_t n = m_pending.size();
    if (n >= 2 && GetLe16(Bytes(m_pending)) == kRecordMagic) {
        // A recording waits for its whole head and then drops it. The base keeps offsets counted
        // from the file start.
        if (n < kRecordContentsOffset)
            return;
        m_kind = MediaKind::Recording;
        m_pending.erase(0, kRecordContentsOffset);
        m_qwBase = kRecordContentsOffset;
        return;
    }
    // A backup file: the first frame header, new form first, with a picture behind it.
    bool needMore = false;
    for (const uint32_t form : {1u, 0u}) {
        // The form that matches stays set in the parser, and NextBackupFrame uses it for every
        // later header.
        m_parser.m_bNewHeader = form;
        const DecodedFrameHeader h = m_parser.Decode(Bytes(m_pending), n);
        if (h.result == HeaderParse::Incomplete) {
            needMore = true;
            continue;
        }
        if (h.result != HeaderParse::Ok || h.record.dwFrameLength == 0)
            continue;
        if (n < h.headerLength + 4) {
            needMore = true;
            continue;
        }
        if (IsJpegStart(Bytes(m_pending) + h.headerLength)) {
            m_kind = MediaKind::Backup;
            return;
        }
    }
    // The longest header of either form decides when nothing matched.
    if (!needMore || n > kMaxNewHeaderLength + 4)
        m_bUnreadable = true;
}

size_t CMediaScanner::NextRecordingFrame()
{
    const uint8_t *b = Bytes(m_pending);
    const size_t n = m_pending.size();
    if (n < 4)
        return 0;
    const uint32_t flags = GetLe32(b);
    // The index (offsets, then the count) follows the last frame: anything that
    // is not a frame record ends the frames.
    if (!(flags & 0x80000000u) || !(flags & 0x2) || (flags & ~0xE00008FFu)) {
        m_bEnded = true;
        return 0;
    }
    struct Field {
        uint32_t bit;
        size_t size;
    } static constexpr kFields[] = {{0x1, 4}, {0x2, 4}, {0x4, 2}, {0x8, 2}, {0x10, 4}, {0x20, 1}, {0x40, 1},
        {0x80, 1}, {0x800, 1}, {0x20000000, 2}, {0x40000000, 2}};
    // Fields follow the flag word in bit order. Flags 0x80000012 put the JPEG size at 4, the time
    // at 8, the 4-byte check at 12 and the JPEG at 16.
    size_t p = 4;
    uint32_t jpegSize = 0, timeMs = 0;
    for (const Field &f : kFields) {
        if (!(flags & f.bit))
            continue;
        if (p + f.size > n)
            return 0;
        if (f.bit == 0x2)
            jpegSize = GetLe32(b + p);
        else if (f.bit == 0x10)
            timeMs = GetLe32(b + p);
        p += f.size;
    }
    if (p + 4 > n)
        return 0;
    // The second pair of those four bytes must be FF FF.
    if (GetLe16(b + p + 2) != 0xFFFF || jpegSize < 4 || jpegSize > kMaxMediaPicture) {
        m_bEnded = true;
        return 0;
    }
    p += 4;
    if (p + jpegSize > n)
        return 0;
    // Either IsJpegStart or a bare FF D8 is accepted as a picture start.
    if (!IsJpegStart(b + p) && !(b[p] == 0xFF && b[p + 1] == 0xD8)) {
        m_bEnded = true;
        return 0;
    }
    AddFrame(m_qwBase + p, jpegSize, timeMs);
    return p + jpegSize;
}

size_t CMediaScanner::NextBackupFrame()
{
    const uint8_t *b = Bytes(m_pending);
    const size_t n = m_pending.size();
    const DecodedFrameHeader h = m_parser.Decode(b, n);
    if (h.result == HeaderParse::Incomplete)
        return 0;
    const uint32_t size = h.record.dwFrameLength;
    if (h.result != HeaderParse::Ok || h.headerLength == 0 || size > kMaxMediaPicture) {
        m_bEnded = true;
        return 0;
    }
    if (size == 0)
        return h.headerLength; // a header without a picture
    if (n < h.headerLength + size)
        return 0;
    // A picture must be at least 4 bytes and begin with FF D8; otherwise the frames end here.
    if (size < 4 || (b[h.headerLength] != 0xFF || b[h.headerLength + 1] != 0xD8)) {
        m_bEnded = true;
        return 0;
    }
    AddFrame(m_qwBase + h.headerLength, size, h.record.dwTimeStamp);
    return h.headerLength + size;
}

} // namespace vexlo::player
