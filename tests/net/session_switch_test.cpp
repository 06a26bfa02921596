// The connect command's threads against the in-process simulator: connect logs
// in again through the re-login and the picture comes back; disconnect stops the
// picture and the stream within its waits, and the device sees no further stream
// request; twenty connect/disconnect cycles leave one set of threads. Headless,
// so that it also runs under ThreadSanitizer.
#include "core/session_switch.h"

#include "core/app_parts.h"
#include "core/app_state.h"
#include "core/vexlo_app.h"
#include "liveview/frame_drawer.h"
#include "liveview/image_threads.h"
#include "liveview/receive_thread.h"
#include "net/cgi_channel.h"
#include "net/relogin.h"
#include "platform/timings.h"

#include "core/app_stand_ins.h"
#include "support/time_scale.h"
#include "sim_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// The client's named threads running now, by name.
std::map<std::string, int> NamedThreads()
{
    static const char *const kNames[] = {"ProcTerminate", "ProcInit",     "KernelMessage", "LifeTime",
                                         "GetJpegImage",  "ComposeImage", "ShowImage",     "ReLogin"};
    std::map<std::string, int> counts;
    for (const char *name : kNames)
        counts[name] = 0;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (auto it = counts.find(name); it != counts.end())
            ++it->second;
    }
    return counts;
}

// The process threads, plus one of each live thread when `session`. The
// re-login ends once it has started the session, and the life-time count ends
// at once for an account without a life time.
std::map<std::string, int> OneSet(bool session)
{
    const int s = session ? 1 : 0;
    return {{"ProcTerminate", 1}, {"ProcInit", 1}, {"KernelMessage", 1}, {"LifeTime", 0},
            {"GetJpegImage", s},  {"ComposeImage", s}, {"ShowImage", s}, {"ReLogin", 0}};
}

// The main window as the threads see it: the drawer runs for kernel command 2
// and counts its frames; the device change is taken at once.
class HeadlessWindow final : public IReLoginWindow {
public:
    void DrawVideoFrame() override
    {
        if (m_drawer.DrawVideoFrame())
            ++frames;
    }
    void SetStatusText(const std::string &text) override { Log("status " + text); }
    void ClearHeaderAndAlarmText() override { Log("clear texts"); }
    void SetFunctionPanelButtonStateByMask(uint32_t mask, int state) override
    {
        Log("panel " + std::to_string(mask) + " " + std::to_string(state));
    }
    void PostCloseRequest() override {}
    void ShowStatus(int, const std::string &, uint32_t) override {}
    void ResetPtzControlButton() override {}
    void ApplyDeviceModified(std::shared_ptr<Event> done) override { done->Set(); }

    std::vector<std::string> TakeCalls()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_calls, {});
    }

    std::atomic<uint32_t> frames{0};

private:
    void Log(std::string call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }

    CFrameDrawer m_drawer{g_FrameHeaderParser};
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

AppParts LiveParts()
{
    AppParts parts;
    parts.reLoginThread = [](std::stop_token stop) {
        ReLoginLinks links;
        links.setNewHeader = [](uint32_t form) { g_FrameHeaderParser.m_bNewHeader = form; };
        ReLoginThreadProc(std::move(stop), links);
    };
    parts.receiveThread = Jpeg_TCP_Get_Image_Data_Thread;
    parts.composeThread = [](std::stop_token stop) { Jpeg_Compose_Image_Data_Thread(std::move(stop), {}); };
    parts.showThread = Jpeg_Show_Image_Data_Thread;
    return parts;
}

class SessionSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        devicesim::SimOptions options;
        options.model = "K3T1";
        options.control = false;
        std::string error;
        ASSERT_TRUE(m_sim.Start(options, &error)) << error;
        ASSERT_EQ(m_sim.Control("stream fps=30"), "OK");

        m_app = std::make_unique<CVexloApp>(LiveParts());
        ASSERT_EQ(m_app->CreateAppState(), 1);
        AppState &state = *g_lpApp;
        state.m_Setting.m_strDeviceAddress = "127.0.0.1";
        state.m_Setting.m_wWebPort = m_sim.Port();
        state.m_Setting.m_strLoginUser = "admin";
        state.m_Setting.m_strLoginPassword = "admin";
        g_strLocalAddress.Set("127.0.0.1");
        g_szSessionID.Clear();
        ASSERT_EQ(m_app->AllocateSystemBuffer(), 1);
        ASSERT_EQ(m_app->InitialSemaphore(), 1);
        state.m_pMainDialog = &m_window;
        ASSERT_EQ(m_app->InitProcessResource(), 1);
        ASSERT_EQ(m_app->InitLoginResource(), 1);
    }
    void TearDown() override
    {
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        g_szSessionID.Clear();
        const std::map<std::string, int> none {{"ProcTerminate", 0}, {"ProcInit", 0}, {"KernelMessage", 0},
            {"LifeTime", 0}, {"GetJpegImage", 0}, {"ComposeImage", 0}, {"ShowImage", 0}, {"ReLogin", 0}};
        EXPECT_EQ(SettledThreads(none), none);
        m_sim.Stop();
    }

    size_t StreamRequests()
    {
        size_t n = 0;
        for (const auto &e : m_sim.Log().Entries())
            n += e.path == "/Getvideo.cgi";
        return n;
    }
    // The picture moves: a few more frames are drawn.
    bool PictureRuns()
    {
        const uint32_t before = m_window.frames;
        return WaitUntil([&] { return m_window.frames >= before + 3; });
    }
    std::map<std::string, int> SettledThreads(const std::map<std::string, int> &expected)
    {
        WaitUntil([&] { return NamedThreads() == expected; });
        return NamedThreads();
    }

    // A fifth of the pauses that each connect sits through (the re-login's
    // pause before the session's start).
    ScopedTimeScale m_scale{0.2};
    devicesim::DeviceSim m_sim;
    HeadlessWindow m_window;
    std::unique_ptr<CVexloApp> m_app;
};

} // namespace

