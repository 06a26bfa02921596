// The re-login of a running session against the simulated device: the requests
// in order, the state the replies leave, the failure reactions with their
// pauses, the trace lines, and the session id after the device dropped it.
#include "net/relogin.h"

#include "core/app_state.h"
#include "core/attached_device_list.h"
#include "core/trace_log.h"
#include "net/cgi_channel.h"
#include "net/sys_cfg.h"
#include "platform/thread.h"

#include "net/sim_fixture.h"
#include "sim_login.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// The same account is seeded on the device and in the settings. On the device it grants level 20
// and life time 90, which the successful tests expect.
constexpr const char *kUser = "op1";
constexpr const char *kPassword = "op1-secret";

// One log for the window's calls, the pauses and the init thread, so that
// their order shows.
class EventLog {
public:
    // Locked, because the fake window, the pause link and the fake init thread add events from
    // different threads.
    void Add(std::string e)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(e));
    }
    // Returns a copy taken under the lock, so callers can compare it while other threads keep
    // adding.
    std::vector<std::string> Events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// Writes each window call into the shared event log as a short string. DrawVideoFrame writes
// nothing, which keeps frame draws out of the expected order.
class FakeWindow final : public IReLoginWindow {
public:
    explicit FakeWindow(EventLog &log)
        : m_log(log)
    {
    }
    // The code is written first, and the text follows only when it is non-empty. ShowStatus(1,
    // "Start login") gives "status 1 Start login", and ShowStatus(5, "") gives "status 5".
    void ShowStatus(int code, const std::string &text, uint32_t) override
    {
        m_log.Add("status " + std::to_string(code) + (text.empty() ? "" : " " + text));
    }
    void SetStatusText(const std::string &text) override { m_log.Add("text [" + text + "]"); }
    void ResetPtzControlButton() override { m_log.Add("ptz 0"); }
    // Sets the done event unless m_completeModified is false. In that case a re-login waiting on
    // the layout keeps waiting, which StopEndsEveryWait relies on.
    void ApplyDeviceModified(std::shared_ptr<Event> done) override
    {
        m_log.Add("modified");
        if (m_completeModified)
            done->Set();
    }
    void SetFunctionPanelButtonStateByMask(uint32_t mask, int state) override
    {
        m_log.Add("panel " + std::to_string(mask) + " " + std::to_string(state));
    }
    void DrawVideoFrame() override { }
    void ClearHeaderAndAlarmText() override { m_log.Add("clear header"); }
    void PostCloseRequest() override { m_log.Add("close"); }
    bool m_completeModified = true;

private:
    EventLog &m_log;
};

// Builds the event the pause link logs for a Timing. Ms gives the duration currently in force, so
// the string matches what the link receives under any scale.
std::string Pause(Timing t)
{
    return "pause " + std::to_string(Ms(t));
}

class ReLoginTest : public SimFixture {
public:
    using SimFixture::Fault;
    using SimFixture::m_app;
    using SimFixture::m_sim;

protected:
    // Feeds Options, which picks the simulated device's model. ReLoginModels overrides it with
    // each parameter's model.
    virtual std::string Model() const { return "K9P2"; }

    devicesim::SimOptions Options() const override
    {
        devicesim::SimOptions o = SimFixture::Options();
        o.model = Model();
        return o;
    }

