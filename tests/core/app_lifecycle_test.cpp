// Start-up order, shut-down in reverse, and release after a start-up that ended
// at any step.
#include "core/app_stand_ins.h"
#include "core/trace_log.h"
#include "platform/process.h"
#include "support/process_state.h"

#include <gtest/gtest.h>

#include <deque>

using namespace vexlo;
using namespace vexlo::test;

namespace {

constexpr int kCancel = -1;

// Logs every start-up and release step it runs; `failAt` makes that step run
// and then report failure (a start-up that ends with its resources half made).
class RecordingApp final : public CVexloApp {
public:
    // The log is held by reference, so it must outlive the app; an empty failAt matches no step
    // name, so every step then returns its real result.
    RecordingApp(AppParts parts, std::vector<std::string> &log, std::string failAt = {})
        : CVexloApp(std::move(parts)), m_log(log), m_failAt(std::move(failAt))
    {
    }
    // Each override logs its name and then runs the base step through Step, so the log records the
    // order in which the base class calls its steps.
    int InitLocalAddress() override { return Step("InitLocalAddress", [this] { return CVexloApp::InitLocalAddress(); }); }
    int CreateAppState() override { return Step("CreateAppState", [this] { return CVexloApp::CreateAppState(); }); }
    int InitScreenDpi() override { return Step("InitScreenDpi", [this] { return CVexloApp::InitScreenDpi(); }); }
    int AllocateSystemBuffer() override { return Step("AllocateSystemBuffer", [this] { return CVexloApp::AllocateSystemBuffer(); }); }
    int InitialSemaphore() override { return Step("InitialSemaphore", [this] { return CVexloApp::InitialSemaphore(); }); }
    int InitProcessResource() override { return Step("InitProcessResource", [this] { return CVexloApp::InitProcessResource(); }); }
    int InitLoginResource() override { return Step("InitLoginResource", [this] { return CVexloApp::InitLoginResource(); }); }
    // Release steps are wrapped the same way, so each release shows in the log even when the base
    // step has nothing left to free.
    int ExitLoginResource() override { return Step("ExitLoginResource", [this] { return CVexloApp::ExitLoginResource(); }); }
    int ExitProcessResource() override { return Step("ExitProcessResource", [this] { return CVexloApp::ExitProcessResource(); }); }
    int FreeSystemBuffer() override { return Step("FreeSystemBuffer", [this] { return CVexloApp::FreeSystemBuffer(); }); }
    int ReleaseSemaphores() override { return Step("ReleaseSemaphores", [this] { return CVexloApp::ReleaseSemaphores(); }); }

    // Runs the release steps in the order kReleaseSteps lists, so a test can release once by hand
    // before ExitInstance releases again.
    void RunAllReleaseSteps()
    {
        ExitLoginResource();
        ExitProcessResource();
        FreeSystemBuffer();
        ReleaseSemaphores();
    }

private:
    // The name is pushed before the step runs, so a step made to fail still appears in the log.
    int Step(const char *name, const std::function<int()> &step)
    {
        m_log.push_back(name);
        const int r = step();
        // When failAt names this step, its real work is done and 0 is returned anyway. For
        // example, with "AllocateSystemBuffer" the buffers exist but start-up stops there, leaving
        // a half-made state to release.
        return m_failAt == name ? 0 : r;
    }
    std::vector<std::string> &m_log;
    std::string m_failAt;
};

// log and loginFields collect every step and every set of login fields for a whole test; a test
// that loops over cases must clear log itself.
class AppLifecycle : public AppFixture {
protected:
    // Parts whose login windows end with the given results in turn (kCancel:
    // closed without OK) and whose main window runs `mainWindow`.
    AppParts Parts(std::vector<int> loginResults, std::function<void()> mainWindow = {})
    {
        AppParts p = standIns.Parts();
        // Each login window call consumes the front result; calling Parts again replaces any
        // results left over.
        m_loginResults.assign(loginResults.begin(), loginResults.end());
        p.runLoginWindow = [this](const LoginWindowFields &fields) {
            log.push_back("Login");
            loginFields.push_back(fields);
            // An empty queue acts as kCancel, so a run of failed logins cannot repeat the login
            // window forever.
            const int r = m_loginResults.empty() ? kCancel : m_loginResults.front();
            if (!m_loginResults.empty())
                m_loginResults.pop_front();
            if (r == kCancel)
                return false;
            // Any other result becomes the app's login result, cut to 16 bits, and true reports
            // OK; the app decides from that value whether to show the login window again or go on.
            g_lpApp->w_LoginResult = static_cast<uint16_t>(r);
            return true;
        };
        // mainWindow is captured by value because the argument ends when Parts returns.
        p.runMainWindow = [this, mainWindow] {
            log.push_back("MainWindow");
            if (mainWindow)
                mainWindow();
        };
        return p;
    }

