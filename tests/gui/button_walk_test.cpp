// A walk over the main window's buttons: the client as its program runs it
// (support/client_run.h), offscreen against the simulator program, for one
// product of each family. Once the picture moves, every button a person could
// press (shown and enabled: title bar, function panel, control panel of the
// current device, channel strip, camera bar) is pressed once, one at a time,
// with the events processed in between. Pop-ups are closed as a person closes
// them. The buttons with a counterpart are given it so that the walk goes on:
// disconnect is followed by connect, full screen by Escape, minimise by
// restore, the setup sheet's opening by its closing; fold waits until every
// other button was pressed. Then the picture must still move, and the close
// button ends the run: no crash, no hang, no sanitizer report, every thread of
// the session gone.
#include "support/client_run.h"
#include "support/devicesim_process.h"
#include "support/progress_deadline.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/time_scale.h"

#include "core/app_stand_ins.h"
#include "core/app_state.h"
#include "liveview/parser_effects.h"
#include "ui/vtx_button.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace vexlo;
using namespace vexlo::test;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClose = 8202;
constexpr int kMinimize = 8200;
constexpr int kFullScreen = 8201;
constexpr int kUnfold = 8192;
constexpr int kFold = 8193;
constexpr int kConnect = 1002;
constexpr int kSetup = 1006;

struct WalkCase {
    const char *model;
    const char *simWords; // a control line for the simulator, "" for none
    std::vector<int> mustPress; // buttons the walk must have found for this family
};

// Ends the test program when the UI thread has not come back for two minutes:
// the walk's last step goes to stderr first (a hang would otherwise leave
// nothing but the test's time-out).
class HangGuard {
public:
    HangGuard()
        : m_thread([this](std::stop_token stop) {
            Beat("start");
            while (!stop.stop_requested()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                if (Clock::now() - Clock::time_point(Clock::duration(m_beat.load()))
                    > std::chrono::minutes(2)) {
                    std::lock_guard lock(m_mutex);
                    std::fprintf(stderr, "button walk: HANG after: %s\n", m_last.c_str());
                    std::fflush(stderr);
                    std::abort();
                }
            }
        })
    {
    }
    void Beat(const std::string &what)
    {
        std::lock_guard lock(m_mutex);
        m_last = what;
        Tick();
    }
    void Tick() { m_beat = Clock::now().time_since_epoch().count(); }

private:
    std::atomic<int64_t> m_beat {0};
    std::mutex m_mutex;
    std::string m_last;
    std::jthread m_thread;
};

// The walk, one step per driver tick on the UI thread.
class ButtonWalk {
public:
    explicit ButtonWalk(HangGuard &guard)
        : m_guard(guard)
    {
        m_deadline.Begin("picture", "3 frames of a running stream", 3 + kWordFrames);
    }

    void Step(CVexloDlg *window)
    {
        // After a failure the guard's clock runs on: a close that cannot end
        // the run (a press that never returns) ends the program.
        if (m_bFailed) {
            ClosePopup(window);
            return;
        }
        m_guard.Tick();
        if (window && m_phase != Phase::Closing) {
            CountFrames();
            if (m_deadline.Passed()) {
                m_bFailed = true;
                ADD_FAILURE() << "the walk did not end; last step " << (m_log.empty() ? "none" : m_log.back())
                              << "; " << m_deadline.Why(Seen(window));
                Close(window);
                return;
            }
        }
        if (m_bPressing) {
            // A tick inside a pressed button's own event loop: only its
            // pop-up is answered.
            ClosePopup(window);
            return;
        }
        if (!window || m_phase == Phase::Closing)
            return;
        if (ClosePopup(window))
            return;
        switch (m_phase) {
        case Phase::Picture:
            // The picture moves: the walk starts, or goes on after a connect.
            // Only the frames of a running stream count: a disconnect that
            // went on before its teardown ended (a busy machine) leaves the old
            // session's last pictures still shown after the connect.
            if (!g_lpApp->m_bStreamRunning.load())
                m_frameMark = m_frames;
            else if (m_frames >= m_frameMark + 3)
                Enter(Phase::Walk, "walk", "the next press, or nothing left to press", kWordFrames);
            break;
        case Phase::Walk:
            Walk(window);
            break;
        case Phase::FullScreen:
            if (window->IsFullScreen()) {
                m_log.push_back("Escape");
                QTest::keyClick(window, Qt::Key_Escape);
                Enter(Phase::Back, "back", "the window out of full screen", kWordFrames);
            }
            break;
        case Phase::Back:
            if (!window->IsFullScreen())
                Enter(Phase::Walk, "walk", "the next press, or nothing left to press", kWordFrames);
            break;
        case Phase::End:
            if (m_frames >= m_frameMark + 3) {
                m_bPictureAtEnd = true;
                Close(window);
            }
            break;
        case Phase::Closing:
            break;
        }
    }