    void SetUp() override
    {
        SimFixture::SetUp();
        // The trace log goes into the test's temp directory, where TraceLines reads it back as
        // trace.log.
        InitTraceLog(300, m_dir.Path() + "/");
        m_sim.GetDevice().Login().SetAccount({kUser, kPassword, 20, 90});
        CSettingINI &s = m_app->m_Setting;
        s.m_strLoginUser = kUser;
        s.m_strLoginPassword = kPassword;
        // Resolution 1 and quality 0 appear as RES=1&QUA=0 in the device-info request of every
        // model case.
        s.m_iImageResolution = 1;
        s.m_iAlarmTriggerQuality = 0;
        s.m_bySelectedChannel = 1;
        m_app->h_Process_Notify_InitEvent = std::make_unique<Event>();
        m_app->h_Process_Reply_InitEvent = std::make_unique<Event>();
        // These two are manual-reset, so they stay set after the re-login ends, and IsSet can
        // check them afterwards.
        m_app->h_StartLifeTimeEvent = std::make_unique<Event>(Event::Reset::Manual);
        m_app->h_StartToGetJpegImageEvent = std::make_unique<Event>(Event::Reset::Manual);
        // The init thread: replies to each request after `m_initDelayMs`.
        m_initThread = NamedThread("FakeInit", [this](std::stop_token stop) {
            // Each signal of the notify event logs "init", takes the pending init ticket, waits
            // m_initDelayMs, then answers through the reply event. A stop during that wait ends
            // the thread without answering.
            while (m_app->h_Process_Notify_InitEvent->Wait(kInfinite, stop) == WaitResult::Signalled) {
                m_log.Add("init");
                const uint64_t ticket = TicketForJob(m_app->m_InitTickets);
                if (!SleepFor(m_initDelayMs, stop))
                    return;
                AnswerRequests(m_app->m_InitTickets, *m_app->h_Process_Reply_InitEvent, ticket);
            }
        });
        // The window link returns the fake, and setNewHeader records the header form.
        m_links.window = [this] { return &m_window; };
        m_links.setNewHeader = [this](uint32_t form) { m_newHeader = static_cast<int>(form); };
        // The pause link sleeps not at all and logs the length it was asked for. It returns false
        // only for m_stopAtPauseMs, which is how a failure case ends the run at a chosen pause.
        m_links.pause = [this](uint32_t ms, std::stop_token) {
            m_log.Add("pause " + std::to_string(ms));
            return ms != m_stopAtPauseMs;
        };
    }

    void TearDown() override
    {
        // The init thread is stopped before the trace log and the fixture close, so nothing it
        // does can touch them after teardown.
        m_initThread.Stop(1000);
        CloseTraceLog();
        SimFixture::TearDown();
    }

    // Runs the re-login to its end (success, or the pause that ends the test).
    void RunReLogin()
    {
        // Runs on the stop-aware wrapper and returns after ReLoginThreadProc does.
        RunBounded([this](std::stop_token stop) { ReLoginThreadProc(stop, m_links); });
    }

    std::vector<std::string> Targets()
    {
        std::vector<std::string> out;
        for (const auto &e : m_sim.Log().Entries())
            out.push_back(e.target);
        return out;
    }

    std::vector<std::string> TraceLines()
    {
        std::ifstream in(m_dir / "trace.log", std::ios::binary);
        std::vector<std::string> lines;
        // Cuts each line at its first '\r', so CRLF lines compare equal to plain strings.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(0, line.find('\r')));
        return lines;
    }

    // Formats each attached device as baud/address/type/flags, for example "2400/2/18/5", in list
    // order.
    std::vector<std::string> Entries()
    {
        std::vector<std::string> out;
        const CAttachedDeviceList &list = m_app->C_ControlD;
        for (uint8_t i = 0; i < list.Count(); ++i) {
            const AttachedDeviceEntry e = list.Entry(i);
            out.push_back(std::to_string(e.iBaudRate) + "/" + std::to_string(e.byAddress) + "/"
                + std::to_string(e.byDeviceType) + "/" + std::to_string(e.wKindFlags));
        }
        return out;
    }

public:
    // The pauses of the tests that sit through them, shortened.
    ScopedTimeScale m_scale {0.05};
    TempDir m_dir;
    EventLog m_log;
    FakeWindow m_window {m_log};
    ReLoginLinks m_links;
    NamedThread m_initThread;
    // How long the fake init thread waits before answering each request.
    // SlowInitReplyIsAwaitedAndLogged makes this wait longer than the re-login's reply wait.
    uint32_t m_initDelayMs = 0;
    uint32_t m_stopAtPauseMs = 0; // 0: no pause ends the run
    // -1 until setNewHeader is called, so a model that never sets a header form leaves it at -1.
    int m_newHeader = -1;
};

