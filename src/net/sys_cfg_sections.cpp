/*
 * Implements the text and IPv4 helpers and the FieldReader and FieldWriter that each section
 * model's Fields template runs through. FieldReader decodes little-endian integers, IPv4 octets
 * and zero-ended text at given offsets of an image. FieldWriter reads each field again from the
 * image as first read, and writes into the output copy only when the value differs. A text field
 * is also written when its model member's offset is listed for rewrite. That offset check holds
 * only when `v` is a member of the model object whose address the writer was given.
 */
#include "net/sys_cfg_sections.h"

#include "platform/bytes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vexlo {

std::string GetFieldText(std::span<const uint8_t> field)
{
    const auto *begin = reinterpret_cast<const char *>(field.data());
    const void *zero = std::memchr(begin, 0, field.size());
    // The length stops at the first zero byte, or else is the whole field: bytes 'a','b',0,'c'
    // give "ab".
    return std::string(begin, zero ? static_cast<const char *>(zero) - begin : field.size());
}

void PutFieldText(std::span<uint8_t> field, std::string_view text)
{
    // Clearing the whole field first leaves zeros behind a shorter text. A text as wide as the
    // field keeps no zero.
    std::fill(field.begin(), field.end(), uint8_t{0});
    if (!text.empty())
        std::memcpy(field.data(), text.data(), std::min(text.size(), field.size()));
}

uint32_t Ipv4ToU32(const Ipv4Octets &octets)
{
    // For example, {192,168,1,2} becomes 0xC0A80102.
    return uint32_t{octets[0]} << 24 | uint32_t{octets[1]} << 16 | uint32_t{octets[2]} << 8 | octets[3];
}

Ipv4Octets U32ToIpv4(uint32_t value)
{
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value)};
}

std::string Ipv4Text(const Ipv4Octets &octets)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);
    return text;
}

namespace sys_cfg_detail {

void FieldReader::U8(uint8_t &v, size_t at)
{
    v = m_image[at];
}
void FieldReader::I8(int8_t &v, size_t at)
{
    v = static_cast<int8_t>(m_image[at]);
}
void FieldReader::U16(uint16_t &v, size_t at)
{
    v = GetLe16(m_image.data() + at);
}
void FieldReader::U32(uint32_t &v, size_t at)
{
    v = GetLe32(m_image.data() + at);
}
void FieldReader::I32(int32_t &v, size_t at)
{
    v = static_cast<int32_t>(GetLe32(m_image.data() + at));
}
void FieldReader::Ip(Ipv4Octets &v, size_t at)
{
    std::memcpy(v.data(), m_image.data() + at, v.size());
}
void FieldReader::Text(std::string &v, size_t at, size_t width)
{
    v = GetFieldText(m_image.subspan(at, width));
}

// Each writer compares with the field as read and writes only a changed value.
template <class T> static bool Same(FieldReader &reader, void (FieldReader::*read)(T &, size_t), const T &v, size_t at)
{
    T was{};
    (reader.*read)(was, at);
    return was == v;
}

bool FieldWriter::Rewritten(const void *field) const
{
    // This is the field's byte offset inside the model copy. It matches what Rewrite recorded,
    // because both offsets are measured from the model's start.
    const auto at = static_cast<size_t>(static_cast<const std::byte *>(field) - m_model);
    return std::find(m_rewrite.begin(), m_rewrite.end(), at) != m_rewrite.end();
}

void FieldWriter::U8(const uint8_t &v, size_t at)
{
    if (!Same(m_reader, &FieldReader::U8, v, at))
        m_out[at] = v;
}
void FieldWriter::I8(const int8_t &v, size_t at)
{
    if (!Same(m_reader, &FieldReader::I8, v, at))
        m_out[at] = static_cast<uint8_t>(v);
}
void FieldWriter::U16(const uint16_t &v, size_t at)
{
    if (!Same(m_reader, &FieldReader::U16, v, at))
        PutLe16(m_out.data() + at, v);
}
void FieldWriter::U32(const uint32_t &v, size_t at)
{
    if (!Same(m_reader, &FieldReader::U32, v, at))
        PutLe32(m_out.data() + at, v);
}
void FieldWriter::I32(const int32_t &v, size_t at)
{
    if (!Same(m_reader, &FieldReader::I32, v, at))
        PutLe32(m_out.data() + at, static_cast<uint32_t>(v));
}
void FieldWriter::Ip(const Ipv4Octets &v, size_t at)
{
    if (!Same(m_reader, &FieldReader::Ip, v, at))
        std::memcpy(m_out.data() + at, v.data(), v.size());
}
void FieldWriter::Text(const std::string &v, size_t at, size_t width)
{
    std::string was;
    // The old text is read from the image as first read, not from `m_out`. So an overlapping field
    // written earlier in the list does not change this comparison.
    m_reader.Text(was, at, width);
    if (was != v || Rewritten(&v))
        PutFieldText(m_out.subspan(at, width), v);
}

} // namespace sys_cfg_detail

} // namespace vexlo
