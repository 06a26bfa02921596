// Fuzz target: the discovery datagrams a device answers with, as the search
// and the set-address request take them in (through a scripted transport, no
// network), and the list entry made of each answer. The first byte chooses the
// search or the request; the rest is a run of datagrams, each one length byte
// and that many bytes.
#include "fuzz_check.h"

#include "net/device_discovery.h"
#include "net/search_packet.h"
#include "support/fake_discovery_transport.h"

#include <memory>
#include <vector>

using namespace vexlo;

namespace {

// The MAC of the device the request names (the seeds' answers carry it).
constexpr MacBytes kTargetMac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};

void CheckAnswer(const SearchPacket &answer, int number)
{
    FUZZ_CHECK(answer.strCommand.size() <= 16 && answer.strUser.size() <= 16 && answer.strPassword.size() <= 16);
    // Written again by the encoder, the answer reads the same (the encoder keeps
    // 15 bytes of the user name and the password, so that a zero ends them).
    const SearchDatagram again = EncodeSearchPacket(answer);
    const std::optional<SearchPacket> back = DecodeSearchPacket(again);
    FUZZ_CHECK(back && back->strCommand == answer.strCommand && back->byCode == answer.byCode &&
               back->byType == answer.byType && back->byMac == answer.byMac &&
               back->strUser == answer.strUser.substr(0, 15) && back->strPassword == answer.strPassword.substr(0, 15) &&
               back->byIP == answer.byIP && back->byMask == answer.byMask && back->byGateway == answer.byGateway &&
               back->byDns == answer.byDns && back->wPort == answer.wPort && back->wReserved == answer.wReserved);
    const SearchEntry e = MakeSearchEntry(answer, number, 0x44, 0x55);
    // The texts of the list read back to the answer's bytes.
    Ipv4Bytes ip{};
    MacBytes mac{};
    FUZZ_CHECK(ParseDottedText(e.strIP, ip) && ip == answer.byIP);
    FUZZ_CHECK(ParseMacText(e.strMac, mac) && mac == answer.byMac);
    FUZZ_CHECK(NormalizeDeviceType(e.byType) == e.byType);
    FUZZ_CHECK(!DeviceTypeText(e.byType).empty());
    CanChangeNetworkSettings(e.byType);
    // The free texts as a person might type them into the detail fields.
    DeviceNetworkSettings settings;
    CheckDetailTexts({answer.strCommand, answer.strUser, answer.strPassword, e.strMask, e.strGateway, e.strDns},
                     9999, settings);
    uint16_t port = 0;
    CheckWebPortText(answer.strUser, 65535, port);
    CheckCredentials(answer.strUser, answer.strPassword);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    auto transport = std::make_shared<test::FakeDiscoveryTransport>();
    for (size_t at = 1; at < size;) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        transport->Push(test::FakeDiscoveryTransport::Datagram(
            std::vector<uint8_t>(data + at + 1, data + at + 1 + length)));
        at += 1 + length;
    }
    CDeviceDiscovery discovery(transport);
    if ((data[0] & 1) == 0) {
        int answers = 0;
        discovery.Search("127.0.0.1", {}, [&](const SearchPacket &answer) { CheckAnswer(answer, answers++); });
        FUZZ_CHECK(answers <= kMaxSearchEntries);
        return 0;
    }
    DeviceNetworkSettings target;
    target.byMac = kTargetMac;
    target.byIP = {127, 0, 0, 2};
    target.wPort = 80;
    const CDeviceDiscovery::RequestResult r =
        discovery.SendRequest(MakeSetAddressRequest(target, "admin", "admin"), "127.0.0.1", 1000, {});
    if (r.end == CDeviceDiscovery::RequestEnd::Answered) {
        SetAddressResultTextId(r.byResult);
        ResetResultTextId(r.byResult);
    }
    return 0;
}