// ---- one product of each family --------------------------------------------

struct ModelCase {
    const char *model;
    uint8_t selectedChannel;
    bool readsInf;
    const char *deviceInfoPairs; // after Cookie
    std::vector<std::string> entries; // baud/address/type/flags
    uint8_t current;
    int retr;
    int newHeader;
    const char *name = nullptr; // the case's name when the model has several
};

// gtest prints a case by its model alone.
void PrintTo(const ModelCase &c, std::ostream *os)
{
    *os << c.model;
}

class ReLoginModels : public ReLoginTest, public ::testing::WithParamInterface<ModelCase> {
protected:
    std::string Model() const override { return GetParam().model; }
};

TEST_P(ReLoginModels, RequestsInOrderAndTheStateTheRepliesLeave)
{
    const ModelCase &c = GetParam();
    m_app->m_Setting.m_bySelectedChannel = c.selectedChannel;
    // With no typed host, the stored device address is used as it stands.
    m_app->m_Setting.m_szTypedHost.clear();
    // The level starts at 0, so the expected 20 can only come from the device's reply.
    m_app->w_UserLevel = 0;
    RunReLogin();

    const std::string sid = g_szSessionID.Get();
    ASSERT_EQ(sid.size(), 16u);
    std::vector<std::string> expected
        = {std::string("/Login.cgi?Username=") + kUser + "&Password=" + kPassword};
    // Only models that read INF ask for the 44-byte INF configuration, between the login and the
    // device info. That read is what leaves the feature mask at 1 instead of 0.
    if (c.readsInf)
        expected.push_back("/GetSysCfg.cgi?Option=INF&Size=44&Cookie=" + sid);
    expected.push_back("/Getdeviceinfo.cgi?Cookie=" + sid + c.deviceInfoPairs);
    EXPECT_EQ(Targets(), expected);

    const auto profile = devicesim::FindProfile(c.model);
    EXPECT_EQ(m_app->m_strProductID, c.model);
    EXPECT_EQ(m_app->str_FWVersion, profile->firmware);
    EXPECT_EQ(m_app->m_strHostName, std::string("SIM-") + c.model);
    EXPECT_EQ(std::string(m_app->m_szMacAddress.data(), 12), "0013E2A1B2C3");
    // The two values are the last two hex byte pairs of the MAC string above, read as numbers.
    EXPECT_EQ(m_app->m_Setting.m_wLastMac1, 0xB2);
    EXPECT_EQ(m_app->m_Setting.m_wLastMac2, 0xC3);
    // 30 is the result a completed re-login leaves. The failure table shows 100 and 102 for
    // failures.
    EXPECT_EQ(m_app->w_LoginResult.load(), 30);
    EXPECT_EQ(m_app->w_UserLevel.load(), 20);
    EXPECT_EQ(m_app->m_iLifeTime.load(), 90);
    EXPECT_EQ(m_app->m_bMultiChannel, devicesim::ModelMultiChannel(*profile));
    EXPECT_EQ(m_app->str_BootVersion, "B101");
    EXPECT_EQ(m_app->str_2041Version, "C101");
    EXPECT_EQ(m_app->str_FPGAVersion, "F101");
    EXPECT_EQ(m_app->m_dwFeatureMask, c.readsInf ? 1u : 0u);
    EXPECT_EQ(m_newHeader, c.newHeader);
    EXPECT_EQ(Entries(), c.entries);
    EXPECT_EQ(m_app->C_ControlD.Current(), c.current);
    // The session's channel stays the setting, whatever channel the request named.
    EXPECT_EQ(m_app->m_Setting.m_bySelectedChannel.load(), c.selectedChannel);
    EXPECT_EQ(m_app->C_ControlD.GetRetrState(), c.retr);
    EXPECT_EQ(m_app->m_bStreamSession.load(), 1);
    EXPECT_EQ(m_app->m_byHotPointMode.load(), 1);

    // The layout stands before the init thread rebuilds the session; the start
    // events follow the last pause.
    EXPECT_EQ(m_log.Events(),
        (std::vector<std::string> {"text []", "status 1 Start login", "ptz 0", "status 5", "modified", "init",
            Pause(Timing::ReLoginStartPause)}));
    EXPECT_TRUE(m_app->h_StartLifeTimeEvent->IsSet());
    EXPECT_TRUE(m_app->h_StartToGetJpegImageEvent->IsSet());
    EXPECT_EQ(TraceLines(),
        (std::vector<std::string> {"login success", "start to send get device info command",
            "Command success", "Send start event"}));
}