    std::vector<std::string> log;
    std::vector<LoginWindowFields> loginFields;

private:
    std::deque<int> m_loginResults;
};

const std::vector<std::string> kReleaseSteps = {"ExitLoginResource", "ExitProcessResource", "FreeSystemBuffer",
                                                "ReleaseSemaphores"};

// a is taken by value, so the result is a fresh vector with b appended after a.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST_F(AppLifecycle, StartsInOrderRunsTheMainWindowAndReleasesInReverse)
{
    // The settings give the fields that each of the three login windows must be filled with,
    // checked after InitInstance.
    WriteFileBytes(folder / "Setting.ini", "[Ostrevane]\r\nServer Name=127.0.0.1\r\nUsername=viewer\r\n"
                                           "ServerPort=8080\r\n");
    // Set after construction. The main-window lambda runs only inside InitInstance, and by then
    // self points at the app.
    RecordingApp *self = nullptr;
    // Two logins ending with 100 show the login window again; 30 goes on to the process and
    // session steps and the main window.
    AppParts parts = Parts({100, 100, 30}, [&] {
        AppState &app = *g_lpApp;
        // Everything the session needs exists while the main window runs.
        EXPECT_EQ(app.m_wDpiX, 120);
        EXPECT_EQ(app.m_wDpiY, 96);
        // The scale is the horizontal DPI over 96: 120 / 96 = 1.25.
        EXPECT_FLOAT_EQ(app.m_fDpiScale, 1.25f);
        for (const auto *buffer : {&app.m_pSocketBuffer, &app.m_pComposeBuffer, &app.m_pImageBuffer,
                                   &app.m_pFrameRecordRing, &app.m_pFieldDoubleBuffer, &app.m_pGrabBuffer})
            EXPECT_NE(*buffer, nullptr);
        EXPECT_EQ(app.m_wSocketBufferCount, 2);
        EXPECT_EQ(app.m_wImageBufferCount, 2);
        EXPECT_EQ(app.h_SocketBufferSem->Count(), 1);
        // Release fails once the count is at its maximum, which shows the maximum without reading
        // it.
        EXPECT_FALSE(app.h_SocketBufferSem->Release()); // maximum 1
        EXPECT_EQ(app.h_SocketBufferRelSem->Count(), 0);
        EXPECT_EQ(app.h_JPEGImageBufferSem->Count(), 2);
        EXPECT_FALSE(app.h_JPEGImageBufferSem->Release()); // maximum 2
        EXPECT_EQ(app.h_JPEGImageBufferRelSem->Count(), 0);
        EXPECT_EQ(app.h_GrabFrameSem->Count(), 0);
        EXPECT_EQ(app.m_byRecordType, 0);
        EXPECT_EQ(standIns.recordTypeSeen, 0);
        // The reaper of ended programs, three process threads, life time,
        // receive, compose, show, two recorders.
        EXPECT_EQ(m_threads.NewSettlesAt(10), 10);
        // The main window's close path releases the session and process
        // resources before the exit runs the release steps again; the reaper
        // stays until the exit.
        self->ExitLoginResource();
        self->ExitProcessResource();
        // Once the session and process resources are released, only the reaper thread is left.
        EXPECT_EQ(m_threads.NewSettlesAt(1), 1);
    });
    // Stands in for the screen's DPI, giving the 120 by 96 values checked inside the main window.
    parts.screenDpi = [] { return ScreenDpi{120, 96}; };
    RecordingApp app(std::move(parts), log);
    self = &app;

    // InitInstance returns false even after a full session, because the main window runs inside
    // it; the exit code comes from ExitInstance.
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(loginFields.size(), 3u);
    for (const auto &f : loginFields) {
        EXPECT_EQ(f.serverName, "127.0.0.1");
        EXPECT_EQ(f.userName, "viewer");
        EXPECT_EQ(f.port, "8080");
    }
    // ExitInstance runs every release step again and clears g_lpApp.
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(g_lpApp, nullptr);
    EXPECT_EQ(log, Concat({"InitLocalAddress", "CreateAppState", "InitScreenDpi", "AllocateSystemBuffer",
                           "InitialSemaphore", "Login", "Login", "Login", "InitProcessResource", "InitLoginResource",
                           "MainWindow", "ExitLoginResource", "ExitProcessResource"},
                          kReleaseSteps));
    // The trace log is written into the fixture's folder.
    EXPECT_TRUE(std::filesystem::exists(folder / "DebugTrace.log"));
}

// A start-up that ends at any step is released completely, and running the
// release steps once more on that partial state changes nothing.
TEST_F(AppLifecycle, EndsAtEachStepAndReleasesWhatWasMadeTwice)
{
    // Steps every case runs before the first login window.
    const std::vector<std::string> toLogin = {"InitLocalAddress", "CreateAppState", "InitScreenDpi",
                                              "AllocateSystemBuffer", "InitialSemaphore"};
    // keyFileFails makes loadControlFile fail, and loginWindowBuilt false leaves no login window.
    // exitCode is 0 for a cancel or a device refusal and 1 for a failed step.
    struct Case {
        const char *name;
        std::string failAt;
        std::vector<int> loginResults;
        bool keyFileFails;
        bool loginWindowBuilt;
        std::vector<std::string> startSteps;
        int exitCode;
    } cases[] = {
        {"key file unreadable", "", {}, true, true, {"InitLocalAddress", "CreateAppState"}, 1},
        {"buffers", "AllocateSystemBuffer", {}, false, true,
         {"InitLocalAddress", "CreateAppState", "InitScreenDpi", "AllocateSystemBuffer"}, 1},
        {"no login window built", "", {}, false, false, toLogin, 1},
        {"login cancelled", "", {kCancel}, false, true, Concat(toLogin, {"Login"}), 0},
        {"login failed, then cancelled", "", {100, kCancel}, false, true, Concat(toLogin, {"Login", "Login"}), 0},
        {"login refused by the device", "", {102}, false, true,
         Concat(toLogin, {"Login", "InitProcessResource", "InitLoginResource"}), 0},
        {"process threads", "InitProcessResource", {30}, false, true,
         Concat(toLogin, {"Login", "InitProcessResource"}), 1},
        {"session threads", "InitLoginResource", {30}, false, true,
         Concat(toLogin, {"Login", "InitProcessResource", "InitLoginResource"}), 1},
    };
    // Each case builds a fresh app from fresh parts; the shared log is cleared first.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        AppParts parts = Parts(c.loginResults);
        if (!c.loginWindowBuilt)
            parts.runLoginWindow = nullptr;
        if (c.keyFileFails)
            parts.loadControlFile = [] { return false; };
        RecordingApp app(std::move(parts), log, c.failAt);

        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(log, c.startSteps);
        // FailedStep is empty exactly when the case expects exit code 0.
        EXPECT_EQ(app.FailedStep().empty(), c.exitCode == 0);
        ASSERT_NE(g_lpApp, nullptr);
        // A first release pass by hand. ExitInstance then releases again, and that second pass
        // must neither fail nor leave anything alive.
        app.RunAllReleaseSteps();
        // After the release steps only the reaper thread is left; ExitInstance ends it too, as the
        // check after it shows.
        EXPECT_EQ(m_threads.NewSettlesAt(1), 1); // the reaper
        EXPECT_EQ(app.ExitInstance(), c.exitCode);
        EXPECT_EQ(m_threads.NewSettlesAt(0), 0);
        EXPECT_EQ(g_lpApp, nullptr);
        EXPECT_EQ(log, Concat(Concat(c.startSteps, kReleaseSteps), kReleaseSteps));
        EXPECT_EQ(standIns.receive.live + standIns.compose.live + standIns.show.live + standIns.recorders.live, 0);
    }
}

