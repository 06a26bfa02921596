// Discovery over real UDP broadcasts against the simulator's responder, both
// inside a network namespace that each test creates (support/netns.h).
#include "net/blocking_socket.h"
#include "net/device_discovery.h"
#include "sim_discovery.h"

#include "support/netns.h"
#include "support/recording_notifier.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace vexlo;
using namespace vexlo::test;
using devicesim::DiscoveryDevice;

namespace {

using Clock = std::chrono::steady_clock;

// Parses one simulator device definition. A parse error fails the test with its message but does
// not stop it; a default device is returned so the caller can go on.
DiscoveryDevice Device(const std::string &definition)
{
    std::string error;
    const auto d = devicesim::ParseDiscoveryDevice(definition, &error);
    EXPECT_TRUE(d) << error;
    return d.value_or(DiscoveryDevice{});
}

// Copies a simulator device's MAC and network values into request settings. A request can then
// target the device as it currently stands.
DeviceNetworkSettings Settings(const DiscoveryDevice &d)
{
    DeviceNetworkSettings s;
    s.byMac = d.mac;
    s.byIP = d.ip;
    s.byMask = d.mask;
    s.byGateway = d.gateway;
    s.byDns = d.dns;
    s.wPort = d.port;
    return s;
}

// Uses the steady clock, so changes to the wall clock do not alter the measured time.
long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class DiscoveryInNamespace : public testing::Test {
protected:
    void Start(std::vector<DiscoveryDevice> devices)
    {
        std::string error;
        // The responder must start with every device. The parse or start error is printed when it
        // does not.
        ASSERT_TRUE(m_responder.Start(std::move(devices), &error)) << error;
    }

    std::vector<SearchPacket> Search()
    {
        std::vector<SearchPacket> answers;
        // A new UDP transport for each search, so each opens and closes its own socket.
        CDeviceDiscovery engine(MakeUdpDiscoveryTransport());
        EXPECT_EQ(engine.Search(m_strLocal, {}, [&](const SearchPacket &a) { answers.push_back(a); }),
                  CDeviceDiscovery::SearchEnd::Finished);
        // Answers arrive over UDP in no fixed order. Sorting by MAC lines them up with the tables
        // below, which are written in MAC order.
        std::sort(answers.begin(), answers.end(), [](const auto &a, const auto &b) { return a.byMac < b.byMac; });
        return answers;
    }

    CDeviceDiscovery::RequestResult Request(const SearchPacket &request, Timing wait)
    {
        // Ms() reads the current value of the timing, so a ScopedTiming set in the test shortens
        // or lengthens this wait.
        return CDeviceDiscovery(MakeUdpDiscoveryTransport()).SendRequest(request, m_strLocal, Ms(wait), {});
    }

    // A search ends at its first wait that no answer ends: each search sits
    // through one. Long enough that a busy machine's late answer still counts.
    ScopedTiming m_answerWait {Timing::DiscoveryAnswerWait, 2000};
    RecordingNotifier m_notifier;
    devicesim::DiscoveryResponder m_responder;
    const std::string m_strLocal = GetLocalIPAddress(); // the namespace's v0 or v1
};

// The first device has its credentials set to admin/pw1, which the set-address test uses.
const char *const kFirst = "mac=00:0e:a1:00:00:01,ip=10.254.0.21,port=80,type=83,mask=255.255.255.0,"
                           "gateway=10.254.0.1,dns=10.254.0.1,user=admin,password=pw1";
const char *const kSecond = "mac=00:0e:a1:00:00:02,ip=192.168.7.5,port=8080,type=50,mask=255.255.0.0,"
                            "gateway=192.168.0.1,dns=8.8.4.4";
const char *const kThird = "mac=00:0e:a1:00:00:03,ip=10.254.0.23,port=9000,type=119,gateway=10.254.0.1,"
                           "dns=10.254.0.1";

} // namespace

