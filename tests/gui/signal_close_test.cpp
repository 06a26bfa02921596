// The client ended by TERM (as a closed terminal, the end of the run command
// or a shut-down ends it), run as its program runs it against the simulator:
// the open modal windows end first as their cancel ends them, then the close
// runs as the close key runs it. Further TERMs and HUPs leave that close to
// run; a further INT, or a close that does not end within its bound, ends the
// process at once with the shell's status.
//
// The signal goes to this test process itself, as it goes to the program.
#include "core/app_state.h"
#include "recording/qzr_reader.h"
#include "support/client_run.h"
#include "support/devicesim_process.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;

namespace {

constexpr int kRecord = 1005;

void Send(int signal)
{
    ::kill(::getpid(), signal);
}

void SendTerm()
{
    Send(SIGTERM);
}

std::string SettingIni(const ClientProgramFolder &folder)
{
    return ReadFileBytes(folder.Folder() + "Setting.ini");
}

// "brightness" is the first key the close writes; the test folder's file
// begins without it.
bool SavedByTheClose(const std::string &settings)
{
    return settings.find("brightness=") != std::string::npos &&
           settings.find("Turbo repeat step=") != std::string::npos;
}

class SignalCloseRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_sim.Start({"--model", "K3T1", "--account", "admin:secret:30"}, &error)) << error;
    }

    ScopedTimeScale m_scale{0.2};
    // The close is not what these tests bound.
    ScopedTiming m_bound{Timing::EndSignalCloseBound};
    RecordingNotifier m_notes;
    DevicesimProcess m_sim;
};

// TERM while the picture runs and a manual recording is written: the recording
// is completed (its frame index and count written), the settings are saved
// with every key the close writes, and the status is TERM's.
TEST_F(SignalCloseRun, TermWhileRecordingClosesAsTheCloseKeyDoes)
{
    ClientProgramFolder folder(m_sim.Port(), "admin");
    ASSERT_FALSE(SavedByTheClose(SettingIni(folder)));
    enum class Phase { Picture, Recording, Signalled } phase = Phase::Picture;
    uint32_t mark = 0;
    const int exitCode = RunClient(folder, "secret", [&](CVexloDlg *window) {
        if (!window || phase == Phase::Signalled)
            return;
        const uint32_t shown = g_lpApp->m_dwShownFrames;
        if (phase == Phase::Picture && shown >= 3) {
            window->OnCommand(kRecord);
            mark = shown;
            phase = Phase::Recording;
        } else if (phase == Phase::Recording && shown >= mark + 10) {
            phase = Phase::Signalled;
            SendTerm();
        }
    });

    EXPECT_EQ(phase, Phase::Signalled);
    EXPECT_EQ(exitCode, 128 + SIGTERM);
    EXPECT_TRUE(m_notes.Shown().empty());
    const std::vector<std::string> files = folder.Recordings("USER_MJPEG_");
    ASSERT_EQ(files.size(), 1u);
    const QzrFile recording = ReadQzr(ReadFileBytes(files[0]));
    EXPECT_TRUE(recording.errors.empty()) << recording.errors.front();
    EXPECT_TRUE(recording.closed) << "the recording was not completed";
    EXPECT_GE(recording.frames.size(), 5u);
    const std::string settings = SettingIni(folder);
    EXPECT_TRUE(SavedByTheClose(settings)) << settings;
    EXPECT_NE(settings.find("ServerPort=" + std::to_string(m_sim.Port())), std::string::npos);
}

// Two modal windows open over the main window, one over the other: TERM ends
// the inner one, then the outer one, each as its cancel (Rejected), and only
// then the main window's close runs (the settings are saved after both).
TEST_F(SignalCloseRun, OpenModalWindowsEndFirstInnermostFirst)
{
    ClientProgramFolder folder(m_sim.Port(), "admin");
    struct Ended {
        std::string name;
        int result;
        bool mainWindowRan;
        bool settingsSaved;
    };
    std::vector<Ended> ended;
    bool opened = false;
    const int exitCode = RunClient(folder, "secret", [&](CVexloDlg *window) {
        if (!window || opened || g_lpApp->m_dwShownFrames < 3)
            return;
        opened = true;
        // Out of the driver's turn: the windows' modal runs nest in it.
        QTimer::singleShot(0, window, [&, window] {
            QDialog outer(window);
            outer.setWindowTitle(QStringLiteral("outer"));
            QTimer::singleShot(0, &outer, [&] {
                QDialog inner(&outer);
                inner.setWindowTitle(QStringLiteral("inner"));
                QTimer::singleShot(0, &inner, SendTerm);
                const int result = inner.exec();
                ended.push_back({"inner", result, RunningMainWindow() != nullptr, SavedByTheClose(SettingIni(folder))});
            });
            const int result = outer.exec();
            ended.push_back({"outer", result, RunningMainWindow() != nullptr, SavedByTheClose(SettingIni(folder))});
        });
    });

    EXPECT_EQ(exitCode, 128 + SIGTERM);
    ASSERT_EQ(ended.size(), 2u);
    for (size_t i = 0; i < ended.size(); ++i) {
        SCOPED_TRACE(ended[i].name);
        EXPECT_EQ(ended[i].name, i == 0 ? "inner" : "outer");
        EXPECT_EQ(ended[i].result, QDialog::Rejected);
        EXPECT_TRUE(ended[i].mainWindowRan);
        EXPECT_FALSE(ended[i].settingsSaved) << "the close ran before the modal window ended";
    }
    EXPECT_TRUE(SavedByTheClose(SettingIni(folder)));
}