// Several cases share a model, so the name generator uses the case's name when it has one and the
// model otherwise. The two K3T1 cases therefore get distinct test names.
INSTANTIATE_TEST_SUITE_P(Families, ReLoginModels,
    ::testing::Values(
        // Family A: the 16-channel DMR in front, R.E.T.R. shows it as its recorder; a PELCO slave.
        ModelCase {"K9P2", 1, true, "&RES=1&QUA=0&CH=1&NEWHR=1", {"0/0/19/3", "2400/2/18/5"}, 0, 1, 1},
        // Family B: multi-channel, the second channel's camera made current.
        ModelCase {"K3T1", 2, false, "&RES=1&QUA=0&CH=2&NEWHR=1", {"0/0/0/3", "2400/1/11/3"}, 1, 0, 1},
        // ... on channel 0, where the window's start puts it: the request names
        // channel 1, and channel 0's camera is made current again.
        ModelCase {"K3T1", 0, false, "&RES=1&QUA=0&CH=1&NEWHR=1", {"0/0/0/3", "2400/1/11/3"}, 1, 0, 1,
            "K3T1_Channel0"},
        // Family C: always the new header; channel 0 of a K5L1 stays 0.
        ModelCase {"K5L1", 0, false, "&RES=1&QUA=0&CH=0&NEWHR=1", {"0/0/0/3", "2400/3/18/5"}, 0, 0, 1},
        // Family D: never the new header.
        ModelCase {"K7Z5", 1, false, "&RES=1&QUA=0&CH=1", {"0/0/16/3"}, 0, 0, 0}),
    [](const ::testing::TestParamInfo<ModelCase> &info) {
        return std::string(info.param.name ? info.param.name : info.param.model);
    });

// ---- failures ----------------------------------------------------------------