TEST_F(DiscoveryInNamespace, SearchFindsThreeDevices)
{
    VEXLO_RUN_IN_TEST_NAMESPACE();
    // The local address must be one of the two addresses the namespace provides.
    ASSERT_TRUE(m_strLocal == "10.254.0.1" || m_strLocal == "10.254.0.2") << m_strLocal;
    Start({Device(kFirst), Device(kSecond), Device(kThird)});

    const auto answers = Search();
    ASSERT_EQ(answers.size(), 3u);
    struct Row {
        const char *mac, *ip, *mask, *gateway, *dns;
        uint16_t port;
        uint8_t type;
    } rows[] = {
        {"00:0e:a1:00:00:01", "10.254.0.21", "255.255.255.0", "10.254.0.1", "10.254.0.1", 80, 83},
        {"00:0e:a1:00:00:02", "192.168.7.5", "255.255.0.0", "192.168.0.1", "8.8.4.4", 8080, 50},
        {"00:0e:a1:00:00:03", "10.254.0.23", "255.255.255.0", "10.254.0.1", "10.254.0.1", 9000, 119},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].mac);
        EXPECT_EQ(FormatMacText(answers[i].byMac), rows[i].mac);
        EXPECT_EQ(FormatDottedText(answers[i].byIP), rows[i].ip);
        EXPECT_EQ(FormatDottedText(answers[i].byMask), rows[i].mask);
        EXPECT_EQ(FormatDottedText(answers[i].byGateway), rows[i].gateway);
        EXPECT_EQ(FormatDottedText(answers[i].byDns), rows[i].dns);
        EXPECT_EQ(answers[i].wPort, rows[i].port);
        EXPECT_EQ(answers[i].byType, rows[i].type);
    }

    // What reached the devices: one search request, byte for byte.
    Ipv4Bytes local{};
    ASSERT_TRUE(ParseDottedText(m_strLocal, local));
    const SearchDatagram expected = EncodeSearchPacket(MakeSearchRequest(local));
    const auto received = m_responder.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], std::vector<uint8_t>(expected.begin(), expected.end()));
    EXPECT_TRUE(m_notifier.Shown().empty());
}

TEST_F(DiscoveryInNamespace, SetAddressChangesOnlyTheTargetDevice)
{
    VEXLO_RUN_IN_TEST_NAMESPACE();
    // The third device is in DHCP mode and the fourth is forced to answer with result 7. These
    // give the refusal rows below a device each.
    Start({Device(kFirst), Device(kSecond), Device(std::string(kThird) + ",dhcp=1"),
           Device("mac=00:0e:a1:00:00:04,ip=10.254.0.24,result=7")});
    const auto before = m_responder.Devices();

    // The wanted settings keep the first device's MAC and change every other value.
    DeviceNetworkSettings wanted = Settings(before[0]);
    wanted.byIP = {10, 254, 0, 99};
    wanted.byMask = {255, 255, 0, 0};
    wanted.byGateway = {10, 254, 0, 254};
    wanted.byDns = {9, 9, 9, 9};
    wanted.wPort = 8081;

    // Results: wrong password 0 (nothing changes), DHCP mode 2, a forced 7.
    struct Case {
        const char *name;
        size_t device;
        const char *password;
        uint8_t result;
    } refusals[] = {{"wrong password", 0, "nope", 0}, {"dhcp", 2, "admin", 2}, {"failure", 3, "admin", 7}};
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.name);
        DeviceNetworkSettings s = wanted;
        s.byMac = before[c.device].mac;
        const auto r = Request(MakeSetAddressRequest(s, "admin", c.password), Timing::DiscoverySetAddressWait);
        EXPECT_EQ(r.end, CDeviceDiscovery::RequestEnd::Answered);
        EXPECT_EQ(r.byResult, c.result);
        EXPECT_EQ(m_responder.Devices()[c.device].ip, before[c.device].ip);
    }

    // The first device with its real password, pw1: the only request that succeeds.
    const auto r = Request(MakeSetAddressRequest(wanted, "admin", "pw1"), Timing::DiscoverySetAddressWait);
    EXPECT_EQ(r.end, CDeviceDiscovery::RequestEnd::Answered);
    EXPECT_EQ(r.byResult, kDiscoveryResultSuccess);
    const auto after = m_responder.Devices();
    EXPECT_EQ(FormatDottedText(after[0].ip), "10.254.0.99");
    EXPECT_EQ(FormatDottedText(after[0].mask), "255.255.0.0");
    EXPECT_EQ(FormatDottedText(after[0].gateway), "10.254.0.254");
    EXPECT_EQ(FormatDottedText(after[0].dns), "9.9.9.9");
    EXPECT_EQ(after[0].port, 8081);
    // The second device is not touched by a request aimed at the first.
    EXPECT_EQ(after[1].ip, before[1].ip);

    // The next search shows the new address.
    const auto answers = Search();
    // All four devices still answer. After the MAC sort, the first entry is the changed device at
    // its new address and port.
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(FormatDottedText(answers[0].byIP), "10.254.0.99");
    EXPECT_EQ(answers[0].wPort, 8081);
}

