// The discovery datagram: 76 bytes, the same layout in both directions. The
// client broadcasts it from port 3333 to port 7777 (search, set-address, reset)
// and the devices answer to port 3332.
//
//   off len field
//    0  16 command text, NUL-padded ("QX_SEARCH", "QX_SET_IP", "QX_RESET")
//   16   1 request code (1 search, 2 set-address, 3 reset)
//   17   1 device-type code (search answer) or result code (set and reset answers)
//   18   6 MAC address
//   24  16 user name, NUL-padded, 1 to 15 characters
//   40  16 password, NUL-padded, 1 to 15 characters
//   56   4 IPv4 address   (the four addresses: four bytes each in the order
//   60   4 net mask        of the dotted text)
//   64   4 gateway
//   68   4 DNS server
//   72   2 web port, little-endian
//   74   2 reserved, 0
//
// The encoder and the decoder are pure; the sockets live in device_discovery.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexlo {

inline constexpr size_t kSearchPacketSize = 76;
inline constexpr uint16_t kDiscoveryClientPort = 3333; // requests leave from this port
inline constexpr uint16_t kDiscoveryDevicePort = 7777; // devices listen on this port
inline constexpr uint16_t kDiscoveryAnswerPort = 3332; // answers arrive on this port

using MacBytes = std::array<uint8_t, 6>;
using Ipv4Bytes = std::array<uint8_t, 4>;
using SearchDatagram = std::array<uint8_t, kSearchPacketSize>;

enum class SearchRequestCode : uint8_t { Search = 1, SetAddress = 2, Reset = 3 };

struct SearchPacket {
    std::string strCommand;  // at most 16 bytes on the wire
    uint8_t byCode = 0;      // SearchRequestCode of a request
    uint8_t byType = 0;      // device type (search answer) or result (set/reset answer)
    MacBytes byMac{};
    std::string strUser;     // at most 15 bytes on the wire
    std::string strPassword; // at most 15 bytes on the wire
    Ipv4Bytes byIP{};
    Ipv4Bytes byMask{};
    Ipv4Bytes byGateway{};
    Ipv4Bytes byDns{};
    uint16_t wPort = 0;
    uint16_t wReserved = 0;
};

// The 76 bytes of `packet`. Texts longer than their field are cut (the command
// to 16 bytes, user and password to 15 so that a NUL always ends them); callers
// check the credentials first (CheckCredentials).
SearchDatagram EncodeSearchPacket(const SearchPacket &packet);

// A datagram of exactly 76 bytes; anything shorter or longer is not a discovery
// datagram and gives nullopt. Texts end at their first NUL.
std::optional<SearchPacket> DecodeSearchPacket(std::span<const uint8_t> bytes);

// The requests. The search carries the local address and port 3333; set-address
// and reset carry the target's MAC, the credentials and the network settings
// (new ones for set-address, the ones shown for the device for reset).
struct DeviceNetworkSettings {
    MacBytes byMac{};
    Ipv4Bytes byIP{};
    Ipv4Bytes byMask{};
    Ipv4Bytes byGateway{};
    Ipv4Bytes byDns{};
    uint16_t wPort = 0;
};
SearchPacket MakeSearchRequest(const Ipv4Bytes &localAddress);
SearchPacket MakeSetAddressRequest(const DeviceNetworkSettings &settings, std::string_view user,
                                   std::string_view password);
SearchPacket MakeResetRequest(const DeviceNetworkSettings &settings, std::string_view user,
                              std::string_view password);

// Device-type codes of a search answer.
inline constexpr uint8_t kDeviceTypeVideoServer = 50; // '2'
// The list text of a code ("Video Server" for a code outside the table).
std::string_view DeviceTypeText(uint8_t code);
// The code an entry records: a code outside the table becomes 50.
uint8_t NormalizeDeviceType(uint8_t code);
// Set-address and reset are offered only to codes 50, 83, 85 and 87.
bool CanChangeNetworkSettings(uint8_t code);

// Result codes of a set-address or reset answer; any other value is a failure.
inline constexpr uint8_t kDiscoveryResultWrongAccount = 0;
inline constexpr uint8_t kDiscoveryResultSuccess = 1;
inline constexpr uint8_t kDiscoveryResultNotStatic = 2;

// Text forms of the answer fields: "%.2x:%.2x:%.2x:%.2x:%.2x:%.2x" and "%d.%d.%d.%d".
std::string FormatMacText(const MacBytes &mac);
std::string FormatDottedText(const Ipv4Bytes &ip);

// Strict parsers for typed values: four decimal numbers 0-255 separated by "."
// (nothing else, no leading zeros); six pairs of hex digits, either case, with
// or without ":" between them. False leaves `out` untouched.
bool ParseDottedText(std::string_view text, Ipv4Bytes &out);
bool ParseMacText(std::string_view text, MacBytes &out);

} // namespace vexlo
