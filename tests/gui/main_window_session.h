// The main window against the simulator program with the client's own threads
// (application, frame drawer, window), shown and ready for a connect. The
// device and the stream it sends are the fixture's virtual choices.
#pragma once

#include "mainwnd/vexlo_dlg.h"

#include "app/client_parts.h"
#include "core/app_state.h"
#include "core/vexlo_app.h"
#include "liveview/frame_drawer.h"
#include "liveview/image_threads.h"
#include "liveview/receive_thread.h"
#include "liveview/video_size_mode.h"
#include "mainwnd/main_window_start.h"
#include "mainwnd/video_surface.h"
#include "net/cgi_channel.h"
#include "recording/recorders.h"
#include "recording/system_config.h"

#include "support/devicesim_process.h"
#include "support/progress_deadline.h"
#include "support/recording_notifier.h"
#include "support/sim_request_log.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexlo::test {

class MainWindowSession : public ::testing::Test {
protected:
    // The simulated device's model and firmware.
    virtual std::vector<std::string> Device() const { return {"--model", "K3T1", "--firmware", "0002"}; }
    virtual std::string Stream() const { return "stream form=flag fps=25 res=0 mode=0 repeat=8"; }
    // What the window's start makes before the window is first shown.
    virtual void BeforeShow(CVexloDlg &) {}

    void SetUp() override { StartWindow(Device(), Stream()); }

    // The simulator with `device` sending `stream`, the application and the
    // window shown, not yet connected.
    void StartWindow(std::vector<std::string> device, const std::string &stream)
    {
        std::string error;
        device.insert(device.end(), {"--log", m_log});
        ASSERT_TRUE(m_sim.Start(device, &error)) << error;
        ASSERT_EQ(m_sim.Control(stream), "OK");

        m_app = std::make_unique<CVexloApp>(MakeClientParts(m_recording));
        ASSERT_EQ(m_app->CreateAppState(), 1);
        AppState &state = *g_lpApp;
        CSettingINI &s = state.m_Setting;
        s.m_strProgramFolder = m_folder.Path() + "/";
        s.m_strRecordPath = m_folder / "records";
        std::filesystem::create_directory(s.m_strRecordPath);
        s.m_strSnapshotPath = m_folder.Path();
        s.m_strTriggerWavPath = m_folder / "alarm.wav";
        s.m_strDeviceAddress = "127.0.0.1";
        s.m_wWebPort = m_sim.Port();
        s.m_strLoginUser = "admin";
        s.m_strLoginPassword = "admin";
        g_strLocalAddress.Set("127.0.0.1");
        g_szSessionID.Clear();
        ASSERT_EQ(m_app->AllocateSystemBuffer(), 1);
        ASSERT_EQ(m_app->InitialSemaphore(), 1);
        ASSERT_EQ(m_app->InitProcessResource(), 1);
        ASSERT_EQ(m_app->InitLoginResource(), 1);

        MainWindowLinks links = StartWindowLinks();
        links.drawVideoFrame = [this] {
            if (m_drawer.DrawVideoFrame())
                ++m_frames;
        };
        m_window = std::make_unique<CVexloDlg>(std::move(links));
        m_drawer.SetHost(m_window.get());
        m_drawer.SetVideoSink(m_window->VideoArea());
        m_window->OnInitDialog();
        g_VideoSizeMode.SetLayoutTarget(&m_window->LayoutTarget());
        BeforeShow(*m_window);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get(), static_cast<int>(kUntestedWaitMs)));
    }

    void TearDown() override
    {
        g_VideoSizeMode.SetLayoutTarget(nullptr);
        if (m_app && g_lpApp) {
            // The threads go before the window they draw into.
            m_app->ExitLoginResource();
            m_app->ExitProcessResource();
        }
        m_window.reset();
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        g_szSessionID.Clear();
    }

    // The picture moves on screen: more frames drawn and a picture shown.
    bool PictureRuns()
    {
        const uint32_t before = m_frames;
        return QTest::qWaitFor(
            [&] { return m_frames >= before + 5 && !m_window->VideoArea()->ShownImage().isNull(); }, kUntestedWaitMs);
    }
    // Waits until `done` holds, bounded by the device's clock: false once
    // `frames` more frames were drawn without it, or once none was drawn for
    // the house's long bound (a stream that stopped); `why` says which.
    bool WithinFrames(const std::function<bool()> &done, uint32_t frames, std::string *why)
    {
        ProgressDeadline deadline {std::chrono::milliseconds(kUntestedWaitMs)};
        deadline.Note(m_frames);
        deadline.Begin("wait", "the condition", frames);
        while (!done()) {
            deadline.Note(m_frames);
            if (deadline.Passed()) {
                *why = deadline.Why("it not yet");
                return false;
            }
            QTest::qWait(5);
        }
        return true;
    }
    bool Connect()
    {
        m_window->OnCommand(1002);
        return PictureRuns();
    }
    std::vector<std::string> Targets() { return LoggedTargets(m_log); }

    ScopedTimeScale m_scale{0.2};
    TempDir m_folder;
    const std::string m_log = m_folder / "requests.jsonl";
    DevicesimProcess m_sim;
    RecordingNotifier m_notifier;
    CLocalRecording m_recording{TheSystemConfig()};
    std::unique_ptr<CVexloApp> m_app;
    CFrameDrawer m_drawer{g_FrameHeaderParser};
    std::atomic<uint32_t> m_frames{0};
    std::unique_ptr<CVexloDlg> m_window;
};

} // namespace vexlo::test
