// The connect pop-up offscreen: its animation, its result, and the real worker's
// failure and stop paths against loopback sockets (no device needed).
#include "connect/connect_progress_dialog.h"

#include "core/app_state.h"
#include "net/cgi_channel.h"
#include "platform/sync.h"

#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/time_scale.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// Stands in for the login: records what it was given and ends with 1 once
// the test releases it.
class FakeLogin {
public:
    // The routine keeps the target it was handed under the mutex because Target() reads it from
    // the test side. It then blocks on m_release with the stop token and returns 1, however the
    // wait ends.
    CConnectProgressDialog::LoginRoutine Routine()
    {
        return [this](std::stop_token stop, LoginTarget target) {
            {
                std::lock_guard lock(m_mutex);
                m_target = std::move(target);
            }
            m_release.Wait(kInfinite, stop);
            return 1;
        };
    }
    std::optional<LoginTarget> Target()
    {
        std::lock_guard lock(m_mutex);
        return m_target;
    }

    // A manual-reset event: once the test sets it, the routine's wait returns and the login
    // reports 1.
    Event m_release {Event::Reset::Manual};

private:
    std::mutex m_mutex;
    std::optional<LoginTarget> m_target;
};

// A TCP socket on 127.0.0.1: listening (connects succeed, nothing is ever
// answered) or closed again (connects are refused).
class LoopbackPort {
public:
    // Binding port 0 on loopback lets the system pick a free port, which getsockname reads back.
    // When the socket is not listening it is closed again, so connects to that port are refused.
    explicit LoopbackPort(bool listening)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        if (listening) {
            ::listen(m_fd, 4);
        } else {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~LoopbackPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    std::string Port() const { return std::to_string(m_port); }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

class ConnectProgressDialogTest : public ::testing::Test {
protected:
    // Publishes this fixture's AppState through g_lpApp and clears the session id; TearDown clears
    // both again, so no later test sees this fixture's state.
    void SetUp() override
    {
        g_lpApp = &m_app;
        g_szSessionID.Clear();
    }
    void TearDown() override
    {
        g_lpApp = nullptr;
        g_szSessionID.Clear();
    }

    AppState m_app;
    RecordingNotifier m_notifier;
};

} // namespace

TEST_F(ConnectProgressDialogTest, AnimatesAndEndsWithTheWorkersSuccess)
{
    // Shrinks the scaled waits tenfold, so the 300 ms animation step passes quickly.
    ScopedTimeScale fast(0.1);
    FakeLogin login;
    CConnectProgressDialog popup(nullptr, {"10.0.0.7", "upg", "secret", "80"}, login.Routine());
    popup.m_strText = QStringLiteral("Connect 10.0.0.7");
    // The pop-up is shown without a title bar.
    EXPECT_FALSE(popup.windowFlags().testFlag(Qt::WindowTitleHint));

    std::vector<QString> texts;
    // Runs inside exec's event loop. It makes five OnTimer calls by hand and reads the label after
    // each one; the real timer must then move the text before the login is released.
    QTimer::singleShot(0, &popup, [&] {
        texts.push_back(popup.TextLabel()->text());
        for (int i = 0; i < 5; ++i) {
            popup.OnTimer();
            texts.push_back(popup.TextLabel()->text());
        }
        // The 300 ms timer (scaled) moves the text by itself too.
        const QString before = popup.TextLabel()->text();
        EXPECT_TRUE(QTest::qWaitFor([&] { return popup.TextLabel()->text() != before; }, kUntestedWaitMs));
        login.m_release.Set();
    });
    EXPECT_EQ(popup.exec(), 1);

    // Each tick adds one dot, up to four; the fifth tick starts again at one.
    EXPECT_EQ(texts,
        (std::vector<QString> {QStringLiteral("Connect 10.0.0.7"), QStringLiteral("Connect 10.0.0.7 ."),
            QStringLiteral("Connect 10.0.0.7 .."), QStringLiteral("Connect 10.0.0.7 ..."),
            QStringLiteral("Connect 10.0.0.7 ...."), QStringLiteral("Connect 10.0.0.7 .")}));
    EXPECT_FALSE(popup.Animating());
    EXPECT_FALSE(popup.WorkerRunning());
    const std::optional<LoginTarget> target = login.Target();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->host, "10.0.0.7");
    EXPECT_EQ(target->user, "upg");
    EXPECT_EQ(target->password, "secret");
    EXPECT_EQ(target->port, "80");
}

TEST_F(ConnectProgressDialogTest, FailureOfTheRealWorkerShowsTheLoginErrorAndEndsWithMinusOne)
{
    ScopedTimeScale fast(0.01);
    struct Case {
        const char *name;
        std::string user;
        std::string password;
        const char *message;
    };
    // Both cases connect to a closed loopback port, so the real worker fails; the empty password
    // gets its own message.
    const Case cases[] = {
        {"connection refused", "upg", "secret", "Login error !!"},
        {"empty password", "upg", "", "Username or password is not correct"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_notifier.Clear();
        const LoopbackPort refused(false);
        CConnectProgressDialog popup(nullptr, {"127.0.0.1", c.user, c.password, refused.Port()});
        popup.m_strText = QStringLiteral("Connect 127.0.0.1");
        // A failed login ends exec with -1, stops the animation and leaves w_LoginResult at 0.
        EXPECT_EQ(popup.exec(), -1);
        EXPECT_FALSE(popup.Animating());
        EXPECT_EQ(m_notifier.Shown(), std::vector<std::string> {c.message});
        EXPECT_EQ(m_app.w_LoginResult.load(), 0);
    }
}

TEST_F(ConnectProgressDialogTest, ClosingWhileTheWorkerWaitsStopsIt)
{
    const LoopbackPort silent(true); // the worker's 15 s waits are not scaled here
    CConnectProgressDialog popup(nullptr, {"127.0.0.1", "upg", "secret", silent.Port()});
    QTimer::singleShot(0, &popup, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return popup.WorkerRunning(); }, kUntestedWaitMs));
        // The close comes while the worker waits on a socket that never answers; that stop ends
        // exec with -1.
        QTest::qWait(100);
        popup.close();
    });
    EXPECT_EQ(popup.exec(), -1);
    EXPECT_FALSE(popup.WorkerRunning());
    EXPECT_TRUE(m_notifier.Shown().empty()); // a stop we asked for shows nothing
    // Delivers events posted during the close now; none of them may change the result from -1.
    QCoreApplication::sendPostedEvents(&popup);
    EXPECT_EQ(popup.result(), -1);
}
