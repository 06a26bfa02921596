// The command channel and the system-config exchange against the real
// devicesim program.
#include "core/app_state.h"
#include "net/blocking_socket.h"
#include "net/cgi_channel.h"
#include "net/cgi_request.h"
#include "net/sys_cfg.h"
#include "platform/timings.h"

#include "support/devicesim_process.h"
#include "support/sim_request_log.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// Starts devicesim on a K9P2 with firmware 1051 and points a fresh AppState at it through the
// global g_lpApp, so each test talks to its own simulator process.
class DevicesimProgram : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // Port 0 lets the simulator take a free port, which m_sim.Port() reads back below; every
        // request is logged to m_log for byte comparison.
        ASSERT_TRUE(m_sim.Start({"--port", "0", "--log", m_log, "--model", "K9P2", "--firmware", "1051"}, &error))
            << error;
        m_app = std::make_unique<AppState>();
        g_lpApp = m_app.get();
        m_app->m_Setting.m_strDeviceAddress = "127.0.0.1";
        m_app->m_Setting.m_wWebPort = m_sim.Port();
        // The session id is global, so clearing it keeps a cookie from an earlier test out of this
        // one.
        g_szSessionID.Clear();
    }
    // g_lpApp would otherwise point at m_app, which is destroyed with the fixture.
    void TearDown() override { g_lpApp = nullptr; }

    ScopedDeviceWaits m_waits; // the replies come; only a hang meets these
    TempDir m_dir;
    // Members are built in declaration order, so m_dir must come before m_log, which is built from
    // its path.
    const std::string m_log = m_dir / "requests.jsonl";
    DevicesimProcess m_sim;
    std::unique_ptr<AppState> m_app;
};

} // namespace

TEST_F(DevicesimProgram, RecordsTheExactRequestBytes)
{
    {
        // The variable is set only inside this block, but GetLocalIPAddress reads it here, so the
        // Host header below shows 192.0.2.77.
        ScopedEnv local("VEXLO_LOCAL_ADDRESS", "192.0.2.77");
        g_strLocalAddress.Set(GetLocalIPAddress());
    }
    const uint32_t t = Ms(Timing::CommandTimeout);
    ASSERT_EQ(TruneSendCommand(kCgiGetVersion, "/GetVersion.cgi", nullptr, 0, nullptr, {}, nullptr, t, t), 1);
    // Built with an explicit length so the 0x00 byte is kept; the body's CR, LF and NUL bytes must
    // reach the device unchanged.
    const std::string body("\xa5\x00\x01\x0d\x0a\x20\x7f", 7);
    CgiRequest rs485(kCgiRS485Cmd);
    rs485.AddParam("Cookie", "Zq9");
    ASSERT_EQ(TruneSendCommand(kCgiRS485Cmd, rs485.GetRequestBuffer(), body.data(), body.size(), nullptr, {},
                               nullptr, t, t),
              1);

    // Both requests end with these headers and a blank line, and only the second is followed by
    // its body.
    const std::string common = "Accept-Encoding: gzip, deflate\r\n"
                               "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)\r\n"
                               "Host: 192.0.2.77\r\n"
                               "Connection: Keep-Alive\r\n"
                               "\r\n";
    const auto requests = LoggedRequestBytes(m_log);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], "GET /GetVersion.cgi HTTP/1.1\r\n"
                           "Accept: */* \r\n"
                           "Accept-Language: zh-tw\r\n" +
                               common);
    // Content-Length 7 is body.size(), and the body follows the blank line byte for byte.
    EXPECT_EQ(requests[1], "GET /RS485Cmd.cgi?Cookie=Zq9 HTTP/1.1\r\n"
                           "Accept: */* \r\n"
                           "Accept-Language: zh-tw\r\n"
                           "Content-Length: 7\r\n" +
                               common + body);
}

