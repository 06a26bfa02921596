// Stand-ins for the parts the application object drives (windows, live
// pipeline, recorders, re-login) that count their threads, and a fixture with a
// private program folder, a recording notifier and a scaled time table.
#pragma once

#include "core/app_parts.h"
#include "core/app_state.h"
#include "core/notifier.h"
#include "core/vexlo_app.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "platform/timings.h"
#include "support/recording_notifier.h"
#include "support/task_list.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vexlo::test {

// The main window as the worker threads see it: records every call. The frame
// drawer can be held at a gate to show what waits for it.
class StubMainWindow final : public IMainWindow {
public:
    void DrawVideoFrame() override
    {
        Log("draw");
        drawEntered.Set();
        drawGate.Wait();
        // As the frame drawer ends a frame.
        if (AppState *app = g_lpApp; app && app->h_FinishShowImageJobEvent)
            app->h_FinishShowImageJobEvent->Set();
        Log("draw end");
    }
    void SetStatusText(const std::string &text) override { Log("status " + text); }
    void ClearHeaderAndAlarmText() override { Log("clear texts"); }
    void SetFunctionPanelButtonStateByMask(uint32_t mask, int state) override
    {
        Log("panel " + std::to_string(mask) + " " + std::to_string(state));
    }
    void PostCloseRequest() override
    {
        Log("close");
        closeRequested.Set();
    }

    void Log(const std::string &call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(call);
    }
    std::vector<std::string> Calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    int Count(const std::string &call) const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count(m_calls.begin(), m_calls.end(), call));
    }

    Event drawGate{Event::Reset::Manual, true};
    Event drawEntered{Event::Reset::Auto, false};
    Event closeRequested{Event::Reset::Manual, false};

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// One kind of session thread: how many run now and how many were started.
struct ThreadTally {
    std::atomic<int> live{0};
    std::atomic<int> starts{0};
    std::function<void(std::stop_token)> Body(std::function<void(std::stop_token)> inner)
    {
        return [this, inner = std::move(inner)](std::stop_token stop) {
            ++starts;
            ++live;
            inner(std::move(stop));
            --live;
        };
    }
};

// Blocks until the thread's stop is requested (its longest wait).
inline void WaitForStop(std::stop_token stop)
{
    Event never;
    never.Wait(kInfinite, std::move(stop));
}

// Session-thread stand-ins. The receive thread leaves when told to close its
// connection (and says so); compose, show and the recorders wait for their stop;
// the re-login asks the init thread to rebuild the session, reports, and then
// stays until it is stopped.
struct SessionStandIns {
    static constexpr uint32_t kInitAnswerWaitMs = kUntestedWaitMs;
    ThreadTally receive, compose, show, recorders, reLogin;
    std::atomic<int> recordTypeSeen{-1};
    std::atomic<int> reLoginInitFailures{0};
    Semaphore reLoginDone{0, 1000};
    std::mutex recorderMutex;
    std::vector<NamedThread> recorderThreads;

    AppParts Parts()
    {
        AppParts p;
        p.loadControlFile = [] { return true; };
        p.receiveThread = receive.Body([](std::stop_token stop) {
            AppState &app = *g_lpApp;
            if (app.h_NotifyGetJPEGImageThreadResetEvent->Wait(kInfinite, stop) == WaitResult::Signalled)
                app.h_FeedBackForNotifyResetEvent->Set();
        });
        p.composeThread = compose.Body(WaitForStop);
        p.showThread = show.Body(WaitForStop);
        p.createRecorderThreads = [this](uint8_t recordType) {
            recordTypeSeen = recordType;
            std::lock_guard lock(recorderMutex);
            recorderThreads.emplace_back("AlarmRecorder", recorders.Body(WaitForStop));
            recorderThreads.emplace_back("UserRecorder", recorders.Body(WaitForStop));
        };
        p.exitRecorderThreads = [this] {
            std::lock_guard lock(recorderMutex);
            for (auto &t : recorderThreads)
                StopThread(t, Ms(Timing::RecorderThreadStopWait));
            recorderThreads.clear();
        };
        p.reLoginThread = reLogin.Body([this](std::stop_token stop) {
            // A wait of the test's own that only a hang meets: an init that
            // answers late under a loaded sanitizer run is still counted as
            // answered.
            if (!RequestInit(kInitAnswerWaitMs, stop))
                ++reLoginInitFailures;
            reLoginDone.Release();
            WaitForStop(stop);
        });
        return p;
    }
};

// A private program folder (settings, logs, player), a recording notifier and
// the pauses scaled for the test.
class AppFixture : public ::testing::Test {
protected:
    explicit AppFixture(double timeScale = 0.01) : m_timeScale(timeScale) {}

    void SetUp() override
    {
        m_oldScale = TimeScale();
        SetTimeScale(m_timeScale);
        m_threads = ThreadBaseline();
    }
    void TearDown() override
    {
        SetTimeScale(m_oldScale);
        EXPECT_EQ(g_lpApp, nullptr) << "the state object outlived the test";
        EXPECT_EQ(m_threads.NewSettlesAt(0), 0) << "threads that outlived the test: " << m_threads.NewNames();
    }

    // The process and login resources built step by step, with the logs open
    // and the stub as the main window.
    void StartSession(CVexloApp &app)
    {
        ASSERT_EQ(app.CreateAppState(), 1);
        g_lpApp->m_DebugTrace.Open(folder.Path() + "/");
        InitTraceLog(300, folder.Path() + "/");
        ASSERT_EQ(app.AllocateSystemBuffer(), 1);
        ASSERT_EQ(app.InitialSemaphore(), 1);
        g_lpApp->m_pMainDialog = &window;
        ASSERT_EQ(app.InitProcessResource(), 1);
        ASSERT_EQ(app.InitLoginResource(), 1);
    }

    std::string DebugTrace() const { return ReadFileBytes(folder / "DebugTrace.log"); }

    TempDir folder;
    ScopedEnv programFolder{"VEXLO_PROGRAM_FOLDER", folder.Path()};
    RecordingNotifier notifier; // installed while the test runs
    StubMainWindow window;
    SessionStandIns standIns;
    ThreadBaseline m_threads; // taken again at the start of each test

private:
    double m_timeScale;
    double m_oldScale = 1.0;
};

} // namespace vexlo::test