    const std::set<int> &Pressed() const { return m_pressed; }
    const std::vector<std::string> &Log() const { return m_log; }
    bool PictureAtEnd() const { return m_bPictureAtEnd; }
    bool Closed() const { return m_phase == Phase::Closing; }
    int Popups() const { return m_popups; }

private:
    enum class Phase { Picture, Walk, FullScreen, Back, End, Closing };

    // Each phase, and each press, is bounded by frames
    // (support/progress_deadline.h). The simulator sends the video mode's 25
    // or 30 frames a second. A phase waits for 3 frames of a running stream,
    // for the window's state, for a press to return (its pop-up closed at the
    // next tick), or, with nothing left to press, for 2 s and kIdleFrames
    // (at most 64 frames, on a loaded machine too): kWordFrames, ten seconds
    // of the stream, is several times the most any of them sees.
    static constexpr uint64_t kWordFrames = 300;

    void Enter(Phase phase, const std::string &name, const std::string &expected, uint64_t frames)
    {
        m_phase = phase;
        m_deadline.Begin(name, expected, frames);
    }

    // Frames shown over the whole run (the count starts again with each
    // session), and the walk's steps.
    void CountFrames()
    {
        m_frames = m_deadline.Note(g_lpApp ? g_lpApp->m_dwShownFrames.load() : 0, m_log.size());
    }

    // What the walk sees, for a failure's text.
    std::string Seen(CVexloDlg *window) const
    {
        QWidget *modal = QApplication::activeModalWidget();
        return std::string(m_bPressing ? "a press running" : "no press running") + ", stream " +
               (g_lpApp->m_bStreamRunning.load() ? "running" : "not running") + ", window " +
               (window->IsFullScreen() ? "full screen" : "not full screen") + ", pop-up " +
               (modal && modal != window ? modal->metaObject()->className() : "none");
    }

    // A modal pop-up of the window is closed as with its Cancel or close box.
    bool ClosePopup(CVexloDlg *window)
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == window)
            return false;
        m_log.push_back(std::string("close pop-up ") + modal->metaObject()->className());
        ++m_popups;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        return true;
    }

    // The click runs from a timer of its own: a pop-up it opens runs its own
    // event loop, in which the driver's timer must be free to fire again (a
    // timer is not re-entered from inside its own call).
    void Press(CVtxButton *button)
    {
        const int id = button->ControlId();
        if (m_pressed.contains(id))
            m_bUnfoldedAgain = true;
        m_pressed.insert(id);
        m_log.push_back("press " + std::to_string(id));
        m_guard.Beat(m_log.back());
        m_bPressing = true;
        m_deadline.Begin(m_log.back(), "the press to return", kWordFrames);
        QTimer::singleShot(0, button, [this, button] {
            QTest::mouseClick(button, Qt::LeftButton);
            m_bPressing = false;
            AfterPress(button->ControlId());
        });
    }

    // The next button a person could press that was not pressed yet; fold
    // only when nothing else is left.
    // A connect lays the panel out folded again, so an unfold pressed before it
    // is pressed once more when the fold was not reached yet.
    CVtxButton *NextButton(CVexloDlg *window) const
    {
        CVtxButton *fold = nullptr;
        CVtxButton *unfoldAgain = nullptr;
        for (CVtxButton *b : window->findChildren<CVtxButton *>()) {
            const int id = b->ControlId();
            if (!b->isVisible() || !b->isEnabled() || id == kClose)
                continue;
            if (m_pressed.contains(id)) {
                if (id == kUnfold && !m_pressed.contains(kFold) && !m_bUnfoldedAgain)
                    unfoldAgain = b;
                continue;
            }
            if (id == kFold)
                fold = b;
            else
                return b;
        }
        return fold ? fold : unfoldAgain;
    }

    void Walk(CVexloDlg *window)
    {
        CVtxButton *button = NextButton(window);
        if (!button) {
            // A command or a connect may still be laying the panel out (a busy
            // machine runs the session's threads late): the walk ends only
            // when nothing is left for a while and for a number of frames
            // (the session's threads' own pace).
            if (m_idleSince == Clock::time_point{}) {
                m_idleSince = Clock::now();
                m_idleFrameMark = m_frames;
            }
            if (Clock::now() - m_idleSince < std::chrono::seconds(2) || m_frames < m_idleFrameMark + kIdleFrames)
                return;
            m_frameMark = m_frames;
            Enter(Phase::End, "end", "3 frames", 3 + kWordFrames);
            return;
        }
        m_idleSince = {};
        Press(button);
    }

    // The counterpart of a button that would end the walk.
    void AfterPress(int id)
    {
        CVexloDlg *window = RunningMainWindow();
        if (!window || m_phase == Phase::Closing)
            return;
        m_deadline.Begin("walk", "the next press, or nothing left to press", kWordFrames);
        switch (id) {
        case kMinimize:
            window->showNormal();
            break;
        case kFullScreen:
            Enter(Phase::FullScreen, "full screen", "the window full screen", kWordFrames);
            break;
        case kConnect:
            // The press disconnected; connect again and wait for the picture.
            if (!g_lpApp->m_bStreamSession.load()) {
                m_log.push_back("connect again");
                window->OnCommand(kConnect);
            }
            // The pictures shown while the press disconnected are not the new
            // session's.
            CountFrames();
            m_frameMark = m_frames;
            Enter(Phase::Picture, "picture", "3 frames of a running stream", 3 + kWordFrames);
            break;
        case kSetup:
            if (window->SystemDialogOpen()) {
                m_log.push_back("close the setup sheet");
                window->OnCommand(kSetup);
            }
            break;
        default:
            break;
        }
    }

    void Close(CVexloDlg *window)
    {
        m_phase = Phase::Closing;
        m_log.push_back("press 8202");
        m_guard.Beat("close");
        window->OnCommand(kClose);
    }

    HangGuard &m_guard;
    Phase m_phase = Phase::Picture;
    bool m_bPressing = false;
    bool m_bFailed = false;
    bool m_bPictureAtEnd = false;
    bool m_bUnfoldedAgain = false;
    std::set<int> m_pressed;
    std::vector<std::string> m_log;
    int m_popups = 0;
    uint64_t m_frames = 0;
    uint64_t m_frameMark = 0;
    static constexpr uint64_t kIdleFrames = 10;
    ProgressDeadline m_deadline;
    Clock::time_point m_idleSince{};
    uint64_t m_idleFrameMark = 0;
};

