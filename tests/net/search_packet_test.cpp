// The 76-byte discovery datagram, byte by byte.
#include "net/search_packet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vexlo;

namespace {

// Renders each byte as two uppercase hex digits, high nibble first, so the bytes 0x0A 0xFE come
// out as "0AFE"; every expected datagram below is written in this form.
std::string Hex(std::span<const uint8_t> bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        // The shift takes the high nibble and the mask the low one; 0x90 gives '9' then '0', which
        // is how port 8080 (0x1F90) shows up as "901F" once stored low byte first.
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Two '0' characters per byte, so Zeros(38) stands for 38 zero bytes of the datagram.
std::string Zeros(size_t bytes)
{
    return std::string(bytes * 2, '0');
}

// One fixed set of settings, shared by the set-address and reset cases and the round trip, so
// their encoded tails and decoded fields can be written out once.
DeviceNetworkSettings Settings()
{
    DeviceNetworkSettings s;
    s.byMac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFE};
    s.byIP = {192, 168, 1, 20};
    s.byMask = {255, 255, 255, 0};
    s.byGateway = {192, 168, 1, 1};
    s.byDns = {8, 8, 4, 4};
    s.wPort = 8080; // 0x1F90
    return s;
}

} // namespace

TEST(SearchPacket, SearchRequestFromTheLocalAddress)
{
    const SearchDatagram d = EncodeSearchPacket(MakeSearchRequest({10, 254, 0, 1}));
    // 16 command bytes, the code byte 1 at offset 16, a zero at 17, 38 zero bytes, the local
    // address at 56 first octet first, 12 zero bytes and four last bytes at 72: 76 bytes in all.
    EXPECT_EQ(Hex(d), "51585F534541524348000000000000000100" + Zeros(38) + "0AFE0001" + Zeros(12) + "050D0000");
}

TEST(SearchPacket, SetAddressAndResetRequests)
{
    // Everything after the code byte, the same for both requests: MAC at 18, user at 24 and
    // password at 40 (16 bytes each, NUL-padded, so "admin" is 5 bytes plus 11 zeros), then
    // address, mask, gateway and DNS from 56, and the port at 72.
    const std::string tail = "001A2B3C4DFE"                     // MAC
                             "61646D696E" + Zeros(11) +         // "admin"
                             "7365637265742D7077" + Zeros(7) +  // "secret-pw"
                             "C0A80114" "FFFFFF00" "C0A80101" "08080404" // address, mask, gateway, DNS
                             "901F" "0000";                     // port 8080 little-endian, reserved
    struct Case {
        const char *name;
        SearchPacket packet;
        std::string hex;
    } cases[] = {
        {"set-address", MakeSetAddressRequest(Settings(), "admin", "secret-pw"),
         "51585F5345545F4950" + Zeros(7) + "0200" + tail},
        {"reset", MakeResetRequest(Settings(), "admin", "secret-pw"), "51585F5245534554" + Zeros(8) + "0300" + tail},
    };
    // The two requests differ only in their command text and their code byte (2 against 3); the
    // trace names the failing one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(EncodeSearchPacket(c.packet)), c.hex);
    }
}

TEST(SearchPacket, CredentialsNeverFillTheirField)
{
    // A 16-byte text would leave its field without a terminating NUL.
    SearchPacket p = MakeSetAddressRequest(Settings(), std::string(20, 'u'), std::string(16, 'p'));
    const SearchDatagram d = EncodeSearchPacket(p);
    // Both the 20-character user and the 16-character password come out as 15 characters and a
    // NUL, and byte 56 still holds the address's first octet, so no text spills into the next
    // field.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(d.data() + 24), 16), std::string(15, 'u') + '\0');
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(d.data() + 40), 16), std::string(15, 'p') + '\0');
    EXPECT_EQ(d[56], 192); // the address field is untouched
}