TEST_F(ReLoginTest, FailedAttemptsTable)
{
    // `busy` marks the case that must show status 7 and the busy pause before the usual failure
    // sequence.
    struct Case {
        const char *name;
        std::function<void(ReLoginTest &)> setup;
        uint16_t loginResult;
        std::vector<std::string> trace;
        bool busy;
        uint32_t replyWaitMs = 0; // the wait for the device's reply; 0: the client's own
    };
    const Case cases[] = {
        {"wrong password",
            [](ReLoginTest &t) {
                t.m_sim.GetDevice().Login().SetBadLoginStatus(401);
                t.m_app->m_Setting.m_strLoginPassword = "wrong";
            },
            100, {"login failed"}, false},
        {"missing Session-ID",
            [](ReLoginTest &t) {
                // The device answers the wrong password with 200 and no session id. The trace says
                // "login success", yet the result is still 100.
                t.m_sim.GetDevice().Login().SetBadLoginStatus(200);
                t.m_app->m_Setting.m_strLoginPassword = "wrong";
            },
            100, {"login success"}, false},
        {"device serves its maximum of users (202)",
            [](ReLoginTest &t) {
                // One user slot, and another login takes it, so the re-login is refused with 202
                // and the result becomes 102.
                t.m_sim.GetDevice().Login().SetMaxUsers(1);
                devicesim::HttpRequest other;
                other.params = {{"Username", kUser}, {"Password", kPassword}};
                t.m_sim.GetDevice().Login().LoginReply(other);
            },
            102, {"login failed"}, true},
        {"empty login reply", [](ReLoginTest &t) { t.Fault("/Login.cgi", "bodysize=0"); }, 100,
            {"login success"}, false},
        {"silent device", [](ReLoginTest &t) { t.Fault("/Login.cgi", "action=silent"); }, 100,
            {"login failed"}, false, 1000},
        {"device info refused", [](ReLoginTest &t) { t.Fault("/Getdeviceinfo.cgi", "status=500"); }, 30,
            {"login success", "start to send get device info command", "Command failed"}, false},
        {"empty device info", [](ReLoginTest &t) { t.Fault("/Getdeviceinfo.cgi", "bodysize=0"); }, 30,
            {"login success", "start to send get device info command", "Command success"}, false},
        {"password that would split the request",
            [](ReLoginTest &t) { t.m_app->m_Setting.m_strLoginPassword = "a&Username=b"; }, 100,
            {"login failed"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh device state and log per case.
        m_sim.Faults().ClearAll();
        // Drops any session left by the case before, such as the other user's session in the busy
        // case.
        m_sim.GetDevice().Login().DropSessions();
        m_sim.GetDevice().Login().SetMaxUsers(0);
        m_sim.GetDevice().Login().SetBadLoginStatus(200);
        m_app->m_Setting.m_strLoginPassword = kPassword;
        m_app->w_UserLevel = 10;
        // Removes the trace file, so each case's trace lines stand on their own.
        std::filesystem::remove(m_dir / "trace.log");
        m_log.Clear();
        c.setup(*this);
        const ScopedTiming replyWait(Timing::ReloginCommandTimeout, c.replyWaitMs);

        // The pause link returns false at the retry pause, so each run ends after exactly one
        // failed attempt's sequence.
        m_stopAtPauseMs = Ms(Timing::ReLoginRetryPause); // the last pause of a failed attempt
        RunReLogin();

        EXPECT_EQ(m_app->w_LoginResult.load(), c.loginResult);
        EXPECT_EQ(m_app->w_UserLevel.load(), 10); // never granted by the client
        EXPECT_EQ(TraceLines(), c.trace);
        std::vector<std::string> expected = {"text []", "status 1 Start login", "ptz 0"};
        if (c.busy) {
            expected.push_back("status 7");
            expected.push_back(Pause(Timing::ReLoginBusyPause));
        }
        // Every failure goes through the same sequence after the attempt: fail pause, status 3,
        // one backoff step, status 0, status 6, then the retry pause.
        for (const std::string &e :
            {Pause(Timing::ReLoginFailPause), std::string("status 3"), Pause(Timing::ReLoginBackoffStep),
                std::string("status 0"), std::string("status 6"), Pause(Timing::ReLoginRetryPause)})
            expected.push_back(e);
        EXPECT_EQ(m_log.Events(), expected);
        EXPECT_FALSE(m_app->h_StartToGetJpegImageEvent->IsSet());
    }
    // The password never reaches the connection log.
    std::ifstream in(m_dir / "trace.log", std::ios::binary);
    // Reads the whole trace file and looks for the account's password anywhere in it.
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.find(kPassword), std::string::npos);
}

// With the real waits, scaled: a busy device, then a login that succeeds.
TEST_F(ReLoginTest, BusyDeviceIsRetriedAfterTheLongerPause)
{
    // The real pauses; the other user leaves as the re-login begins its pause
    // after the busy refusal.
    m_links.pause = [this](uint32_t ms, std::stop_token stop) {
        if (ms == Ms(Timing::ReLoginBusyPause))
            m_sim.GetDevice().Login().DropSessions();
        return SleepFor(ms, stop);
    };
    m_sim.GetDevice().Login().SetMaxUsers(1);
    devicesim::HttpRequest other;
    other.params = {{"Username", kUser}, {"Password", kPassword}};
    m_sim.GetDevice().Login().LoginReply(other);
    const auto start = std::chrono::steady_clock::now();
    RunReLogin();
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(m_app->w_LoginResult.load(), 30);
    // The lower bound is the sum of the four pauses a busy failure goes through before the second
    // attempt.
    const uint32_t failedAttemptMs = Ms(Timing::ReLoginBusyPause) + Ms(Timing::ReLoginFailPause)
        + Ms(Timing::ReLoginBackoffStep) + Ms(Timing::ReLoginRetryPause);
    EXPECT_GE(took, std::chrono::milliseconds(failedAttemptMs));
    EXPECT_EQ(TraceLines(),
        (std::vector<std::string> {"login failed", "login success", "start to send get device info command",
            "Command success", "Send start event"}));
    const auto events = m_log.Events();
    // Only the first nine events are compared: the failed attempt, then the start of the
    // successful one.
    ASSERT_GE(events.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 9),
        (std::vector<std::string> {"text []", "status 1 Start login", "ptz 0", "status 7", "status 3",
            "status 0", "status 6", "status 1 Start login", "status 5"}));
}

