// Login and session against the real devicesim program: the re-login of a
// session the device dropped, and the connect pop-up with its worker.
#include "connect/connect_progress_dialog.h"
#include "core/app_state.h"
#include "net/cgi_channel.h"
#include "net/relogin.h"
#include "net/sys_cfg.h"
#include "platform/thread.h"

#include "support/devicesim_process.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/sim_request_log.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vexlo;
using namespace vexlo::test;

namespace {

class LoginProgram : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_sim.Start({"--port", "0", "--log", m_log, "--model", "K9P4", "--account",
                                    "op2:pw-op2:10:5", "--account", "upg:pw-upg"},
            &error))
            << error;
        m_app = std::make_unique<AppState>();
        g_lpApp = m_app.get();
        m_app->m_Setting.m_strDeviceAddress = "127.0.0.1";
        m_app->m_Setting.m_wWebPort = m_sim.Port();
        m_app->m_Setting.m_strLoginUser = "op2";
        m_app->m_Setting.m_strLoginPassword = "pw-op2";
        m_app->h_StartToGetJpegImageEvent = std::make_unique<Event>(Event::Reset::Manual);
        g_strLocalAddress.Set("127.0.0.1");
        g_szSessionID.Clear();
    }
    void TearDown() override
    {
        g_lpApp = nullptr;
        g_szSessionID.Clear();
    }

    void ReLogin()
    {
        NamedThread t("ReLogin", [](std::stop_token stop) { ReLoginThreadProc(stop, ReLoginLinks {}); });
        t.Join();
    }

    ScopedTimeScale m_scale {0.02};
    TempDir m_dir;
    const std::string m_log = m_dir / "requests.jsonl";
    DevicesimProcess m_sim;
    std::unique_ptr<AppState> m_app;
    RecordingNotifier m_notifier;
};

} // namespace

TEST_F(LoginProgram, ReLoginAfterTheDeviceDroppedTheSession)
{
    // The pauses run scaled; the commands' waits for the simulator's answers
    // are not what is tested, and a busy machine must not reach them.
    ScopedTiming reloginCommand(Timing::ReloginCommandTimeout);
    ScopedTiming command(Timing::CommandTimeout);
    ScopedTiming configRead(Timing::ConfigReadTimeout);
    m_app->m_Setting.m_bySelectedChannel = 9; // more than a K9P4 has
    ReLogin();
    const std::string first = g_szSessionID.Get();
    EXPECT_EQ(LoggedTargets(m_log),
        (std::vector<std::string> {"/Login.cgi?Username=op2&Password=pw-op2",
            "/GetSysCfg.cgi?Option=INF&Size=44&Cookie=" + first,
            "/Getdeviceinfo.cgi?Cookie=" + first + "&RES=0&QUA=0&CH=0&NEWHR=1"}));
    EXPECT_EQ(m_app->m_Setting.m_bySelectedChannel, 9); // only the request's channel is made valid
    EXPECT_EQ(m_app->w_UserLevel.load(), 10);
    EXPECT_EQ(m_app->m_iLifeTime.load(), 5);
    // The 8-channel DMR shown as its recorder (R.E.T.R.), then the PELCO slave.
    ASSERT_EQ(m_app->C_ControlD.Count(), 2);
    EXPECT_EQ(m_app->C_ControlD.Entry(0).byDeviceType, 22);
    EXPECT_EQ(m_app->C_ControlD.Entry(1).byDeviceType, 18);
    EXPECT_TRUE(m_app->h_StartToGetJpegImageEvent->IsSet());

    ASSERT_EQ(m_sim.Control("login drop"), "OK");
    std::array<uint8_t, kSysCfgINFBytes> inf {};
    EXPECT_EQ(GetSysCfg(kSysCfgINF, inf), 0);
    ReLogin();
    const std::string second = g_szSessionID.Get();
    EXPECT_NE(second, first);
    EXPECT_EQ(GetSysCfg(kSysCfgINF, inf), 1);
    EXPECT_EQ(LoggedTargets(m_log).back(), "/GetSysCfg.cgi?Option=INF&Size=44&Cookie=" + second);
}

TEST_F(LoginProgram, ConnectPopupLogsInOrShowsTheLoginError)
{
    const std::string port = std::to_string(m_sim.Port());
    {
        CConnectProgressDialog popup(nullptr, {"127.0.0.1", "upg", "pw-upg", port});
        popup.m_strText = QStringLiteral("Connect 127.0.0.1");
        EXPECT_EQ(popup.exec(), 1);
    }
    EXPECT_EQ(m_app->w_UserLevel.load(), 30);
    EXPECT_EQ(m_app->m_strProductID, "K9P4");
    EXPECT_TRUE(m_notifier.Shown().empty());

    {
        CConnectProgressDialog popup(nullptr, {"127.0.0.1", "admin", "admin", port});
        EXPECT_EQ(popup.exec(), -1);
    }
    // The demo account is gone once accounts are given.
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string> {"Login error !!"});
    EXPECT_EQ(m_app->w_LoginResult.load(), 0);
}
