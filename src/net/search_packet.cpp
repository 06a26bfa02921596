/*
 * Converts discovery packets between their struct form and the fixed 76-byte datagram, and builds
 * the three requests. EncodeSearchPacket starts from a zeroed array and writes each field at its
 * offset, so short or unwritten fields read as zeros. DecodeSearchPacket accepts only a datagram
 * of exactly that size, which keeps every fixed-offset read inside the buffer. A small table maps
 * device-type codes to list texts, and helpers format and parse MAC and IPv4 text.
 */
#include "net/search_packet.h"

#include "core/helpers.h"
#include "platform/bytes.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vexlo {
namespace {

// Field offsets of the datagram.
constexpr size_t kCommandOffset = 0;
// The command field has no reserved NUL: a 16-byte command fills it, and the decoder's bounded
// read still stops at 16.
constexpr size_t kCommandBytes = 16;
constexpr size_t kCodeOffset = 16;
constexpr size_t kTypeOffset = 17;
constexpr size_t kMacOffset = 18;
constexpr size_t kUserOffset = 24;
constexpr size_t kPasswordOffset = 40;
constexpr size_t kCredentialBytes = 16;
constexpr size_t kIPOffset = 56;
constexpr size_t kMaskOffset = 60;
constexpr size_t kGatewayOffset = 64;
constexpr size_t kDnsOffset = 68;
constexpr size_t kPortOffset = 72;
constexpr size_t kReservedOffset = 74;

// Copies at most `limit` bytes of `text`; the rest of the field stays 0.
void PutText(SearchDatagram &d, size_t offset, std::string_view text, size_t limit)
{
    // Cuts over-long text and writes no terminator; the zeroed datagram supplies the trailing
    // NULs. The caller keeps offset plus limit inside the 76 bytes.
    const size_t n = std::min(text.size(), limit);
    std::memcpy(d.data() + offset, text.data(), n);
}

std::string GetText(std::span<const uint8_t> bytes, size_t offset, size_t size)
{
    const auto *begin = reinterpret_cast<const char *>(bytes.data() + offset);
    // strnlen stops at the first NUL or at `size`, so a field filled to its end still gives a
    // bounded string, for example 16 characters for a full command.
    return std::string(begin, strnlen(begin, size));
}

void PutU16(SearchDatagram &d, size_t offset, uint16_t v)
{
    // Low byte first: port 80 is written as 0x50, 0x00.
    PutLe16(d.data() + offset, v);
}

uint16_t GetU16(std::span<const uint8_t> bytes, size_t offset)
{
    return GetLe16(bytes.subspan(offset, 2).data());
}

template <size_t N> void PutBytes(SearchDatagram &d, size_t offset, const std::array<uint8_t, N> &bytes)
{
    std::copy(bytes.begin(), bytes.end(), d.begin() + static_cast<ptrdiff_t>(offset));
}

template <size_t N> std::array<uint8_t, N> GetBytes(std::span<const uint8_t> bytes, size_t offset)
{
    std::array<uint8_t, N> out;
    std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(offset), N, out.begin());
    return out;
}

SearchPacket MakeDeviceRequest(const char *command, SearchRequestCode code, const DeviceNetworkSettings &settings,
                               std::string_view user, std::string_view password)
{
    SearchPacket p;
    p.strCommand = command;
    p.byCode = static_cast<uint8_t>(code);
    p.byMac = settings.byMac;
    p.strUser = user;
    p.strPassword = password;
    p.byIP = settings.byIP;
    p.byMask = settings.byMask;
    p.byGateway = settings.byGateway;
    p.byDns = settings.byDns;
    p.wPort = settings.wPort;
    return p;
}

struct DeviceTypeRow {
    uint8_t code;
    std::string_view text;
};

// Several codes share a text. Code 50 must stay in the table because DeviceTypeText falls back to
// its row.
constexpr DeviceTypeRow kDeviceTypes[] = {
    {50, "Video Server"},
    {83, "4CH MPEG4 DVR"},
    {85, "8CH MPEG4 DVR"},
    {87, "16CH MPEG4 DVR"},
    {113, "4CH NETWORK DVR"},
    {114, "4CH NETWORK DVR"},
    {115, "4CH NETWORK DVR"},
    {117, "9CH NETWORK DMR"},
    {118, "9CH NETWORK DMR"},
    {119, "16CH NETWORK DMR"},
    {128, "4CH NETWORK MPEG2 DVR"},
    {132, "4CH NETWORK MPEG2 DVR"},
    {138, "4CH NETWORK MPEG2 DVR"},
};

const DeviceTypeRow *FindDeviceType(uint8_t code)
{
    for (const DeviceTypeRow &row : kDeviceTypes)
        if (row.code == code)
            return &row;
    return nullptr;
}

} // namespace