TEST_F(ReLoginTest, ReLoginAfterTheDeviceDroppedTheSessionUsesTheNewId)
{
    RunReLogin();
    const std::string first = g_szSessionID.Get();
    // Serves both reads: one with the first session id and the refused one after the drop.
    std::array<uint8_t, kSysCfgINFBytes> inf {};
    // GetSysCfg returns 1 while the stored session id is valid.
    ASSERT_EQ(GetSysCfg(kSysCfgINF, inf), 1);

    m_sim.GetDevice().Login().DropSessions();
    EXPECT_EQ(GetSysCfg(kSysCfgINF, inf), 0); // the stale id is refused

    // Reset so that the second run's success shows as a fresh set.
    m_app->h_StartToGetJpegImageEvent->ResetEvent();
    RunReLogin();
    const std::string second = g_szSessionID.Get();
    EXPECT_NE(second, first);
    EXPECT_TRUE(m_app->h_StartToGetJpegImageEvent->IsSet());
    // Only requests logged after this count are searched, so the INF read found below uses the
    // second id.
    const size_t before = RequestCount();
    ASSERT_EQ(GetSysCfg(kSysCfgINF, inf), 1);
    const auto entries = m_sim.Log().Entries();
    const auto read = std::find_if(entries.begin() + static_cast<std::ptrdiff_t>(before), entries.end(),
        [](const auto &e) { return e.path == "/GetSysCfg.cgi"; });
    ASSERT_NE(read, entries.end());
    EXPECT_NE(read->target.find("Cookie=" + second), std::string::npos) << read->target;
}

TEST_F(ReLoginTest, TypedHostNameIsRestoredForEachAttempt)
{
    {
        std::lock_guard lock(DeviceAddressMutex());
        m_app->m_Setting.m_strDeviceAddress = "127.0.0.2"; // nothing listens there
        m_app->m_Setting.m_szTypedHost = "localhost";
    }
    RunReLogin();
    EXPECT_EQ(m_app->w_LoginResult.load(), 30);
    std::lock_guard lock(DeviceAddressMutex());
    EXPECT_EQ(m_app->m_Setting.m_strDeviceAddress, "127.0.0.1");
    EXPECT_EQ(m_app->m_Setting.m_szTypedHost, "localhost");
}