TEST_F(DevicesimProgram, FaultsAndSectionsThroughTheControlPort)
{
    g_strLocalAddress.Set("127.0.0.1");
    const uint32_t t = Ms(Timing::CommandTimeout);

    ASSERT_EQ(m_sim.Control("fault /GetDvrDate.cgi status=404"), "OK");
    int status = -1;
    // A 404 fault makes the command return 0 and hand back the HTTP status.
    EXPECT_EQ(TruneSendCommand(kCgiGetDvrDate, "/GetDvrDate.cgi", nullptr, 0, &status, {}, nullptr, t, t), 0);
    EXPECT_EQ(status, 404);
    ASSERT_EQ(m_sim.Control("clear"), "OK");
    EXPECT_EQ(TruneSendCommand(kCgiGetDvrDate, "/GetDvrDate.cgi", nullptr, 0, nullptr, {}, nullptr, t, t), 1);
    EXPECT_EQ(TruneSendCommand(kCgiGetDvrDate, "/NoSuch.cgi", nullptr, 0, &status, {}, nullptr, t, t), 0);
    EXPECT_EQ(status, 404);

    // A held reply goes on when the control port lets it go, and only then;
    // "release" says how many replies it let go.
    EXPECT_EQ(m_sim.Control("release"), "OK 0");
    ASSERT_EQ(m_sim.Control("fault /GetDvrDate.cgi hold=60000"), "OK");
    // -1 marks a command that has not returned yet.
    std::atomic<int> answered {-1};
    std::thread asker([&] {
        answered = TruneSendCommand(kCgiGetDvrDate, "/GetDvrDate.cgi", nullptr, 0, nullptr, {}, nullptr,
                                    test::kUntestedWaitMs, test::kUntestedWaitMs);
    });
    std::string released = "OK 0";
    // Polls every 5 ms until a release lets a reply go or the asker returns on its own; in the
    // second case released stays "OK 0" and the check below fails.
    while (released == "OK 0" && answered == -1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        released = m_sim.Control("release");
    }
    asker.join();
    EXPECT_EQ(released, "OK 1");
    EXPECT_EQ(answered, 1);
    ASSERT_EQ(m_sim.Control("clear"), "OK");

    // The whole configuration of a family A device with firmware 1051: DVR
    // layout, PPPOE in the old copy.
    m_app->m_strProductID = "K9P2";
    m_app->str_FWVersion = "1051";
    // 200 hex digits are 100 bytes of 0xcc; the expected 280 zeros are 140 zero bytes, so the
    // 240-byte section is zero-filled past what the simulator holds.
    ASSERT_EQ(m_sim.Control("section ONLINE " + std::string(200, 'c')), "OK"); // 100 bytes
    ASSERT_EQ(GetSysCfg(kSysCfgALL, {}), 1);
    // Lowercase two-digit hex per byte, the form the control port's "get" answers in.
    auto hex = [](const auto &a) {
        std::string s;
        char b[3];
        for (uint8_t v : a) {
            std::snprintf(b, sizeof b, "%02x", v);
            s += b;
        }
        return s;
    };
    EXPECT_EQ(hex(m_app->m_SysCfgIP), m_sim.Control("get IP"));
    EXPECT_EQ(hex(m_app->m_SysCfgPPPOEOld), m_sim.Control("get PPPOE"));
    EXPECT_EQ(hex(m_app->m_SysCfgDVRREC), m_sim.Control("get DVRREC"));
    EXPECT_EQ(hex(m_app->m_SysCfgONLINE), std::string(200, 'c') + std::string(280, '0'));

    std::vector<uint8_t> dns(12, 0x42);
    EXPECT_EQ(SendSysCfgSection(kSysCfgDNS, dns, false), 1);
    EXPECT_EQ(m_sim.Control("get DNS"), hex(dns));
    EXPECT_EQ(m_sim.Control("refresh"), "False");

    // 0 is the simulator's exit status, so a clean end of the program is part of the test.
    EXPECT_EQ(m_sim.Terminate(), 0);
}