// TERM while the login window is open, before any session: the window ends as
// its cancel ends it, and with it the start-up; nothing is saved.
TEST_F(SignalCloseRun, TermAtTheLoginWindowEndsTheStartUp)
{
    ClientProgramFolder folder(m_sim.Port(), "admin");
    const std::string before = SettingIni(folder);
    bool sent = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!sent && QApplication::activeModalWidget()) {
            sent = true;
            SendTerm();
        }
    });
    watch.start(5);
    // A password the device refuses: no login ends the window meanwhile. The
    // step also runs (with no main window) while the refusal's message stands
    // over the login window; no main window may ever come.
    const int exitCode = RunClient(folder, "wrong", [](CVexloDlg *window) {
        if (window) {
            ADD_FAILURE() << "a main window ran";
        }
    });

    EXPECT_TRUE(sent);
    EXPECT_EQ(exitCode, 128 + SIGTERM);
    EXPECT_EQ(SettingIni(folder), before);
}

// What comes after the first signal, with the client in a child process of
// its own (a death test): signals of the same end (a logout's TERM then HUP,
// the HUPs of a closing terminal, TERM again) leave the close to run whole;
// INT again (Ctrl+C typed again), or a close that has not ended within its
// bound, ends the process at once with that signal's status.
class SignalCloseEnd : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // An end at once leaves the threads unjoined, by design: the
    // ThreadSanitizer build of the child would report them as leaked at its end.
    ScopedEnv m_noLeakReport{"TSAN_OPTIONS", std::string(std::getenv("TSAN_OPTIONS") ? std::getenv("TSAN_OPTIONS") : "") +
                                                 ":report_thread_leaks=0"};

    // The child's status when its run came back: kClosed after a close with
    // the status `expected` and the settings saved; else what was wrong.
    static constexpr int kClosed = 0;
    static constexpr int kOtherStatus = 4;
    static constexpr int kNotSaved = 5;

    // Runs the client until its main window shows the picture, then `act`;
    // never returns (the child's status says how the run ended). The close's
    // bound is not what these runs test unless the test fixed it: a busy
    // machine's slow close must still end as a close.
    [[noreturn]] static void RunAndThen(const std::function<void(CVexloDlg &window)> &act, int expected = 0)
    {
        int status = 2;
        {
            ScopedTimeScale scale(0.2);
            const uint32_t fixedBoundMs = TimingOverride(Timing::EndSignalCloseBound);
            ScopedTiming bound(Timing::EndSignalCloseBound, fixedBoundMs != 0 ? fixedBoundMs : kUntestedWaitMs);
            DevicesimProcess sim;
            std::string error;
            if (sim.Start({"--model", "K3T1", "--account", "admin:secret:30"}, &error)) {
                ClientProgramFolder folder(sim.Port(), "admin");
                bool acted = false;
                const int exitCode = RunClient(folder, "secret", [&](CVexloDlg *window) {
                    if (window && !acted && g_lpApp->m_dwShownFrames >= 3) {
                        acted = true;
                        act(*window);
                    }
                });
                status = exitCode != expected                  ? kOtherStatus
                         : SavedByTheClose(SettingIni(folder)) ? kClosed
                                                               : kNotSaved;
            }
        }
        // Without the test program's own shut-down, which is not the child's.
        std::_Exit(status);
    }
};

struct SignalPair {
    const char *name;
    int first, second;
};

TEST_F(SignalCloseEnd, SignalsOfTheSameEndLeaveTheCloseToRunWhole)
{
    const SignalPair pairs[] = {
        {"TERM then HUP (a logout, a shut-down)", SIGTERM, SIGHUP},
        {"HUP then HUP (a terminal that closes)", SIGHUP, SIGHUP},
        {"TERM then TERM", SIGTERM, SIGTERM},
        {"INT then HUP (Ctrl+C, then the terminal closes)", SIGINT, SIGHUP},
        {"HUP then TERM", SIGHUP, SIGTERM},
    };
    for (const SignalPair &p : pairs) {
        SCOPED_TRACE(p.name);
        // Both sent in one turn, before the close can begin: each is handled
        // before its kill() returns.
        EXPECT_EXIT(RunAndThen(
                        [&p](CVexloDlg &) {
                            Send(p.first);
                            Send(p.second);
                        },
                        128 + p.first),
                    ::testing::ExitedWithCode(kClosed), "");
    }
}

TEST_F(SignalCloseEnd, IntAfterTheFirstSignalEndsTheProcessAtOnce)
{
    const SignalPair pairs[] = {
        {"INT then INT (Ctrl+C typed again)", SIGINT, SIGINT},
        {"TERM then INT", SIGTERM, SIGINT},
    };
    for (const SignalPair &p : pairs) {
        SCOPED_TRACE(p.name);
        // A run that came back exits with one of RunAndThen's own statuses.
        EXPECT_EXIT(RunAndThen([&p](CVexloDlg &) {
                        Send(p.first);
                        Send(p.second);
                    }),
                    ::testing::ExitedWithCode(128 + SIGINT), "");
    }
}

TEST_F(SignalCloseEnd, ACloseThatDoesNotEndWithinItsBoundEndsTheProcess)
{
    EXPECT_EXIT(
        {
            ScopedTiming bound(Timing::EndSignalCloseBound, 1000);
            RunAndThen([](CVexloDlg &window) {
                QTimer::singleShot(0, &window, [&window] {
                    struct Refusing : QDialog {
                        using QDialog::QDialog;
                        void reject() override {}
                    } refusing(&window);
                    // The HUP that follows a logout's TERM leaves the bound to end it.
                    QTimer::singleShot(0, &refusing, [] {
                        Send(SIGTERM);
                        Send(SIGHUP);
                    });
                    // Bounded on its own: the test fails, not hangs, without the bound.
                    QTimer::singleShot(kAtOnceBoundMs, [] { std::_Exit(3); });
                    refusing.exec();
                });
            });
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "did not end within");
}

} // namespace
