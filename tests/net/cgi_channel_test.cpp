/*
 * Drives TruneSendCommand against the in-process device simulator from SimFixture. The tests cover
 * the exact request bytes, reply handling under injected faults, reboot, pending network changes,
 * host-name logins, refused requests and stopping. Send wraps a single command: it pre-fills the
 * reply buffer with kFill and gives status and length sentinel values, so each test can see which
 * outputs the channel wrote and confirm that nothing beyond the reported length was touched. Fault
 * sets how the simulator misbehaves on a path, and LastRequest and RequestCount show what reached
 * it.
 */
#include "net/cgi_channel.h"

#include "core/app_state.h"
#include "net/blocking_socket.h"
#include "net/cgi_request.h"
#include "platform/timings.h"

#include "net/loopback.h"
#include "net/sim_fixture.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;
using namespace std::chrono_literals;

namespace {

// Every reply buffer is pre-filled with this byte, so any kFill byte found past the reported
// length shows the channel wrote nothing there.
constexpr uint8_t kFill = 0xEE;

// The starting values are sentinels. A result of -2 means Send never stored into it, and status -1
// and length 777 mean the channel left those outputs alone.
struct Outcome {
    int result = -2;
    int status = -1;          // -1: untouched
    size_t length = 777;      // 777: untouched
    std::vector<uint8_t> reply;
};

// One command with the client's command time-outs (or the given receive time-out).
Outcome Send(uint8_t command, const std::string &request, const std::string *body = nullptr,
             size_t capacity = 4096, size_t bufferSize = 4096, uint32_t receiveMs = 0, std::stop_token stop = {})
{
    // capacity is the size of the span handed to the channel and bufferSize the size of the whole
    // vector, so a smaller capacity leaves a tail the channel must not write. A receiveMs of 0
    // reuses the same Ms(CommandTimeout) value passed as the other time-out.
    Outcome o;
    o.reply.assign(bufferSize, kFill);
    const uint32_t t = Ms(Timing::CommandTimeout);
    o.result = TruneSendCommand(command, request, body ? body->data() : nullptr, body ? body->size() : 0, &o.status,
                                std::span<uint8_t>(o.reply.data(), capacity), &o.length, t,
                                receiveMs ? receiveMs : t, stop);
    return o;
}

// Repeats a to z, so Pattern(16) is the first sixteen letters; the reply bytes below are compared
// against it.
std::string Pattern(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>('a' + i % 26);
    return s;
}

} // namespace

class CommandChannel : public SimFixture { };

// The header lines and their order are fixed. Content-Length appears, between Accept-Language and
// Accept-Encoding, only when a body is given. The body, including its NUL and 0xff bytes, follows
// the blank line unchanged.
TEST_F(CommandChannel, RequestBytesAreExactWithAndWithoutBody)
{
    EXPECT_EQ(Send(kCgiGetVersion, "/GetVersion.cgi").result, 1);
    EXPECT_EQ(LastRequest(), "GET /GetVersion.cgi HTTP/1.1\r\n"
                             "Accept: */* \r\n"
                             "Accept-Language: zh-tw\r\n"
                             "Accept-Encoding: gzip, deflate\r\n"
                             "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)\r\n"
                             "Host: 10.20.30.40\r\n"
                             "Connection: Keep-Alive\r\n"
                             "\r\n");

    const std::string body("\x01\x02\x00\xff\x10", 5);
    EXPECT_EQ(Send(kCgiRS485Cmd, "/RS485Cmd.cgi?Cookie=ab12", &body).result, 1);
    EXPECT_EQ(LastRequest(), "GET /RS485Cmd.cgi?Cookie=ab12 HTTP/1.1\r\n"
                             "Accept: */* \r\n"
                             "Accept-Language: zh-tw\r\n"
                             "Content-Length: 5\r\n"
                             "Accept-Encoding: gzip, deflate\r\n"
                             "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)\r\n"
                             "Host: 10.20.30.40\r\n"
                             "Connection: Keep-Alive\r\n"
                             "\r\n" +
                                 body);
}

