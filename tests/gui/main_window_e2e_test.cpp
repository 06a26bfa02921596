// The client's start-up steps, its session threads and its main window against
// the simulator program, offscreen: after a login the window's start queries
// the device in its order, the live threads start, and the window shows the
// simulator's moving picture. A click on a channel of the strip moves the
// picture to that channel.
#include "core/app_state.h"
#include "core/vexlo_app.h"
#include "liveview/frame_drawer.h"
#include "liveview/image_threads.h"
#include "liveview/receive_thread.h"
#include "mainwnd/channel_bar.h"
#include "mainwnd/core/ctrl_file.h"
#include "mainwnd/main_window_start.h"
#include "mainwnd/vexlo_dlg.h"
#include "mainwnd/video_surface.h"
#include "net/cgi_channel.h"
#include "net/login_exchange.h"
#include "support/devicesim_process.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"
#include "ui/client_font.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace vexlo;

namespace {

struct Family {
    const char *model;
    const char *simWords; // control lines for the simulator, "" for none
    std::vector<std::string> start; // the start's requests after the login, up to the stream
};

// A request as "<path>" or "<path> <Option>".
std::vector<std::string> LoggedRequests(const std::string &logFile)
{
    std::vector<std::string> out;
    const std::string text = test::ReadFileBytes(logFile);
    const std::regex target(R"re("target":"([^"]*)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), target); it != std::sregex_iterator(); ++it) {
        const std::string t = (*it)[1];
        std::string line = t.substr(0, t.find('?'));
        std::smatch option;
        if (std::regex_search(t, option, std::regex("Option=([A-Z]+)")))
            line += " " + option[1].str();
        out.push_back(line);
    }
    return out;
}

class MainWindowAgainstSimulator : public ::testing::TestWithParam<Family> {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_sim.Start({"--model", GetParam().model, "--account", "admin:secret:30", "--log", m_log}, &error))
            << error;
        if (*GetParam().simWords) {
            ASSERT_EQ(m_sim.Control(GetParam().simWords), "OK");
        }
        g_strLocalAddress.Set("127.0.0.1");
    }

    test::DevicesimProcess m_sim;
    test::TempDir m_dir;
    std::string m_log = m_dir / "requests.log";
    test::RecordingNotifier m_notes;
};

// Waits for `done` while the UI thread runs.
bool ProcessEventsUntil(const std::function<bool()> &done, int ms = static_cast<int>(test::kUntestedWaitMs))
{
    return QTest::qWaitFor(done, ms);
}

TEST_P(MainWindowAgainstSimulator, LogsInStartsInOrderAndShowsTheMovingPicture)
{
    // Start-up's steps up to the login, with the client's session threads.
    AppParts parts;
    parts.loadControlFile = LoadAndBindControlFile;
    parts.freeControlFile = FreeControlFile;
    parts.receiveThread = Jpeg_TCP_Get_Image_Data_Thread;
    parts.composeThread = [](std::stop_token stop) {
        ComposeOutlets outlets;
        outlets.syncFromStream = [](uint8_t mode) { ChannelBar().SyncFromStream(mode); };
        Jpeg_Compose_Image_Data_Thread(std::move(stop), outlets);
    };
    parts.showThread = Jpeg_Show_Image_Data_Thread;
    CVexloApp client(parts);
    const QFont oldFont = QApplication::font();
    ApplyClientFont();
    struct FontBack {
        QFont font;
        ~FontBack() { QApplication::setFont(font); }
    } fontBack{oldFont};
    ASSERT_EQ(client.CreateAppState(), 1);
    AppState &app = *g_lpApp;
    ASSERT_EQ(client.AllocateSystemBuffer(), 1);
    client.InitialSemaphore();
    app.m_Setting.m_strDeviceAddress = "127.0.0.1";
    app.m_Setting.m_wWebPort = m_sim.Port();
    app.m_Setting.m_strLoginUser = "admin";

    // The login window's exchange.
    const LoginResult login = SendLoginRequest("admin", "secret", 5000);
    ASSERT_EQ(login.outcome, LoginOutcome::LoggedIn);
    StoreLoginReply(app, login.values);
    app.w_LoginResult = 30;
    ASSERT_EQ(client.InitProcessResource(), 1);
    ASSERT_EQ(client.InitLoginResource(), 1);

    {
        CFrameDrawer drawer(g_FrameHeaderParser);
        MainWindowLinks links = StartWindowLinks();
        links.drawVideoFrame = [&drawer] { drawer.DrawVideoFrame(); };
        CMainWindowStart start;
        CVexloDlg window(std::move(links));
        drawer.SetHost(&window);
        auto *surface = dynamic_cast<VideoSurface *>(window.VideoArea());
        ASSERT_NE(surface, nullptr);
        drawer.SetVideoSink(surface);
        ASSERT_EQ(start.Run(window), 1);
        window.show();

        // The picture moves: several different pictures reach the window.
        std::set<QRgb> seen;
        std::vector<QImage> grabs;
        EXPECT_TRUE(ProcessEventsUntil([&] {
            if (surface->ShownImage().isNull())
                return false;
            const QImage grab = window.grab().toImage();
            const QPoint inside = surface->geometry().center();
            seen.insert(grab.pixel(inside));
            if (grabs.size() < 2 && (grabs.empty() || grab != grabs.back()))
                grabs.push_back(grab);
            return seen.size() >= 2 && grabs.size() >= 2;
        }));
        EXPECT_GE(app.m_dwShownFrames.load(), 2u);

        // The start's requests in order, then the stream.
        std::vector<std::string> requests = LoggedRequests(m_log);
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.front(), "/Login.cgi");
        requests.erase(requests.begin());
        std::vector<std::string> expected = GetParam().start;
        ASSERT_GE(requests.size(), expected.size() + 2);
        EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + expected.size()), expected);
        // The stream starts on the receive thread while the window reads the
        // configuration: those two in either order.
        std::vector<std::string> last(requests.begin() + expected.size(), requests.begin() + expected.size() + 2);
        std::sort(last.begin(), last.end());
        EXPECT_EQ(last, (std::vector<std::string>{"/GetSysCfg.cgi ALL", "/Getvideo.cgi"}));
        expected.resize(expected.size() + 2);

        // A click on channel 3 of a multi-channel recorder: the device is asked,
        // the stream's channel follows and the strip with it.
        if (ChannelBar().IsEnabled() && std::string(GetParam().model) == "K9P2") {
            CVtxButton *three = window.FindControl(8413);
            ASSERT_NE(three, nullptr);
            ASSERT_TRUE(three->isVisible());
            QTest::mouseClick(three, Qt::LeftButton);
            // The strip follows the stream at once; the setting, on the UI
            // thread's next turn.
            EXPECT_TRUE(ProcessEventsUntil([&] {
                return ChannelBar().CurrentChannel() == 3 && app.m_Setting.m_bySelectedChannel == 3;
            }));
            EXPECT_EQ(three->State(), 0);
            EXPECT_EQ(app.m_Setting.m_bySelectedChannel, 3);
            const std::vector<std::string> after = LoggedRequests(m_log);
            EXPECT_NE(std::find(after.begin() + expected.size(), after.end(), "/SetChannel.cgi"), after.end());
        }

        // The control panel unfolded, as the user sees it, with the client's
        // font: a picture of it in the build's artifacts.
        if (CVtxButton *unfold = window.FindControl(8192); unfold && unfold->isVisible()) {
            const QSize folded = window.size();
            QTest::mouseClick(unfold, Qt::LeftButton);
            EXPECT_TRUE(ProcessEventsUntil([&] { return window.size() != folded; }));
        }
        const QString artifacts = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
        QDir().mkpath(artifacts);
        EXPECT_TRUE(window.grab().save(artifacts + QStringLiteral("/control-panel-%1.png")
                                                       .arg(QString::fromLatin1(GetParam().model))));

        // The session's threads stop while the window still stands.
        start.Detach();
        client.ExitLoginResource();
        client.ExitProcessResource();
    }
    EXPECT_EQ(client.ExitInstance(), 0);
    EXPECT_TRUE(m_notes.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    OneProductOfEachFamily, MainWindowAgainstSimulator,
    ::testing::Values(
        Family{"K9P2", "login multich 1",
               {"/GetSysCfg.cgi INF", "/Getdeviceinfo.cgi", "/RS485Cmd.cgi", "/PTZReset.cgi", "/GetSysCfg.cgi SYSTEM",
                "/GetSysCfg.cgi INF", "/SetSysCfg.cgi INF", "/PTZReset.cgi", "/SetChannel.cgi"}},
        Family{"K3T1", "",
               {"/Getdeviceinfo.cgi", "/GetSysCfg.cgi SYSTEM", "/GetSysCfg.cgi ALARM", "/SetSysCfg.cgi ALARM",
                "/GetSysCfg.cgi INF", "/SetChannel.cgi"}},
        Family{"K5L1", "", {"/Getdeviceinfo.cgi", "/GetSysCfg.cgi INF"}},
        Family{"K7Z3", "", {"/Getdeviceinfo.cgi", "/GetSysCfg.cgi INF"}}),
    [](const ::testing::TestParamInfo<Family> &info) { return std::string(info.param.model); });

} // namespace