// The names of this process's threads, sorted, without Qt's pooled threads
// (Qt's own, which end when idle for a while).
std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name = ReadFileBytes(e.path().string() + "/comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        if (name != "Thread (pooled)")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Joined(const std::vector<std::string> &lines)
{
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    return out;
}

class ButtonWalkAgainstSimulator : public ::testing::TestWithParam<WalkCase> { };

TEST_P(ButtonWalkAgainstSimulator, EveryShownButtonOnceThenTheCloseLeavesNothingBehind)
{
    const WalkCase &c = GetParam();
    StartTheRuntimeHelper();
    const std::vector<std::string> threadsBefore = ThreadNames();

    ScopedTimeScale scale(0.5);
    RecordingNotifier notes;
    DevicesimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.Start({"--model", c.model, "--account", "admin:secret:30"}, &error)) << error;
    if (*c.simWords) {
        ASSERT_EQ(sim.Control(c.simWords), "OK");
    }
    ClientProgramFolder folder(sim.Port(), "admin");

    std::optional<HangGuard> guard(std::in_place);
    ButtonWalk walk(*guard);
    const int exitCode = RunClient(folder, "secret", [&](CVexloDlg *window) { walk.Step(window); });
    guard.reset();

    // The walk and the messages shown, in the test's report and with any failure.
    const std::string report = "the walk:\n" + Joined(walk.Log()) + "messages:\n" + Joined(notes.Shown());
    RecordProperty("walk", report);
    SCOPED_TRACE(report);
    EXPECT_TRUE(walk.Closed()) << "the client ended before the walk closed it";
    EXPECT_TRUE(walk.PictureAtEnd());
    EXPECT_EQ(exitCode, 0);
    // Against a sound device no command of the walk fails: no message at all
    // (each would have waited for a person).
    EXPECT_TRUE(notes.Shown().empty()) << "the client's connection log:\n"
                                       << ReadFileBytes(folder.Folder() + "trace.log");
    for (int id : c.mustPress)
        EXPECT_TRUE(walk.Pressed().contains(id)) << "button " << id << " was not found shown";
    // The frame headers' effects no longer reach the window or the recorders
    // of the run, both gone (a receive thread of a later run would call them).
    EXPECT_FALSE(g_ParserEffects.AlarmSoundPlaying());
    EXPECT_FALSE(g_ParserEffects.AlarmFileOpen());
    // Every thread of the session has ended (a joined thread leaves the task
    // list a moment after its join).
    WaitUntil([&] { return ThreadNames() == threadsBefore; }, std::chrono::milliseconds(kUntestedWaitMs));
    EXPECT_EQ(ThreadNames(), threadsBefore);
}

INSTANTIATE_TEST_SUITE_P(OneProductOfEachFamily, ButtonWalkAgainstSimulator,
    ::testing::Values(
        WalkCase {"K9P2", "login multich 1", {kMinimize, kFullScreen, kUnfold, kFold, kConnect, kSetup}},
        WalkCase {"K3T1", "", {kMinimize, kFullScreen, kConnect, kSetup}},
        WalkCase {"K5L1", "", {kMinimize, kFullScreen, kConnect, kSetup, 8600, 8605, 8606, 8607}},
        WalkCase {"K7Z3", "", {kMinimize, kFullScreen, kConnect, kSetup}}),
    [](const ::testing::TestParamInfo<WalkCase> &info) { return std::string(info.param.model); });

} // namespace