// Each row injects a fault on /GetVersion.cgi and checks all outputs. status is written only when
// a non-200 status line arrives, and length only when the result is 1.
TEST_F(CommandChannel, RepliesAgainstDeviceFaults)
{
    // The rows mark the limits. A header split into 45 pieces fails where 30 succeed, as does a
    // header longer than the receive buffer. A length above 4096 or above the caller's capacity is
    // refused. A body without Content-Length is not read. A short body still succeeds with the
    // bytes that came.
    struct Case {
        const char *name;
        const char *fault;
        int result;
        int status;        // -1: untouched
        size_t length;     // 777: untouched
        size_t capacity = 4096;
        uint32_t receiveMs = 0; // 0: the client's command time-out
    } cases[] = {
        {"whole reply in one piece", "bodysize=16", 1, -1, 16},
        {"header in 3 pieces, blank line in the third", "bodysize=16 pieces=3 delay=30", 1, -1, 16},
        {"header in 30 pieces", "bodysize=16 pieces=30 delay=10", 1, -1, 16},
        {"header in 45 pieces", "bodysize=16 pieces=45 delay=15", 0, -1, 777},
        {"header longer than the receive buffer", "bodysize=16 pad=5000", 0, -1, 777},
        {"lower-case content-length with a blank", "bodysize=16 length=lower", 1, -1, 16},
        {"lower-case content-length without a blank", "bodysize=16 length=lowernoblank", 1, -1, 16},
        {"200 without body or length", "bodysize=0 length=omit", 1, -1, 0},
        {"a body without length is not read", "bodysize=16 length=omit", 1, -1, 0},
        // The connection stays open: a further receive would wait 60 s.
        {"body with the header needs no further receive", "bodysize=16 after=hold", 1, -1, 16, 4096, 60000},
        {"body after the header", "bodysize=16 bodydelay=50", 1, -1, 16},
        {"404", "status=404", 0, 404, 777},
        {"202: device full", "status=202", 0, 202, 777},
        {"closed without a reply", "action=close", 0, -1, 777},
        {"never answers: receive time-out", "action=silent", 0, -1, 777, 4096, 1500},
        {"body shorter than announced, then closed", "bodysize=16 cut=6", 1, -1, 10},
        {"body shorter than announced, then silent", "bodysize=16 cut=6 after=hold", 1, -1, 10, 4096, 1500},
        {"more bytes than announced", "bodysize=16 extra=10", 1, -1, 16},
        {"announced more than 4096 bytes", "bodysize=16 announce=5000", 0, -1, 777},
        {"announced more than the caller's buffer", "bodysize=16", 0, -1, 777, 8},
    };
    const std::string body = Pattern(16);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fault("/GetVersion.cgi", c.fault);
        Outcome o;
        RunBounded([&](std::stop_token stop) {
            o = Send(kCgiGetVersion, "/GetVersion.cgi", nullptr, c.capacity, 4096, c.receiveMs, stop);
        });
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.length, c.length);
        // On a failed read nothing may be copied, so the whole buffer must still be kFill; on
        // success exactly the first length bytes carry the pattern.
        const size_t copied = c.length == 777 ? 0 : c.length;
        // The cut=6 rows expect length 10, so only the first ten letters are compared and bytes 10
        // onward must remain kFill.
        EXPECT_EQ(std::string(o.reply.begin(), o.reply.begin() + static_cast<long>(copied)), body.substr(0, copied));
        for (size_t i = copied; i < o.reply.size(); ++i)
            ASSERT_EQ(o.reply[i], kFill) << "byte " << i << " written";
    }
}

// The device never answers and the receive time-out is 60 s, yet the reboot command returns 1
// right after sending, with length untouched.
TEST_F(CommandChannel, RebootReturnsRightAfterSending)
{
    Fault("/Reboot.cgi", "action=silent");
    Outcome o;
    RunBounded([&](std::stop_token stop) { o = Send(kCgiReboot, "/Reboot.cgi", nullptr, 4096, 4096, 60000, stop); });
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.length, 777u); // nothing was read
}

TEST_F(CommandChannel, RebootIsActedOnAlthoughTheClientHasGone)
{
    // The call returns before the device acts on the reboot, so the test polls until the simulator
    // counts it, then requires exactly one.
    EXPECT_EQ(Send(kCgiReboot, "/Reboot.cgi").result, 1);
    test::WaitUntil([&] { return m_sim.GetDevice().m_iReboots != 0; });
    EXPECT_EQ(m_sim.GetDevice().m_iReboots, 1);
}

// A second simulator is queued as the pending port and address. A failed command must leave the
// pending change in place, while the next success writes both into the settings and clears them;
// from then on commands reach only the new device.
TEST_F(CommandChannel, PendingChangeTakesEffectAfterTheNext200)
{
    devicesim::DeviceSim other;
    devicesim::SimOptions o;
    o.control = false;
    ASSERT_TRUE(other.Start(o));
    g_PendingNetworkChange.SetPort(other.Port());
    g_PendingNetworkChange.SetAddress("127.0.0.1");
    m_app->m_Setting.m_strDeviceAddress = "127.000.000.001";

    Fault("/GetVersion.cgi", "status=404");
    EXPECT_EQ(Send(kCgiGetVersion, "/GetVersion.cgi").result, 0);
    EXPECT_EQ(m_app->m_Setting.m_wWebPort, m_sim.Port()); // a failure applies nothing
    EXPECT_TRUE(g_PendingNetworkChange.Port());

    m_sim.Faults().ClearAll();
    EXPECT_EQ(Send(kCgiGetVersion, "/GetVersion.cgi").result, 1);
    EXPECT_EQ(m_app->m_Setting.m_wWebPort, other.Port());
    EXPECT_EQ(m_app->m_Setting.m_strDeviceAddress, "127.0.0.1");
    EXPECT_FALSE(g_PendingNetworkChange.Port());
    EXPECT_FALSE(g_PendingNetworkChange.Address());

    const size_t before = RequestCount();
    EXPECT_EQ(Send(kCgiGetColor, "/GetColor.cgi").result, 1);
    // RequestCount reads the first simulator's log, which must not grow; the GetColor request
    // appears in the second simulator's log instead.
    EXPECT_EQ(RequestCount(), before);
    ASSERT_EQ(other.Log().Entries().size(), 1u);
    EXPECT_EQ(other.Log().Entries()[0].path, "/GetColor.cgi");
}

