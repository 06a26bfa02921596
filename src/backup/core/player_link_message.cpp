/*
 * Frames and parses the link records: each is an 8-byte little-endian header {payload length,
 * type} followed by the payload. PayloadSize supplies each known type's payload size, which
 * ParseLinkRecord uses to check a header and decode one record. LinkRecordStream buffers a
 * connection's bytes and calls ParseLinkRecord repeatedly, dropping records of unknown types.
 * BuildLinkRecord and BuildLinkPath produce the same framing for sending.
 */
#include "backup/core/player_link_message.h"

#include "platform/bytes.h"

namespace vexlo {
namespace {

// The payload size a fixed-size type carries; 0 for START, SIZE_MAX for paths.
constexpr size_t kPathPayload = SIZE_MAX;
// A false result marks a type outside LinkType; ParseLinkRecord still frames such a record by its
// length and skips it.
bool PayloadSize(uint32_t type, size_t &size)
{
    switch (static_cast<LinkType>(type)) {
    case LinkType::Hello:
    case LinkType::Ack:
    case LinkType::Done:
    case LinkType::Error:
        size = 4;
        return true;
    case LinkType::Data:
        size = 8;
        return true;
    case LinkType::Start:
        size = 0;
        return true;
    case LinkType::Path:
    case LinkType::Lock:
        size = kPathPayload;
        return true;
    }
    return false;
}

void PutHeader(std::string &out, uint32_t length, uint32_t type)
{
    uint8_t h[kLinkHeaderSize];
    PutLe32(h, length);
    PutLe32(h + 4, type);
    out.append(reinterpret_cast<const char *>(h), sizeof h);
}

} // namespace

LinkParseResult ParseLinkRecord(const uint8_t *bytes, size_t size)
{
    LinkParseResult r;
    // With fewer than eight bytes the result stays Incomplete and consumed stays 0.
    if (size < kLinkHeaderSize)
        return r;
    const uint32_t length = GetLe32(bytes);
    const uint32_t type = GetLe32(bytes + 4);
    // The length limit is checked before waiting for the payload, so an oversized header is
    // refused at once instead of being buffered.
    if (length > kMaxLinkPayload) {
        r.result = LinkParse::Bad;
        return r;
    }
    size_t expected = 0;
    const bool known = PayloadSize(type, expected);
    // The fixed size is checked before completeness, so a DATA header with length 4 is Bad at
    // once.
    if (known && expected != kPathPayload && length != expected) {
        r.result = LinkParse::Bad;
        return r;
    }
    // Here size is at least kLinkHeaderSize, so the subtraction cannot wrap.
    if (size - kLinkHeaderSize < length)
        return r; // Incomplete
    const uint8_t *payload = bytes + kLinkHeaderSize;
    r.consumed = kLinkHeaderSize + length;
    r.result = LinkParse::Ok;
    if (!known) {
        r.skipped = true;
        return r;
    }
    r.record.type = static_cast<LinkType>(type);
    if (expected == kPathPayload) {
        r.record.path.assign(reinterpret_cast<const char *>(payload), length);
        if (length == 0 || r.record.path.find('\0') != std::string::npos) {
            // Resetting the whole result clears consumed and the record, so a Bad result carries
            // nothing.
            r = {};
            r.result = LinkParse::Bad;
        }
    } else if (expected == 4) {
        r.record.value = GetLe32(payload);
    } else if (expected == 8) {
        // A low word of 0x10 and a high word of 1 give 0x100000010.
        r.record.value = GetLe32(payload) | (static_cast<uint64_t>(GetLe32(payload + 4)) << 32);
    }
    return r;
}

LinkParse LinkRecordStream::Next(LinkRecord &out)
{
    for (;;) {
        LinkParseResult r
            = ParseLinkRecord(reinterpret_cast<const uint8_t *>(m_buffer.data()), m_buffer.size());
        // On Incomplete or Bad the buffer is left as it was, so after Bad every later call returns
        // Bad again.
        if (r.result != LinkParse::Ok)
            return r.result;
        // Each record is erased before its result is returned, and a skipped record is erased
        // before the loop parses the next one.
        m_buffer.erase(0, r.consumed);
        if (!r.skipped) {
            out = std::move(r.record);
            return LinkParse::Ok;
        }
    }
}

std::string BuildLinkRecord(LinkType type, uint64_t value)
{
    std::string out;
    size_t size = 0;
    // The return value is ignored, so an unknown type keeps size 0 and is sent as a header alone.
    PayloadSize(static_cast<uint32_t>(type), size);
    if (size == kPathPayload)
        size = 0; // paths go through BuildLinkPath
    PutHeader(out, static_cast<uint32_t>(size), static_cast<uint32_t>(type));
    // The value is laid out as two little-endian halves; only `size` bytes are appended, so a
    // 4-byte type carries the low 32 bits.
    uint8_t v[8];
    PutLe32(v, static_cast<uint32_t>(value));
    PutLe32(v + 4, static_cast<uint32_t>(value >> 32));
    out.append(reinterpret_cast<const char *>(v), size);
    return out;
}

std::string BuildLinkPath(LinkType type, std::string_view path)
{
    std::string out;
    // The length field is the path's size, and the payload is the path bytes with no terminating
    // zero.
    PutHeader(out, static_cast<uint32_t>(path.size()), static_cast<uint32_t>(type));
    out.append(path);
    return out;
}

} // namespace vexlo