TEST_F(DiscoveryInNamespace, ResetAnswersWithinItsWindow)
{
    VEXLO_RUN_IN_TEST_NAMESPACE();
    // With a reset wait of 2000, the first device answers after about 666 and the second after
    // 4000. That puts one answer inside the window and one past it.
    const ScopedTiming resetWait(Timing::DiscoveryResetWait, 2000);
    const int resetMs = static_cast<int>(Ms(Timing::DiscoveryResetWait));
    Start({Device(std::string(kFirst) + ",delay=" + std::to_string(resetMs / 3)),
           Device(std::string(kSecond) + ",delay=" + std::to_string(resetMs * 2))});
    const auto start = m_responder.Devices();

    DeviceNetworkSettings changed = Settings(start[0]);
    changed.byIP = {10, 254, 0, 50};
    // The address is changed first, so the reset has something to undo.
    ASSERT_EQ(Request(MakeSetAddressRequest(changed, "admin", "pw1"), Timing::DiscoverySetAddressWait).byResult, 1);
    ASSERT_EQ(FormatDottedText(m_responder.Devices()[0].ip), "10.254.0.50");

    // A slow but timely answer is taken, and the device is back at its start.
    const auto r = Request(MakeResetRequest(changed, "admin", "pw1"), Timing::DiscoveryResetWait);
    EXPECT_EQ(r.end, CDeviceDiscovery::RequestEnd::Answered);
    EXPECT_EQ(r.byResult, kDiscoveryResultSuccess);
    EXPECT_EQ(m_responder.Devices()[0].ip, start[0].ip);

    // An answer after the window is too late.
    const auto late = Request(MakeResetRequest(Settings(start[1]), "admin", "admin"), Timing::DiscoveryResetWait);
    EXPECT_EQ(late.end, CDeviceDiscovery::RequestEnd::Timeout);
}

TEST_F(DiscoveryInNamespace, SilentDeviceEndsEachWaitAtItsTimeout)
{
    VEXLO_RUN_IN_TEST_NAMESPACE();
    // Short request waits keep the timeout cases quick. Each is checked below to take at least its
    // full length.
    const ScopedTiming setAddressWait(Timing::DiscoverySetAddressWait, 600);
    const ScopedTiming resetWait(Timing::DiscoveryResetWait, 350);
    const int answerMs = static_cast<int>(Ms(Timing::DiscoveryAnswerWait));
    // Five faulty devices: one that is silent, one slower than an answer wait, one that answers in
    // 60 bytes, one that answers in 100 bytes, and one that answers with another MAC.
    Start({Device("mac=00:0e:a1:00:00:05,ip=10.254.0.25,silent=1"),
           Device("mac=00:0e:a1:00:00:06,ip=10.254.0.26,delay=" + std::to_string(answerMs * 2)),
           Device("mac=00:0e:a1:00:00:07,ip=10.254.0.27,bytes=60"),
           Device("mac=00:0e:a1:00:00:08,ip=10.254.0.28,bytes=100"),
           Device("mac=00:0e:a1:00:00:09,ip=10.254.0.29,wrongmac=1")});
    const auto devices = m_responder.Devices();

    // Silent, too slow, short and long: only the last device is listed.
    auto start = Clock::now();
    const auto answers = Search();
    // The search ends only at a wait that no answer ends, so it takes at least one full answer
    // wait.
    EXPECT_GE(MsSince(start), answerMs);
    ASSERT_EQ(answers.size(), 1u);
    // The device answering with another MAC is still listed: a search takes any well-formed
    // answer, whatever its MAC.
    EXPECT_EQ(FormatMacText(answers[0].byMac), "00:0e:a1:00:00:09");

    struct Case {
        const char *name;
        size_t device;
        bool reset;
        Timing wait;
    } cases[] = {
        {"silent, set-address", 0, false, Timing::DiscoverySetAddressWait},
        {"silent, reset", 0, true, Timing::DiscoveryResetWait},
        {"answers with another MAC", 4, false, Timing::DiscoverySetAddressWait},
        {"short answer", 2, true, Timing::DiscoveryResetWait},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceNetworkSettings s = Settings(devices[c.device]);
        const SearchPacket request = c.reset ? MakeResetRequest(s, "admin", "admin")
                                             : MakeSetAddressRequest(s, "admin", "admin");
        start = Clock::now();
        EXPECT_EQ(Request(request, c.wait).end, CDeviceDiscovery::RequestEnd::Timeout);
        // A request that times out must have waited its whole budget, not ended early.
        EXPECT_GE(MsSince(start), Ms(c.wait));
    }
}