// Only kCgiLogin writes a resolved host name into the settings. The address becomes dotted text
// and the typed name goes to m_szTypedHost. A login to a dotted address clears the typed name, and
// a failed resolve returns 0 and leaves the address as it was.
TEST_F(CommandChannel, LoginByHostNameRewritesServerName)
{
    const HostResolver old = SetHostResolver([](const std::string &name, uint32_t &ip) {
        ip = 0x7F000001u;
        return name == "simdevice";
    });
    CSettingINI &s = m_app->m_Setting;

    s.m_strDeviceAddress = "simdevice";
    EXPECT_EQ(Send(kCgiGetVersion, "/GetVersion.cgi").result, 1);
    EXPECT_EQ(s.m_strDeviceAddress, "simdevice"); // only a login rewrites it
    EXPECT_EQ(s.m_szTypedHost, "");

    EXPECT_EQ(Send(kCgiLogin, "/Login.cgi").result, 1);
    EXPECT_EQ(s.m_strDeviceAddress, "127.0.0.1");
    EXPECT_EQ(s.m_szTypedHost, "simdevice");

    // A login to a dotted address leaves the address and forgets the name.
    EXPECT_EQ(Send(kCgiLogin, "/Login.cgi").result, 1);
    EXPECT_EQ(s.m_strDeviceAddress, "127.0.0.1");
    EXPECT_EQ(s.m_szTypedHost, "");

    s.m_strDeviceAddress = "nowhere";
    EXPECT_EQ(Send(kCgiLogin, "/Login.cgi").result, 0);
    EXPECT_EQ(s.m_strDeviceAddress, "nowhere");
    SetHostResolver(old);
}

// Each of these requests is rejected before anything reaches the device: a body that pushes the
// request past 4096 bytes, a blank or CR LF in the target, a target without a leading slash, a
// command number outside the table, and the empty buffer of a refused CgiRequest.
TEST_F(CommandChannel, RefusedBeforeAnythingIsSent)
{
    const std::string big(4096, 'x');
    const std::string fits(4096 - 300, 'x'); // the header is shorter than 300 bytes
    EXPECT_EQ(Send(kCgiRS485Cmd, "/RS485Cmd.cgi", &big).result, 0);
    EXPECT_EQ(Send(kCgiGetVersion, "/GetVersion.cgi?a=b c").result, 0);
    EXPECT_EQ(Send(kCgiGetVersion, "/GetVersion.cgi?a=b\r\nX: y").result, 0);
    EXPECT_EQ(Send(kCgiGetVersion, "GetVersion.cgi").result, 0);
    EXPECT_EQ(Send(40, "/GetVersion.cgi").result, 0);
    CgiRequest refused(kCgiGetVersion);
    refused.AddParam("a", "x y");
    EXPECT_EQ(Send(kCgiGetVersion, refused.GetRequestBuffer()).result, 0);
    EXPECT_EQ(RequestCount(), 0u);
    // 4096 - 300 bytes of body still fit alongside the header, so this request is sent.
    EXPECT_EQ(Send(kCgiRS485Cmd, "/RS485Cmd.cgi", &fits).result, 1);

    // An empty device address also makes the command fail.
    m_app->m_Setting.m_strDeviceAddress.clear();
    EXPECT_EQ(Send(kCgiGetVersion, "/GetVersion.cgi").result, 0);
}

// The port of a closed listener refuses the connection; status stays -1 because no reply was ever
// read.
TEST_F(CommandChannel, RefusedConnectionLeavesStatusUntouched)
{
    LoopbackListener gone;
    m_app->m_Setting.m_wWebPort = gone.Port();
    gone.Close();
    const Outcome o = Send(kCgiGetVersion, "/GetVersion.cgi");
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.status, -1);
}

// The device stays silent, so Send would wait the full 60 s. The main thread waits until the
// request has reached the simulator, then stops the worker and requires it to end within
// kAtOnceBoundMs with result 0.
TEST_F(CommandChannel, StopEndsAWaitingCommandAtOnce)
{
    Fault("/GetVersion.cgi", "action=silent");
    int result = -2;
    std::jthread t([&](std::stop_token stop) {
        result = Send(kCgiGetVersion, "/GetVersion.cgi", nullptr, 4096, 4096, 60000, stop).result;
    });
    while (RequestCount() == 0)
        std::this_thread::sleep_for(5ms);
    const auto start = std::chrono::steady_clock::now();
    t.request_stop();
    t.join();
    EXPECT_EQ(result, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kAtOnceBoundMs)); // not the time-out
}