// A program started while the login window is open (its player button, before
// any main window exists) leaves no zombie once it ends: it is reaped without
// a main window, a further start or an event loop.
TEST_F(AppLifecycle, AProgramStartedFromTheLoginWindowIsReapedWhenItEnds)
{
    // The single kCancel is never used, because runLoginWindow is replaced below.
    AppParts parts = Parts({kCancel});
    int pid = -1;
    bool reaped = false;
    parts.runLoginWindow = [&](const LoginWindowFields &) {
        // The shell exits at once, while the login window is still open and before any main window
        // exists.
        const SpawnResult started = SpawnProgram("/bin/sh", {"-c", "exit 0"});
        EXPECT_TRUE(started.ok) << started.error;
        pid = started.pid;
        // WaitUntil polls until ProcessState reports 0, which the test takes as reaped. Nothing
        // else runs meanwhile, so the app's own reaper must collect the child.
        reaped = started.ok && WaitUntil([&] { return ProcessState(pid) == 0; });
        // Returning false ends start-up like a cancel, so ExitInstance returns 0.
        return false; // the login window closed
    };
    RecordingApp app(std::move(parts), log);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(reaped) << "process " << pid << " in state " << ProcessState(pid);
    EXPECT_EQ(app.ExitInstance(), 0);
}