// The session is not given up when the rebuild is slow; its delay is said on
// standard error.
TEST_F(ReLoginTest, SlowInitReplyIsAwaitedAndLogged)
{
    // The init thread answers only after three reply waits. The re-login keeps waiting past its
    // own wait, notes the delay on standard error, and still sets both start events.
    const ScopedTiming initWait(Timing::InitReplyWait, 250);
    m_initDelayMs = Ms(Timing::InitReplyWait) * 3;
    ::testing::internal::CaptureStderr();
    RunReLogin();
    const std::string text = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(m_app->h_StartToGetJpegImageEvent->IsSet());
    EXPECT_TRUE(m_app->h_StartLifeTimeEvent->IsSet());
    EXPECT_NE(text.find("vexlo: ReLoginThreadProc: no init reply"), std::string::npos);
}

// The main window found through the state object; a resumed manual recording
// sets its record button.
TEST_F(ReLoginTest, ResumedRecordingSetsTheRecordButtonOfTheStateObjectsWindow)
{
    // With no window link, the re-login reaches the window through m_pMainDialog.
    m_links.window = nullptr;
    m_app->m_pMainDialog = &m_window;
    // A resumed manual recording shows as "panel 32 1", the second-to-last window event.
    m_links.resumeManualRecord = [] { return true; };
    RunReLogin();
    // Cleared before teardown, so the state object keeps no pointer to the test's window.
    m_app->m_pMainDialog = nullptr;
    const auto events = m_log.Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], "panel 32 1");
}

// A stop ends the re-login in every wait: the device's silence, the layout
// that never completes, the pauses.
TEST_F(ReLoginTest, StopEndsEveryWait)
{
    struct Case {
        const char *name;
        std::function<void(ReLoginTest &)> setup;
    };
    const Case cases[] = {
        {"silent device", [](ReLoginTest &t) { t.Fault("/Login.cgi", "action=silent"); }},
        {"layout never applied", [](ReLoginTest &t) { t.m_window.m_completeModified = false; }},
        {"pause",
            [](ReLoginTest &t) {
                // Without the pause link the re-login sleeps its own long pauses. The wrong
                // password makes sure it reaches them.
                t.m_links.pause = nullptr;
                t.m_app->m_Setting.m_strLoginPassword = "wrong";
            }},
    };
    // Every wait outlasts the look at the running re-login: the pauses drawn
    // out, the reply wait fixed.
    ScopedTimeScale longPauses(10.0);
    const ScopedTiming replyWait(Timing::ReloginCommandTimeout);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_sim.Faults().ClearAll();
        c.setup(*this);
        NamedThread t("ReLogin", [this](std::stop_token stop) { ReLoginThreadProc(stop, m_links); });
        // After 200 ms the re-login must still be in its wait. Stop(0) then has to end it, and the
        // start event must remain unset.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(t.Finished());
        RunBounded([&](std::stop_token) { t.Stop(0); });
        EXPECT_FALSE(m_app->h_StartToGetJpegImageEvent->IsSet());
    }
}

// Backoff is 3000 ms per step, with one extra step per 2000 failures, capped at 30000. 1999 gives
// 3000, 2000 gives 6000, 17999 gives 9 steps or 27000, and 18000 reaches the cap. The largest
// count stays at the cap.
TEST(ReLoginBackoff, OneStepPerTwoThousandFailuresUpToTheCap)
{
    // Scale 1.0, so the values compared are the unscaled milliseconds.
    ScopedTimeScale unscaled(1.0);
    EXPECT_EQ(ReLoginBackoffMs(0), 3000u);
    EXPECT_EQ(ReLoginBackoffMs(1999), 3000u);
    EXPECT_EQ(ReLoginBackoffMs(2000), 6000u);
    EXPECT_EQ(ReLoginBackoffMs(17999), 27000u);
    EXPECT_EQ(ReLoginBackoffMs(18000), 30000u);
    EXPECT_EQ(ReLoginBackoffMs(0xFFFFFFFFu), 30000u);
}

} // namespace