// Unlisted codes (0, 100, 116, 255) read as "Video Server", normalize to 50 and count as
// changeable; every listed code keeps its own value.
TEST(SearchPacket, DecodesAnswersOfEveryDeviceType)
{
    struct Case {
        uint8_t code;
        const char *text;
        uint8_t recorded;
        bool changeable;
    } cases[] = {
        {50, "Video Server", 50, true},
        {83, "4CH MPEG4 DVR", 83, true},
        {85, "8CH MPEG4 DVR", 85, true},
        {87, "16CH MPEG4 DVR", 87, true},
        {113, "4CH NETWORK DVR", 113, false},
        {114, "4CH NETWORK DVR", 114, false},
        {115, "4CH NETWORK DVR", 115, false},
        {117, "9CH NETWORK DMR", 117, false},
        {118, "9CH NETWORK DMR", 118, false},
        {119, "16CH NETWORK DMR", 119, false},
        {128, "4CH NETWORK MPEG2 DVR", 128, false},
        {132, "4CH NETWORK MPEG2 DVR", 132, false},
        {138, "4CH NETWORK MPEG2 DVR", 138, false},
        {0, "Video Server", 50, true},
        {100, "Video Server", 50, true},
        {116, "Video Server", 50, true},
        {255, "Video Server", 50, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        // An answer as a device sends it: its own values, the type in byte 17.
        std::vector<uint8_t> bytes(76, 0);
        bytes[16] = 1;
        bytes[17] = c.code;
        const uint8_t mac[6] = {0x00, 0x0e, 0xa1, 0x02, 0x7b, 0xff};
        std::copy(std::begin(mac), std::end(mac), bytes.begin() + 18);
        // Address, mask, gateway and DNS, four bytes each, from offset 56 through 71.
        const uint8_t addresses[16] = {10, 254, 0, 7, 255, 255, 0, 0, 10, 254, 0, 254, 1, 1, 1, 1};
        std::copy(std::begin(addresses), std::end(addresses), bytes.begin() + 56);
        bytes[72] = 0x50; // port 0x1F50 = 8016
        bytes[73] = 0x1F;

        const auto p = DecodeSearchPacket(bytes);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->byType, c.code);
        EXPECT_EQ(FormatMacText(p->byMac), "00:0e:a1:02:7b:ff");
        EXPECT_EQ(FormatDottedText(p->byIP), "10.254.0.7");
        EXPECT_EQ(FormatDottedText(p->byMask), "255.255.0.0");
        EXPECT_EQ(FormatDottedText(p->byGateway), "10.254.0.254");
        EXPECT_EQ(FormatDottedText(p->byDns), "1.1.1.1");
        EXPECT_EQ(p->wPort, 8016);
        EXPECT_EQ(DeviceTypeText(c.code), c.text);
        // CanChangeNetworkSettings is asked of the normalized code, so an unknown code gets the
        // same answer as 50.
        EXPECT_EQ(NormalizeDeviceType(c.code), c.recorded);
        EXPECT_EQ(CanChangeNetworkSettings(NormalizeDeviceType(c.code)), c.changeable);
    }
}

TEST(SearchPacket, OnlyWholeDatagramsDecode)
{
    const SearchDatagram request = EncodeSearchPacket(MakeSearchRequest({10, 254, 0, 1}));
    std::vector<uint8_t> whole(request.begin(), request.end());
    // Sizes below and above 76 fail, twice the size (152) among them; resize pads with 0xAB, so
    // the first bytes stay a valid request.
    for (size_t size : {0u, 1u, 17u, 24u, 75u, 77u, 152u, 2048u}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> bytes = whole;
        bytes.resize(size, 0xAB);
        EXPECT_FALSE(DecodeSearchPacket(bytes));
    }

    // 76 bytes of anything decode: an answer's command text is never examined.
    std::vector<uint8_t> garbage(76, 0xFF);
    const auto p = DecodeSearchPacket(garbage);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->strCommand, std::string(16, '\xff')); // no NUL: cut at the field's end
    EXPECT_EQ(FormatMacText(p->byMac), "ff:ff:ff:ff:ff:ff");
    EXPECT_EQ(p->wPort, 0xFFFF);
    EXPECT_EQ(DeviceTypeText(p->byType), "Video Server");

    // Decoding the encoder's bytes gives the request back.
    const auto back = DecodeSearchPacket(EncodeSearchPacket(MakeResetRequest(Settings(), "admin", "pw")));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->strCommand, "QX_RESET");
    EXPECT_EQ(back->byCode, 3);
    EXPECT_EQ(back->strUser, "admin");
    EXPECT_EQ(back->strPassword, "pw");
    EXPECT_EQ(back->byMac, Settings().byMac);
    EXPECT_EQ(back->wPort, 8080);
}

TEST(SearchPacket, TypedAddressesAndMacs)
{
    struct Case {
        const char *text;
        bool valid;
    } addresses[] = {
        {"10.0.0.1", true},    {"0.0.0.0", true},       {"255.255.255.255", true}, {"10.0.0.300", false},
        {"", false},           {"1.2", false},          {"1.2.3.4.5", false},      {" 1.2.3.4", false},
        {"1.2.3.4 ", false},   {"1.2.3.-4", false},     {"a.b.c.d", false},        {"1..2.3", false},
        {"01.2.3.4", false},   {"1.2.3.4.", false},     {"0x1.2.3.4", false},      {"1234.1.1.1", false},
        {"192.168.100.100", true},
    };
    for (const Case &c : addresses) {
        SCOPED_TRACE(c.text);
        Ipv4Bytes out{9, 9, 9, 9};
        EXPECT_EQ(ParseDottedText(c.text, out), c.valid);
        EXPECT_EQ(FormatDottedText(out), c.valid ? c.text : "9.9.9.9");
    }

    // Six colon-separated pairs or twelve bare hex digits in either case parse; dashes, uneven
    // groups, a non-hex digit or a short last pair fail, and `out` stays all zero.
    Case macs[] = {
        {"00:1a:2b:3c:4d:5e", true}, {"00:1A:2B:3C:4D:5E", true}, {"001a2b3c4d5e", true},
        {"00:1a:2b:3c:4d", false},   {"00:1a:2b:3c:4d:5e:6f", false}, {"00-1a-2b-3c-4d-5e", false},
        {"0:01a:2b:3c:4d:5e", false}, {"00:1a:2b:3c:4d:5g", false}, {"", false},
        {"00:1a:2b:3c:4d:5", false},
    };
    for (const Case &c : macs) {
        SCOPED_TRACE(c.text);
        MacBytes out{};
        EXPECT_EQ(ParseMacText(c.text, out), c.valid);
        EXPECT_EQ(out, (c.valid ? MacBytes{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e} : MacBytes{}));
    }
}