TEST_F(SessionSwitch, DisconnectStopsThePictureAndConnectBringsItBack)
{
    AppState &state = *g_lpApp;
    ASSERT_TRUE(ConnectSession(m_window));
    ASSERT_TRUE(PictureRuns());
    // The connect's own calls, among the re-login's.
    const auto connectCalls = m_window.TakeCalls();
    const auto connectText = std::find(connectCalls.begin(), connectCalls.end(), "status CONNECT!!");
    EXPECT_NE(std::find(connectText, connectCalls.end(), "panel 1 0"), connectCalls.end());
    EXPECT_EQ(StreamRequests(), 1u);
    const std::string firstSession = g_szSessionID.Get();

    EXPECT_TRUE(DisconnectSession(m_window)) << "a session thread missed its wait";
    const auto calls = m_window.TakeCalls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "panel 1 1");
    EXPECT_EQ(calls[1], "status DISCONNECT!!");
    EXPECT_EQ(calls.back(), "clear texts");
    EXPECT_EQ(state.m_bStreamSession.load(), 0);
    EXPECT_EQ(state.m_bStreamReceiving.load(), 0);
    EXPECT_EQ(state.m_bStreamRunning.load(), 0);
    EXPECT_EQ(SettledThreads(OneSet(false)), OneSet(false));
    // No frame and no stream request after the disconnect.
    const uint32_t framesAtStop = m_window.frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(m_window.frames.load(), framesAtStop);
    EXPECT_EQ(StreamRequests(), 1u);

    // Connect logs in again (a new session) and the picture returns.
    ASSERT_TRUE(ConnectSession(m_window));
    ASSERT_TRUE(PictureRuns());
    EXPECT_EQ(StreamRequests(), 2u);
    EXPECT_NE(g_szSessionID.Get(), firstSession);
    EXPECT_EQ(SettledThreads(OneSet(true)), OneSet(true));
}

TEST_F(SessionSwitch, DisconnectOfARunningStreamEndsWhenTheReceiveThreadHasEnded)
{
    // The teardown's wait for the receive thread's "left" word, which the
    // disconnect has already taken, must end with the thread, not run out: it
    // and the disconnect's wait for the teardown are fixed far beyond what any
    // machine takes, so a wait that runs out shows.
    ScopedTiming leftWait(Timing::ReceiveLeftWait);
    ScopedTiming terminateWait(Timing::TerminateReplyWait);
    ASSERT_TRUE(ConnectSession(m_window));
    ASSERT_TRUE(PictureRuns());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(DisconnectSession(m_window));
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("disconnect_ms", static_cast<int>(tookMs));
    EXPECT_LT(tookMs, kAtOnceBoundMs) << "the disconnect took " << tookMs << " ms";
    EXPECT_EQ(SettledThreads(OneSet(false)), OneSet(false));
}

TEST_F(SessionSwitch, DisconnectDuringTheLoginStopsIt)
{
    // The device refuses every login: the re-login keeps trying until stopped.
    g_lpApp->m_Setting.m_strLoginPassword = "wrong";
    ASSERT_TRUE(ConnectSession(m_window));
    ASSERT_TRUE(WaitUntil([&] { return NamedThreads()["ReLogin"] == 1; }));
    EXPECT_TRUE(DisconnectSession(m_window));
    EXPECT_TRUE(WaitUntil([&] { return NamedThreads()["ReLogin"] == 0; }));
    EXPECT_EQ(g_lpApp->m_bStreamSession.load(), 0);
    EXPECT_EQ(StreamRequests(), 0u);
}

TEST_F(SessionSwitch, TwentyCyclesLeaveOneSetOfThreads)
{
    for (int cycle = 0; cycle < 20; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        ASSERT_TRUE(ConnectSession(m_window));
        ASSERT_TRUE(PictureRuns());
        ASSERT_EQ(SettledThreads(OneSet(true)), OneSet(true));
        ASSERT_TRUE(DisconnectSession(m_window));
        ASSERT_EQ(SettledThreads(OneSet(false)), OneSet(false));
    }
    EXPECT_EQ(StreamRequests(), 20u);
    // Connect twice in a row: the second stops the first re-login; one session.
    ASSERT_TRUE(ConnectSession(m_window));
    ASSERT_TRUE(ConnectSession(m_window));
    ASSERT_TRUE(PictureRuns());
    EXPECT_EQ(SettledThreads(OneSet(true)), OneSet(true));
}
