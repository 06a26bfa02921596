// The connect pop-up's login against the simulated device: its result, its
// message box, what it stores and what it leaves alone.
#include "net/login_worker.h"

#include "core/app_state.h"
#include "net/cgi_channel.h"
#include "platform/sync.h"
#include "platform/thread.h"

#include "net/sim_fixture.h"
#include "sim_login.h"
#include "support/recording_notifier.h"
#include "support/time_scale.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;

namespace {

class LoginWorkerTest : public SimFixture {
public:
    using SimFixture::Fault;
    using SimFixture::m_app;
    using SimFixture::m_sim;

    void SetUp() override
    {
        SimFixture::SetUp();
        // The account's last two fields come back as w_UserLevel 30 and m_iLifeTime 45 once a
        // login succeeds.
        m_sim.GetDevice().Login().SetAccount({"upg", "upg-pass", 30, 45});
        {
            // The address and port are written under DeviceAddressMutex, the same lock the tests
            // read them under.
            std::lock_guard lock(DeviceAddressMutex());
            m_app->m_Setting.m_strDeviceAddress = "127.0.0.2";
            m_app->m_Setting.m_wWebPort = 1;
        }
        m_app->w_LoginResult = 7;
    }

    LoginTarget Target(std::string user = "upg", std::string password = "upg-pass")
    {
        return LoginTarget {"127.0.0.1", std::move(user), std::move(password), std::to_string(m_sim.Port())};
    }

    // Runs the login on the test thread; its result.
    int Run(LoginTarget target) { return LoginThreadProc({}, std::move(target)); }

    // Collects each message the worker would show, so tests can compare the whole list with
    // Shown().
    RecordingNotifier m_notifier;
};

} // namespace

TEST_F(LoginWorkerTest, LoginAndDeviceInfoFillTheUpgradeGate)
{
    // 1 is success, and a success shows no message at all.
    EXPECT_EQ(Run(Target()), 1);
    EXPECT_TRUE(m_notifier.Shown().empty());

    const std::string sid = g_szSessionID.Get();
    const auto entries = m_sim.Log().Entries();
    // Exactly two requests go out: the login, then the device info, whose Cookie is the session id
    // the login stored.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].target, "/Login.cgi?Username=upg&Password=upg-pass");
    EXPECT_EQ(entries[1].target, "/Getdeviceinfo.cgi?Cookie=" + sid + "&RES=0&QUA=0");
    {
        std::lock_guard lock(DeviceAddressMutex());
        EXPECT_EQ(m_app->m_Setting.m_strDeviceAddress, "127.0.0.1");
        EXPECT_EQ(m_app->m_Setting.m_wWebPort, m_sim.Port());
    }
    EXPECT_EQ(m_app->m_strProductID, "K9P2");
    EXPECT_EQ(m_app->str_FWVersion, "1060");
    EXPECT_EQ(m_app->w_UserLevel.load(), 30);
    EXPECT_EQ(m_app->m_iLifeTime.load(), 45);
    EXPECT_EQ(m_app->str_BootVersion, "B101");
    // Not the worker's: the login result, the attached devices, the feature mask.
    EXPECT_EQ(m_app->w_LoginResult.load(), 7);
    // No devices are attached and the mask stays 0, because this worker sends no request that
    // would fill them.
    EXPECT_EQ(m_app->C_ControlD.Count(), 0);
    EXPECT_EQ(m_app->m_dwFeatureMask, 0u);
    EXPECT_EQ(m_app->m_Setting.m_wLastMac1, 255);
}

TEST_F(LoginWorkerTest, EveryFailureEndsWithMinusOneAndTheLoginError)
{
    // One failure per case. `requests` is how many requests the device must have logged. 0 means
    // the worker refused before sending anything, as for an empty field or a password holding '&'.
    struct Case {
        const char *name;
        std::function<void(LoginWorkerTest &)> setup;
        LoginTarget target;
        size_t requests;
        const char *message;
        uint32_t commandTimeoutMs = 0; // 0: the client's own
    };
    const Case cases[] = {
        {"wrong password", [](LoginWorkerTest &t) { t.m_sim.GetDevice().Login().SetBadLoginStatus(401); },
            Target("upg", "nope"), 1, "Login error !!"},
        {"missing Session-ID", [](LoginWorkerTest &) {}, Target("upg", "nope"), 1, "Login error !!"},
        {"device busy", [](LoginWorkerTest &t) { t.Fault("/Login.cgi", "status=202"); }, Target(), 1,
            "Login error !!"},
        {"empty device info", [](LoginWorkerTest &t) { t.Fault("/Getdeviceinfo.cgi", "bodysize=0"); },
            Target(), 2, "Login error !!"},
        {"silent device", [](LoginWorkerTest &t) { t.Fault("/Login.cgi", "action=silent"); }, Target(), 1,
            "Login error !!", 1500},
        {"password that would split the request", [](LoginWorkerTest &) {}, Target("upg", "x&Username=admin"),
            0, "Login error !!"},
        {"empty password", [](LoginWorkerTest &) {}, Target("upg", ""), 0,
            "Username or password is not correct"},
        {"empty user", [](LoginWorkerTest &) {}, Target("", "upg-pass"), 0,
            "Username or password is not correct"},
    };
    // Every case starts from the same device state, an empty log and an empty notifier.
    // w_UserLevel is set to 10, so a failure that grants a level would show.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_sim.Faults().ClearAll();
        m_sim.Log().Clear();
        m_sim.GetDevice().Login().SetBadLoginStatus(200);
        m_notifier.Clear();
        m_app->w_UserLevel = 10;
        c.setup(*this);
        // The silent case lowers the command timeout to 1500 ms, so its wait for a reply that
        // never comes ends quickly.
        const ScopedTiming commandTimeout(Timing::CommandTimeout, c.commandTimeoutMs);
        EXPECT_EQ(Run(c.target), -1);
        EXPECT_EQ(m_notifier.Shown(), std::vector<std::string> {c.message});
        // The device logs a request on its own thread, possibly after the
        // client has its answer: the case's requests are in before the next
        // case clears the log.
        test::WaitUntil([&] { return m_sim.Log().Entries().size() >= c.requests; });
        EXPECT_EQ(m_sim.Log().Entries().size(), c.requests);
        // A failure leaves both the login result and the user level as they were before the call.
        EXPECT_EQ(m_app->w_LoginResult.load(), 7);
        EXPECT_EQ(m_app->w_UserLevel.load(), 10);
    }
}

// A stop ends the login quietly: -1 and no message (the pop-up's worker posts
// nothing after a stop).
TEST_F(LoginWorkerTest, StoppedLoginShowsNothing)
{
    // The device takes the login request and never answers.
    Fault("/Login.cgi", "action=silent");
    const ScopedTiming commandTimeout(Timing::CommandTimeout); // only the stop ends the wait
    std::atomic<int> result {0};
    // The login runs on its own thread, so the test can stop it while it waits. The result is
    // stored atomically for the test thread to read.
    NamedThread login("Login", [&](std::stop_token stop) { result = LoginThreadProc(stop, Target()); });
    // Waits until the device has logged the login request, so the stop lands while the worker
    // waits for the reply.
    while (m_sim.Log().Entries().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // It is still waiting, so what ends it below is the stop and not a timeout.
    EXPECT_FALSE(login.Finished());
    // Stop waits without limit for the thread to end. RunBounded wraps it, so a worker that
    // ignores the stop cannot stall the suite silently.
    RunBounded([&](std::stop_token) { login.Stop(kInfinite); });
    EXPECT_EQ(result.load(), -1);
    EXPECT_TRUE(m_notifier.Shown().empty());
}
