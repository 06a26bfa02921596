// The login window against the device simulator, driven like a person: the
// saved address, port and user are shown, a typed password and Enter log in.
#include "connect/login_dialog.h"

#include "core/app_state.h"
#include "net/cgi_channel.h"
#include "platform/paths.h"
#include "support/devicesim_process.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/time_scale.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace vexlo;

namespace {

class LoginWindowAgainstSimulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_sim.Start({"--model", "K9P4", "--firmware", "1046", "--account", "admin:secret:30"}, &error))
            << error;
        g_lpApp = &m_app;
        m_app.m_Setting.m_strProgramFolder = ProgramFolder();
        g_szSessionID.Clear();
    }
    void TearDown() override { g_lpApp = nullptr; }

    // Opens the window as start-up does and logs in with `password`; true when
    // the window ended with IDOK, false when it shows a failure.
    bool LogIn(const char *password, std::string *failure)
    {
        LoginDialog dlg;
        dlg.m_strServerIP = "127.0.0.1";
        dlg.m_strUserName = "admin";
        dlg.m_strPort = std::to_string(m_sim.Port());
        dlg.show();
        EXPECT_EQ(dlg.Edit(LoginDialog::IDC_PORT)->text().toStdString(), std::to_string(m_sim.Port()));
        QLineEdit *edit = dlg.Edit(LoginDialog::IDC_PASSWORD);
        edit->setFocus();
        QTest::keyClicks(edit, QString::fromLatin1(password));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !dlg.isVisible() || dlg.IsShowingFailure(); }, test::kUntestedWaitMs));
        *failure = dlg.FailureText();
        return !dlg.isVisible() && dlg.result() == QDialog::Accepted;
    }

    test::DevicesimProcess m_sim;
    AppState m_app;
    test::RecordingNotifier m_notes;
    test::ScopedTimeScale m_scale{0.2};
};

TEST_F(LoginWindowAgainstSimulator, PasswordAndEnterLogIn)
{
    std::string failure;
    ASSERT_TRUE(LogIn("secret", &failure)) << failure;
    EXPECT_EQ(m_app.w_LoginResult.load(), 30);
    EXPECT_EQ(m_app.m_strProductID, "K9P4");
    EXPECT_EQ(m_app.str_FWVersion, "1046");
    EXPECT_FALSE(g_szSessionID.IsEmpty());
    EXPECT_EQ(m_app.m_Setting.m_wWebPort, m_sim.Port());
    EXPECT_TRUE(m_notes.Shown().empty());
}

TEST_F(LoginWindowAgainstSimulator, RefusalsShowTheirFailureTexts)
{
    std::string failure;
    EXPECT_FALSE(LogIn("wrong", &failure));
    EXPECT_EQ(failure, "Login procedure failed");
    ASSERT_EQ(m_sim.Control("login badlogin 401"), "OK");
    EXPECT_FALSE(LogIn("wrong", &failure));
    EXPECT_EQ(failure, "Login procedure failed");
    // One session open and a device that serves one user: busy.
    ASSERT_TRUE(LogIn("secret", &failure)) << failure;
    ASSERT_EQ(m_sim.Control("login maxusers 1"), "OK");
    EXPECT_FALSE(LogIn("secret", &failure));
    EXPECT_EQ(failure, "Too many user");
    EXPECT_TRUE(m_notes.Shown().empty());
}

} // namespace