SearchDatagram EncodeSearchPacket(const SearchPacket &packet)
{
    // Value-initialised, so every byte not written below is zero.
    SearchDatagram d{};
    PutText(d, kCommandOffset, packet.strCommand, kCommandBytes);
    d[kCodeOffset] = packet.byCode;
    d[kTypeOffset] = packet.byType;
    PutBytes(d, kMacOffset, packet.byMac);
    // A limit of 15 of the 16 bytes keeps each field's last byte zero, so an encoded user or
    // password always ends with a NUL.
    PutText(d, kUserOffset, packet.strUser, kCredentialBytes - 1);
    PutText(d, kPasswordOffset, packet.strPassword, kCredentialBytes - 1);
    PutBytes(d, kIPOffset, packet.byIP);
    PutBytes(d, kMaskOffset, packet.byMask);
    PutBytes(d, kGatewayOffset, packet.byGateway);
    PutBytes(d, kDnsOffset, packet.byDns);
    PutU16(d, kPortOffset, packet.wPort);
    PutU16(d, kReservedOffset, packet.wReserved);
    return d;
}

std::optional<SearchPacket> DecodeSearchPacket(std::span<const uint8_t> bytes)
{
    // A 75- or 77-byte datagram is rejected outright rather than read in part.
    if (bytes.size() != kSearchPacketSize)
        return std::nullopt;
    SearchPacket p;
    p.strCommand = GetText(bytes, kCommandOffset, kCommandBytes);
    p.byCode = bytes[kCodeOffset];
    p.byType = bytes[kTypeOffset];
    p.byMac = GetBytes<6>(bytes, kMacOffset);
    // Read up to the full 16 bytes, so an answer whose credential fills the field is still taken.
    p.strUser = GetText(bytes, kUserOffset, kCredentialBytes);
    p.strPassword = GetText(bytes, kPasswordOffset, kCredentialBytes);
    p.byIP = GetBytes<4>(bytes, kIPOffset);
    p.byMask = GetBytes<4>(bytes, kMaskOffset);
    p.byGateway = GetBytes<4>(bytes, kGatewayOffset);
    p.byDns = GetBytes<4>(bytes, kDnsOffset);
    p.wPort = GetU16(bytes, kPortOffset);
    p.wReserved = GetU16(bytes, kReservedOffset);
    return p;
}

SearchPacket MakeSearchRequest(const Ipv4Bytes &localAddress)
{
    SearchPacket p;
    p.strCommand = "QX_SEARCH";
    p.byCode = static_cast<uint8_t>(SearchRequestCode::Search);
    // Only the command, code, local address and port are set; MAC, credentials and the other
    // addresses go out as zeros.
    p.byIP = localAddress;
    p.wPort = kDiscoveryClientPort;
    return p;
}

SearchPacket MakeSetAddressRequest(const DeviceNetworkSettings &settings, std::string_view user,
                                   std::string_view password)
{
    return MakeDeviceRequest("QX_SET_IP", SearchRequestCode::SetAddress, settings, user, password);
}

SearchPacket MakeResetRequest(const DeviceNetworkSettings &settings, std::string_view user, std::string_view password)
{
    return MakeDeviceRequest("QX_RESET", SearchRequestCode::Reset, settings, user, password);
}

std::string_view DeviceTypeText(uint8_t code)
{
    const DeviceTypeRow *row = FindDeviceType(code);
    // An unknown code, for example 99, shows the text of row 50, "Video Server". That row is
    // always found, so the fallback never dereferences null.
    return row ? row->text : FindDeviceType(kDeviceTypeVideoServer)->text;
}

uint8_t NormalizeDeviceType(uint8_t code)
{
    return FindDeviceType(code) ? code : kDeviceTypeVideoServer;
}

bool CanChangeNetworkSettings(uint8_t code)
{
    return code == 50 || code == 83 || code == 85 || code == 87;
}

std::string FormatMacText(const MacBytes &mac)
{
    char text[18];
    std::snprintf(text, sizeof text, "%.2x:%.2x:%.2x:%.2x:%.2x:%.2x", mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    return text;
}

std::string FormatDottedText(const Ipv4Bytes &ip)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    return text;
}

bool ParseDottedText(std::string_view text, Ipv4Bytes &out)
{
    // inet_pton takes exactly four decimal numbers 0-255 and nothing else.
    if (text.size() > 15)
        return false;
    char buffer[16] = {};
    std::memcpy(buffer, text.data(), text.size());
    in_addr addr;
    if (::inet_pton(AF_INET, buffer, &addr) != 1)
        return false;
    std::memcpy(out.data(), &addr.s_addr, 4); // network order: first octet first
    return true;
}

bool ParseMacText(std::string_view text, MacBytes &out)
{
    std::string digits;
    if (text.size() == 17) {
        for (size_t i = 0; i < text.size(); ++i) {
            // Positions 2, 5, 8, 11 and 14 must hold ':'; the other twelve characters are the hex
            // digits passed on.
            if (i % 3 == 2) {
                if (text[i] != ':')
                    return false;
            } else {
                digits += text[i];
            }
        }
    } else {
        // Any other length is passed on whole, and MacTextToBytes alone decides whether it is
        // accepted.
        digits = text;
    }
    MacBytes bytes{};
    // Only a result of 1 counts, and the temporary leaves `out` unchanged on failure.
    if (MacTextToBytes(digits, bytes) != 1)
        return false;
    out = bytes;
    return true;
}

} // namespace vexlo
