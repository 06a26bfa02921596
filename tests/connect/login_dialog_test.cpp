/*
 * Drives the login window through its real widgets while FakeServices stands in for every outside
 * effect: the exchange, the address book, the device search, the folder picker, the copy, the
 * player start, the connect pop-up and the upgrade dialog. LoginDialogTest points the global
 * g_lpApp at its own AppState, so after each action the tests can read both what the dialog
 * committed there and what the fake recorded. The login runs on a worker that gets a stop token,
 * so the fake guards its list of attempts with a mutex and can hold the first attempt until it is
 * stopped. Free tests cover FindNewestRecording and UpgradeGateRefusal directly.
 */
#include "connect/login_dialog.h"

#include "core/app_state.h"
#include "core/text_table.h"
#include "net/cgi_channel.h"
#include "platform/paths.h"
#include "platform/sync.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"
#include "ui/skin_manifest.h"
#include "ui/vtx_button.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

using namespace vexlo;
namespace fs = std::filesystem;

namespace {

// Stands in for every pop-up, the exchange and the player start.
class FakeServices : public LoginDialogServices {
public:
    // Called from the dialog's login worker, not the GUI thread, so the record is appended under
    // the mutex. The call number is taken inside the same lock, so exactly one caller sees 1 even
    // if two attempts overlap.
    LoginResult Login(const std::string &user, const std::string &password, std::stop_token stop) override
    {
        int call = 0;
        {
            std::lock_guard lock(m_mutex);
            m_logins.push_back(user + "/" + password);
            call = static_cast<int>(m_logins.size());
        }
        // The first attempt of a "hold" test waits until it is stopped.
        if (m_holdFirst && call == 1) {
            // m_release is a manual-reset event that nothing in these tests sets, so this returns
            // only once the dialog requests a stop through the token.
            m_release.Wait(kInfinite, stop);
            // Recorded so a test can tell the held attempt ended by a stop rather than by the
            // event.
            m_firstStopped = stop.stop_requested();
            LoginResult refused;
            // The "Too many user" status (see the failure cases): if the dialog showed a stopped
            // attempt's answer, this text would show up on the window.
            refused.status = 202;
            return refused;
        }
        return m_result;
    }
    // Gives m_address as the chosen entry and leaves the second part empty; a nullopt means the
    // book closed without a choice.
    AddressBookEnd RunAddressBook(QWidget *) override { return {m_address, {}}; }
    std::optional<FoundDevice> RunDeviceSearch(QWidget *) override { return m_found; }
    std::optional<std::string> PickFolder(QWidget *, const std::string &start) override
    {
        // Kept so a test can check which folder the picker opened at.
        m_pickStart = start;
        return m_picked;
    }
    void RunProgramCopy(QWidget *, const std::string &source, const std::string &dest) override
    {
        m_copies.push_back({source, dest});
    }
    SpawnResult SpawnPlayer(const std::string &program, const std::vector<std::string> &args) override
    {
        // Program path first, then each argument as its own element, so a test can compare the
        // whole command line at once.
        m_spawned.push_back(program);
        m_spawned.insert(m_spawned.end(), args.begin(), args.end());
        SpawnResult r;
        r.ok = m_spawnOk;
        return r;
    }
    bool RunConnectPopup(QWidget *, const Credentials &c) override
    {
        // Recorded before the outcome, so even a cancelled pop-up shows which address it was
        // given.
        m_popupAddress = c.address;
        // On success it leaves level, product and firmware in g_lpApp for the upgrade gate to
        // read; with the defaults (30, "K9P2", "1046") the gate lets the upgrade through.
        if (m_popupOk && g_lpApp) {
            g_lpApp->w_UserLevel = m_popupLevel;
            g_lpApp->m_strProductID = m_popupProduct;
            g_lpApp->str_FWVersion = m_popupFirmware;
        }
        return m_popupOk;
    }
    void RunUpgradeDialog(UpgradeDialogContext) override { ++m_upgrades; }

    // Copies under the lock, because the worker may still be appending.
    std::vector<std::string> Logins()
    {
        std::lock_guard lock(m_mutex);
        return m_logins;
    }

    std::mutex m_mutex;
    std::vector<std::string> m_logins;
    LoginResult m_result;
    bool m_holdFirst = false;
    // Manual reset: once set it would stay set, releasing any later waits too.
    Event m_release{Event::Reset::Manual};
    // Atomic because the worker writes it and the GUI thread reads it.
    std::atomic<bool> m_firstStopped{false};
    std::optional<AddressChoice> m_address;
    std::optional<FoundDevice> m_found;
    std::optional<std::string> m_picked;
    std::string m_pickStart;
    std::vector<std::pair<std::string, std::string>> m_copies;
    std::vector<std::string> m_spawned;
    bool m_spawnOk = true;
    // Off by default, so an upgrade click ends at the pop-up unless a test opts in.
    bool m_popupOk = false;
    uint16_t m_popupLevel = 30;
    std::string m_popupProduct = "K9P2", m_popupFirmware = "1046", m_popupAddress;
    int m_upgrades = 0;
};

// Builds a successful result carrying the reply values; no status is set here.
LoginResult LoggedIn(LoginReplyValues values)
{
    LoginResult r;
    r.outcome = LoginOutcome::LoggedIn;
    r.values = std::move(values);
    return r;
}

class LoginDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialog reads and writes its settings through the global, so it must point at this
        // fixture's AppState before any window opens; TearDown clears it so no later test sees a
        // dead object.
        g_lpApp = &m_app;
        // The skins are loaded from the program folder; without them the buttons are not created
        // (see Click).
        m_app.m_Setting.m_strProgramFolder = ProgramFolder();
        // A fresh temp folder each time, so the player test finds only the recordings it writes.
        m_app.m_Setting.m_strRecordPath = m_records.Path();
    }
    void TearDown() override { g_lpApp = nullptr; }

    // A shown window with the saved address, port and user.
    std::unique_ptr<LoginDialog> Open()
    {
        // The dialog uses the fake services; fields are set before show() so the edits show them
        // when it opens.
        auto dlg = std::make_unique<LoginDialog>(nullptr, &m_services);
        dlg->m_strServerIP = "127.0.0.1";
        dlg->m_strUserName = "admin";
        dlg->m_strPort = "8080";
        dlg->show();
        return dlg;
    }
    // Clicks a command button; the buttons exist only when the skins were built.
    static void Click(LoginDialog &d, int id)
    {
        CVtxButton *b = d.Button(id);
        // Reports a failure and carries on instead of dereferencing null, so a machine without
        // skins gets a clear message rather than a crash.
        if (!b) {
            ADD_FAILURE() << "no button " << id << ": skins missing in " << ProgramFolder() << "BMP/LOGIN";
            return;
        }
        b->click();
    }
    static void Type(LoginDialog &d, int id, const char *text)
    {
        // Focus first, then real key events, so the edit's own input handling runs; the port
        // filter depends on this.
        d.Edit(id)->setFocus();
        QTest::keyClicks(d.Edit(id), QString::fromUtf8(text));
    }
    static bool WaitClosed(LoginDialog &d)
    {
        // Both accept and reject hide the window, so the caller checks result() to tell them
        // apart.
        return QTest::qWaitFor([&] { return !d.isVisible(); }, test::kUntestedWaitMs);
    }

    AppState m_app;
    FakeServices m_services;
    test::RecordingNotifier m_notes;
    test::TempDir m_records;
    // Keeps the 0.01 time scale for each whole test, so the bar's steps and other timed waits come
    // quickly.
    test::ScopedTimeScale m_fast{0.01};
};

TEST_F(LoginDialogTest, OpensWithTheSavedFieldsAndCancelEndsWithNoMessage)
{
    auto dlg = Open();
    ASSERT_TRUE(dlg->InitComplete()) << "skins missing in " << ProgramFolder() << "BMP/LOGIN";
    // The skinned frame gives a fixed 304×341 window; the mask cuts off the corner pixel and keeps
    // the centre (half of each size).
    EXPECT_EQ(dlg->size(), QSize(304, 341));
    EXPECT_FALSE(dlg->mask().contains(QPoint(0, 0))); // rounded corners
    EXPECT_TRUE(dlg->mask().contains(QPoint(152, 170)));
    EXPECT_EQ(dlg->Edit(LoginDialog::IDC_SERVER_IP)->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(dlg->Edit(LoginDialog::IDC_USER)->text(), QStringLiteral("admin"));
    EXPECT_EQ(dlg->Edit(LoginDialog::IDC_PORT)->text(), QStringLiteral("8080"));
    EXPECT_EQ(dlg->Edit(LoginDialog::IDC_PASSWORD)->text(), QString());
    EXPECT_EQ(dlg->Edit(LoginDialog::IDC_PASSWORD)->echoMode(), QLineEdit::Password);
    const struct {
        int id;
        const char *tip;
        QRect rect;
    } controls[] = {{8440, "Address", {30, 50, 34, 34}},     {8441, "Search", {80, 50, 34, 34}},
                    {8442, "Player", {130, 50, 34, 34}},     {8443, "Copy", {180, 50, 34, 34}},
                    {8527, "Upgrade Firmware", {230, 50, 34, 34}}, {8444, "Connect", {50, 275, 32, 32}},
                    {8445, "Cancel", {215, 275, 32, 32}},    {8528, "User Name", {30, 100, 28, 28}},
                    {8531, "Port", {30, 208, 28, 28}}};
    // Each command button must carry its tooltip and sit at its fixed place and size; the id in
    // SCOPED_TRACE names the one that failed.
    for (const auto &c : controls) {
        SCOPED_TRACE(c.tip);
        CVtxButton *b = dlg->Button(c.id);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->toolTip(), QString::fromLatin1(c.tip));
        EXPECT_EQ(b->geometry(), c.rect);
    }
    EXPECT_EQ(dlg->toolTip(), QStringLiteral("LOGIN"));

    // Kept for a person to look at.
    const QString artifacts = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    // The screenshot is written for viewing only; nothing reads it back.
    QDir().mkpath(artifacts);
    EXPECT_TRUE(dlg->grab().save(artifacts + QStringLiteral("/login.png")));

    // Cancel rejects without a message and without any login attempt.
    Click(*dlg, LoginDialog::IDC_CANCEL);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_TRUE(m_notes.Shown().empty());
    EXPECT_TRUE(m_services.Logins().empty());

    auto again = Open();
    // Escape on the window takes the same path as the Cancel button.
    QTest::keyClick(again.get(), Qt::Key_Escape);
    EXPECT_EQ(again->result(), QDialog::Rejected);
    EXPECT_TRUE(m_notes.Shown().empty());
}

TEST_F(LoginDialogTest, EnterInAnyEditLogsInAndCommitsTheSession)
{
    // Return in each of the four edits must start the same login, so every pass resets the state
    // that the previous pass committed.
    for (int id : {LoginDialog::IDC_USER, LoginDialog::IDC_PASSWORD, LoginDialog::IDC_SERVER_IP, LoginDialog::IDC_PORT}) {
        SCOPED_TRACE(id);
        m_app.w_LoginResult = 0;
        m_app.m_Setting.m_wLastMac1 = 255;
        // Cleared without the lock: the previous dialog has closed, so no worker is appending.
        m_services.m_logins.clear();
        LoginReplyValues values;
        values.sessionId = "S1";
        values.firmware = "1046";
        values.productId = "K9P4";
        values.macText = "0011223344AA";
        values.hostName = "dvr";
        m_services.m_result = LoggedIn(values);
        auto dlg = Open();
        Type(*dlg, LoginDialog::IDC_PASSWORD, "secret");
        QTest::keyClick(dlg->Edit(id), Qt::Key_Return);
        ASSERT_TRUE(WaitClosed(*dlg));
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(m_services.Logins(), std::vector<std::string>{"admin/secret"});
        // A completed login leaves 30 in w_LoginResult; the failure tests check it is anything
        // else.
        EXPECT_EQ(m_app.w_LoginResult.load(), 30);
        EXPECT_EQ(m_app.m_Setting.m_strDeviceAddress, "127.0.0.1");
        EXPECT_EQ(m_app.m_Setting.m_wWebPort, 8080);
        EXPECT_EQ(m_app.m_Setting.m_strLoginUser, "admin");
        EXPECT_EQ(m_app.m_Setting.m_strLoginPassword, "secret");
        EXPECT_EQ(g_szSessionID.Get(), "S1");
        EXPECT_EQ(m_app.str_FWVersion, "1046");
        EXPECT_EQ(m_app.m_strProductID, "K9P4");
        EXPECT_EQ(m_app.m_strHostName, "dvr");
        // The mark comes from the last two bytes of the 12-digit MAC text: "0011223344AA" gives
        // 0x44 and 0xAA.
        EXPECT_EQ(m_app.m_Setting.m_wLastMac1, 0x44);
        EXPECT_EQ(m_app.m_Setting.m_wLastMac2, 0xAA);
        EXPECT_TRUE(m_notes.Shown().empty());
    }
}

TEST_F(LoginDialogTest, FailuresShowTheirTextAndStopTheBar)
{
    // Each failing result must show its own text while the window stays open and the bar stops.
    LoginResult busy;
    busy.status = 202;
    LoginResult refused;
    refused.status = 401;
    LoginResult noSession;
    noSession.outcome = LoginOutcome::NoSession;
    LoginReplyValues foreign;
    foreign.sessionId = "S9";
    // A session and a MAC are present, so only the product ID makes this attempt fail.
    foreign.productId = "K1X1";
    foreign.macText = "0011223344AA";
    const struct {
        const char *name;
        LoginResult result;
        const char *text;
    } cases[] = {{"busy device", busy, "Too many user"},
                 {"wrong password", refused, "Login procedure failed"},
                 {"no Session-ID", noSession, "Login procedure failed"},
                 {"unsupported product", LoggedIn(foreign), "No support this device"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_app.w_LoginResult = 0;
        m_app.m_Setting.m_wLastMac1 = 255;
        m_services.m_result = c.result;
        auto dlg = Open();
        Type(*dlg, LoginDialog::IDC_PASSWORD, "pw");
        Click(*dlg, LoginDialog::IDC_CONNECT);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->IsShowingFailure(); }, test::kUntestedWaitMs));
        EXPECT_EQ(dlg->FailureText(), c.text);
        EXPECT_FALSE(dlg->IsAnimating());
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_NE(m_app.w_LoginResult.load(), 30);
        EXPECT_EQ(m_app.m_Setting.m_wLastMac1, 255); // only a successful login marks the device
        const QImage shot = dlg->grab().toImage();
        bool blue = false;
        // Searches a 126×17 area from (74, 245) for one pixel of the failure colour, so small font
        // differences do not matter.
        for (int x = 74; x < 200 && !blue; ++x)
            for (int y = 245; y < 262 && !blue; ++y)
                blue = QColor(shot.pixel(x, y)) == QColor(0, 20, 255);
        EXPECT_TRUE(blue) << "failure text drawn at (74, 245)";
    }
    // The last case's product ID stays in AppState even though the device was refused.
    EXPECT_EQ(m_app.m_strProductID, "K1X1"); // the refused product stays stored
}

TEST_F(LoginDialogTest, MacMarkOnlyFromTwelveHexDigits)
{
    LoginReplyValues values;
    values.sessionId = "S1";
    // Not twelve hex digits, so the login still succeeds but the stored MAC bytes stay 7 and 8.
    values.macText = "xyz";
    m_services.m_result = LoggedIn(values);
    m_app.m_Setting.m_wLastMac1 = 7;
    m_app.m_Setting.m_wLastMac2 = 8;
    auto dlg = Open();
    Type(*dlg, LoginDialog::IDC_PASSWORD, "pw");
    // Enter sent to the window, not to an edit, also starts the login when the password edit has
    // the focus.
    QTest::keyClick(dlg.get(), Qt::Key_Enter);
    ASSERT_TRUE(WaitClosed(*dlg));
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(m_app.m_Setting.m_wLastMac1, 7);
    EXPECT_EQ(m_app.m_Setting.m_wLastMac2, 8);
}

TEST_F(LoginDialogTest, EmptyUserOrPasswordIsRefusedWithoutARequest)
{
    // The first pass has an empty user, the second an empty password; Connect and Upgrade each
    // show text 4081 once, so two messages are expected.
    for (const char *user : {"", "admin"}) {
        SCOPED_TRACE(user);
        m_notes.Clear();
        auto dlg = Open();
        dlg->Edit(LoginDialog::IDC_USER)->setText(QString::fromLatin1(user));
        Click(*dlg, LoginDialog::IDC_CONNECT);
        Click(*dlg, LoginDialog::IDC_UPGRADE);
        EXPECT_EQ(m_notes.Shown(), (std::vector<std::string>(2, std::string(LoadText(4081)))));
        EXPECT_FALSE(dlg->LoginRunning());
    }
    EXPECT_TRUE(m_services.Logins().empty());
    // An empty address means the fake's pop-up was never reached either.
    EXPECT_TRUE(m_services.m_popupAddress.empty());
}

TEST_F(LoginDialogTest, ConnectAgainRestartsTheAttemptAndTheBarRuns)
{
    m_services.m_holdFirst = true;
    LoginReplyValues values;
    values.sessionId = "S2";
    m_services.m_result = LoggedIn(values);
    auto dlg = Open();
    Type(*dlg, LoginDialog::IDC_PASSWORD, "pw");
    Click(*dlg, LoginDialog::IDC_CONNECT);
    // The bar starts at position 1 as soon as the click starts the attempt.
    EXPECT_TRUE(dlg->IsAnimating());
    EXPECT_EQ(dlg->RunPos(), 1);
    // The bar steps on and wraps after 17.
    int previous = dlg->RunPos();
    bool wrapped = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Latches at the first step that goes back, which can only be the wrap to the start.
            wrapped = wrapped || dlg->RunPos() < previous;
            previous = dlg->RunPos();
            return wrapped;
        },
        test::kUntestedWaitMs));
    const QImage bar = dlg->grab().toImage();
    // The bar's colour sits at one end of the track or the other, depending on where the wrap left
    // it.
    EXPECT_EQ(QColor(bar.pixel(74, 246)).rgb() == QColor(157, 216, 244).rgb() ||
                  QColor(bar.pixel(253, 246)).rgb() == QColor(157, 216, 244).rgb(),
              true);
    ASSERT_EQ(m_services.Logins().size(), 1u);

    // The held attempt is stopped; its refusal is never shown.
    Click(*dlg, LoginDialog::IDC_CONNECT);
    // Checked right after the click with no wait, so the restart has already stopped the held
    // attempt by the time the click returns.
    EXPECT_TRUE(m_services.m_firstStopped);
    ASSERT_TRUE(WaitClosed(*dlg));
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_FALSE(dlg->IsShowingFailure());
    // The second attempt gets the fake's success result, which closes the window as accepted.
    EXPECT_EQ(m_services.Logins().size(), 2u);
}

// Enter clicks the skinned button that has the keyboard focus (the login
// starts only from the edits or Connect), and that button shows a focus mark
// while the focus came from the keyboard.
TEST_F(LoginDialogTest, EnterClicksTheFocusedButtonWhichShowsItsFocus)
{
    auto dlg = Open();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get(), test::kUntestedWaitMs));
    CVtxButton *player = dlg->Button(LoginDialog::IDC_PLAYER);
    ASSERT_NE(player, nullptr);
    dlg->Edit(LoginDialog::IDC_USER)->setFocus();
    // Grabbed while another widget has the focus, as the picture without the mark.
    const QImage plain = player->grab().toImage();
    player->setFocus(Qt::TabFocusReason);
    const QImage marked = player->grab().toImage();
    EXPECT_NE(plain, marked);
    dlg->Edit(LoginDialog::IDC_USER)->setFocus();
    player->setFocus(Qt::MouseFocusReason); // a click gives the focus without the mark
    EXPECT_EQ(player->grab().toImage(), plain);

    // Return on Player spawns the player program and starts no login.
    QTest::keyClick(player, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_services.m_spawned.empty()); // the player program, not a login
    EXPECT_TRUE(m_services.Logins().empty());

    CVtxButton *cancel = dlg->Button(LoginDialog::IDC_CANCEL);
    ASSERT_NE(cancel, nullptr);
    cancel->setFocus(Qt::TabFocusReason);
    // Enter on a focused Cancel rejects, the same as clicking it.
    QTest::keyClick(cancel, Qt::Key_Enter);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_TRUE(m_services.Logins().empty());
}

TEST_F(LoginDialogTest, CancelDuringAnAttemptStopsItAndCommitsNothing)
{
    m_services.m_holdFirst = true;
    auto dlg = Open();
    Type(*dlg, LoginDialog::IDC_PASSWORD, "pw");
    // Enter on the focused Connect button starts the login.
    CVtxButton *connectButton = dlg->Button(LoginDialog::IDC_CONNECT);
    ASSERT_NE(connectButton, nullptr);
    connectButton->setFocus(Qt::TabFocusReason);
    // Return on a focused Connect starts the login just as clicking it does.
    QTest::keyClick(connectButton, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_services.Logins().size() == 1; }, test::kUntestedWaitMs));
    EXPECT_TRUE(m_services.m_spawned.empty());
    // Escape during the held attempt must stop its worker before the window closes.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_TRUE(m_services.m_firstStopped);
    EXPECT_FALSE(dlg->LoginRunning());
    // Lets any queued result of the stopped attempt arrive; the result must still be a reject with
    // nothing committed.
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(m_app.w_LoginResult.load(), 0);
    EXPECT_TRUE(m_notes.Shown().empty());
}

TEST_F(LoginDialogTest, PortEditKeepsDigitsUpTo9999)
{
    const struct {
        const char *typed, *shown;
    } cases[] = {{"12a3", "123"}, {"123456", "9999"}, {"0", "0"}, {"99999999999999999999", "9999"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        auto dlg = Open();
        QLineEdit *port = dlg->Edit(LoginDialog::IDC_PORT);
        port->clear();
        Type(*dlg, LoginDialog::IDC_PORT, c.typed);
        EXPECT_EQ(port->text(), QString::fromLatin1(c.shown));
        // The cursor stays at the end after the filter rewrites the text.
        EXPECT_EQ(port->cursorPosition(), port->text().size());
    }
}

TEST_F(LoginDialogTest, VersionIsDrawnInDigitImages)
{
    m_app.m_strAppVersion = "1.0.6.6";
    auto dlg = Open();
    const QImage shot = dlg->grab().toImage();
    const std::string version = "1.0.6.6";
    for (size_t i = 0; i < version.size(); ++i) {
        SCOPED_TRACE(i);
        const int glyph = version[i] == '.' ? 10 : version[i] - '0';
        const QImage expected = QImage(QString::fromStdString(ProgramFolder() + skins::kLoginDigits[glyph]))
                                    .convertToFormat(shot.format());
        EXPECT_EQ(shot.copy(182 + 10 * static_cast<int>(i), 13, 10, 20), expected);
    }
    // Nothing beyond the seventh glyph.
    const QImage point = QImage(QString::fromStdString(ProgramFolder() + skins::kLoginDigits[10])).convertToFormat(shot.format());
    // x = 252 would be an eighth glyph; it must not repeat the point image.
    EXPECT_NE(shot.copy(252, 13, 10, 20), point);
}

TEST_F(LoginDialogTest, MissingFramePieceLeavesAWindowWithEditsOnly)
{
    test::TempDir program;
    // A copy of the skins with one frame piece removed, in a folder given through the environment
    // variable, so the real skins stay as they are.
    fs::copy(ProgramFolder() + "BMP", program / "BMP", fs::copy_options::recursive);
    fs::remove(program / "BMP/LOGIN/right_top.bmp");
    test::ScopedEnv folder("VEXLO_PROGRAM_FOLDER", program.Path() + "/");
    auto dlg = Open();
    EXPECT_FALSE(dlg->InitComplete());
    // With the frame incomplete, no command buttons and no tooltip are made, yet the edits and
    // Return still log in.
    EXPECT_EQ(dlg->Button(LoginDialog::IDC_CONNECT), nullptr);
    EXPECT_TRUE(dlg->toolTip().isEmpty());
    EXPECT_FALSE(dlg->grab().isNull()); // painting skips what is missing
    // Set after Open, which is fine because Login is called only when Return is pressed.
    m_services.m_result = LoggedIn({});
    m_services.m_result.values.sessionId = "S";
    Type(*dlg, LoginDialog::IDC_PASSWORD, "pw");
    QTest::keyClick(dlg->Edit(LoginDialog::IDC_PASSWORD), Qt::Key_Return); // usable through its keys
    EXPECT_TRUE(WaitClosed(*dlg));
}

TEST_F(LoginDialogTest, DragFromTheBodyMovesTheWindow)
{
    auto dlg = Open();
    const QPoint start = dlg->pos();
    QTest::mousePress(dlg.get(), Qt::LeftButton, {}, QPoint(150, 20));
    QTest::mouseMove(dlg.get(), QPoint(180, 60));
    QTest::mouseRelease(dlg.get(), Qt::LeftButton, {}, QPoint(180, 60));
    // Pressed at (150, 20) and released at (180, 60), so the window moves by (30, 40).
    EXPECT_EQ(dlg->pos(), start + QPoint(30, 40));
}

TEST(FindNewestRecording, NewestByTimeTiesByNameAnyCase)
{
    test::TempDir dir;
    const auto put = [&](const char *name, int ageSeconds) {
        // Each file gets an age by moving its write time back from now.
        test::WriteFileBytes(dir / name, "x");
        fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
    };
    EXPECT_EQ(FindNewestRecording(dir.Path()), "");
    put("a.qzr", 100);
    put("b.QZR", 10);
    // The newest file of all, but it does not end in .qzr, so it is skipped.
    put("newest.txt", 0);
    // A folder with the recording extension is not a recording.
    fs::create_directory(dir / "dir.qzr");
    EXPECT_EQ(FindNewestRecording(dir.Path()), dir / "b.QZR");
    // A trailing slash on the folder gives the same path back.
    EXPECT_EQ(FindNewestRecording(dir.Path() + "/"), dir / "b.QZR");
    // Equal times: the first name wins, whatever the listing order.
    const auto t = fs::last_write_time(dir / "b.QZR");
    test::WriteFileBytes(dir / "B2.qzr", "x");
    fs::last_write_time(dir / "B2.qzr", t);
    // In byte order "B2.qzr" comes before "b.QZR" ('B' is below 'b'), so it wins the tie.
    EXPECT_EQ(FindNewestRecording(dir.Path()), dir / "B2.qzr");
    // A missing folder gives an empty answer, the same as an empty one.
    EXPECT_EQ(FindNewestRecording(dir / "missing"), "");
}

TEST_F(LoginDialogTest, PlayerStartsWithTheNewestRecordingAsItsOneArgument)
{
    auto dlg = Open();
    Click(*dlg, LoginDialog::IDC_PLAYER);
    // With no recordings the player gets no argument, only its own path.
    EXPECT_EQ(m_services.m_spawned, std::vector<std::string>{ProgramFolder() + "VideoPlayer"});
    test::WriteFileBytes(m_records / "USER MJPEG 1.qzr", "x"); // a blank stays inside the argument
    m_services.m_spawned.clear();
    Click(*dlg, LoginDialog::IDC_PLAYER);
    EXPECT_EQ(m_services.m_spawned,
              (std::vector<std::string>{ProgramFolder() + "VideoPlayer", m_records / "USER MJPEG 1.qzr"}));
    EXPECT_TRUE(m_notes.Shown().empty());
    m_services.m_spawnOk = false;
    Click(*dlg, LoginDialog::IDC_PLAYER);
    // A failed spawn shows text 4098.
    EXPECT_EQ(m_notes.Shown(), std::vector<std::string>{std::string(LoadText(4098))});
}

TEST_F(LoginDialogTest, CopyCreatesTheSkinFolderAndRunsTheCopy)
{
    test::TempDir dest;
    auto dlg = Open();
    // m_picked is still empty, so the picker returns nothing: it opened at "/", and no copy runs.
    Click(*dlg, LoginDialog::IDC_COPY); // cancelled picker
    EXPECT_EQ(m_services.m_pickStart, "/");
    EXPECT_TRUE(m_services.m_copies.empty());
    m_services.m_picked = dest.Path() + "/";
    Click(*dlg, LoginDialog::IDC_COPY);
    // The BMP folder is created in the chosen place before the copy runs.
    EXPECT_TRUE(fs::is_directory(dest / "BMP"));
    ASSERT_EQ(m_services.m_copies.size(), 1u);
    EXPECT_EQ(m_services.m_copies[0], std::make_pair(ProgramFolder(), dest.Path() + "/"));
}

// An empty refusal means the upgrade may go ahead; each row changes one input from a passing case.
TEST(UpgradeGate, AdministratorOfASupportedFamilyWithRecentFirmware)
{
    const struct {
        uint16_t level;
        ModelFamily family;
        const char *firmware;
        const char *refusal;
    } cases[] = {
        {30, ModelFamily::A, "1031", ""},
        {30, ModelFamily::A, "1030", "Device doesn't support network upgrade FW"},
        {30, ModelFamily::A, "", ""}, // not four characters: not "below"
        {30, ModelFamily::B, "0001", ""},
        {30, ModelFamily::D, "", ""},
        {30, ModelFamily::None, "9999", "Device doesn't support network upgrade FW"},
        {20, ModelFamily::A, "1046", "Only administrator could use upgrade firmware function"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << static_cast<int>(c.family) << " " << c.firmware);
        EXPECT_EQ(UpgradeGateRefusal(c.level, c.family, c.firmware), c.refusal);
    }
}

TEST_F(LoginDialogTest, UpgradeOpensOnlyAfterThePopUpAndTheGate)
{
    auto dlg = Open();
    Type(*dlg, LoginDialog::IDC_PASSWORD, "pw");
    // m_popupOk is false by default, so the pop-up gets the address and the upgrade stops there.
    Click(*dlg, LoginDialog::IDC_UPGRADE); // pop-up cancelled
    EXPECT_EQ(m_services.m_popupAddress, "127.0.0.1");
    EXPECT_EQ(m_services.m_upgrades, 0);
    m_services.m_popupOk = true;
    m_services.m_popupLevel = 10;
    Click(*dlg, LoginDialog::IDC_UPGRADE);
    // The pop-up succeeded but put level 10 into AppState, so the gate refuses with the
    // administrator text.
    EXPECT_EQ(m_notes.Shown(), std::vector<std::string>{"Only administrator could use upgrade firmware function"});
    EXPECT_EQ(m_services.m_upgrades, 0);
    m_services.m_popupLevel = 30;
    Click(*dlg, LoginDialog::IDC_UPGRADE);
    EXPECT_EQ(m_services.m_upgrades, 1);
    // An upgrade neither closes the window nor counts as a login.
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(m_app.w_LoginResult.load(), 0);
}

TEST_F(LoginDialogTest, AddressBookAndSearchFillTheFieldsAndKeepThePassword)
{
    auto dlg = Open();
    Type(*dlg, LoginDialog::IDC_PASSWORD, "pw");
    // m_address is still empty, so the book closes without a choice and the fields stay as they
    // were.
    Click(*dlg, LoginDialog::IDC_ADDRESS); // closed without SELECT
    EXPECT_EQ(dlg->Edit(LoginDialog::IDC_SERVER_IP)->text(), QStringLiteral("127.0.0.1"));
    m_services.m_address = LoginDialogServices::AddressChoice{"viewer", "dvr.local", 81};
    Click(*dlg, LoginDialog::IDC_ADDRESS);
    EXPECT_EQ(dlg->Edit(LoginDialog::IDC_USER)->text(), QStringLiteral("viewer"));
    EXPECT_EQ(dlg->Edit(LoginDialog::IDC_SERVER_IP)->text(), QStringLiteral("dvr.local"));
    EXPECT_EQ(dlg->Edit(LoginDialog::IDC_PORT)->text(), QStringLiteral("81"));
    // Choosing from the book replaces user, address and port and leaves the password alone.
    EXPECT_EQ(dlg->Edit(LoginDialog::IDC_PASSWORD)->text(), QStringLiteral("pw"));
    m_services.m_found = LoginDialogServices::FoundDevice{"127.0.0.9", 8081};
    Click(*dlg, LoginDialog::IDC_SEARCH);
    EXPECT_EQ(dlg->Edit(LoginDialog::IDC_SERVER_IP)->text(), QStringLiteral("127.0.0.9"));
    EXPECT_EQ(dlg->Edit(LoginDialog::IDC_PORT)->text(), QStringLiteral("8081"));
    // A found device is saved to the settings at once, not just placed in the edits.
    EXPECT_EQ(m_app.m_Setting.m_strDeviceAddress, "127.0.0.9");
    EXPECT_EQ(m_app.m_Setting.m_wWebPort, 8081);
}

// What a look at the path shows: type, inode, size, blocks, change times,
// the link's target and a regular file's bytes.
auto FileState(const std::string &path)
{
    // lstat, so a link is described itself rather than the file it points to.
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    std::string link(256, '\0');
    // readlink fails on anything that is not a link; a negative n then gives an empty target.
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    link.resize(n > 0 ? static_cast<size_t>(n) : 0);
    // Bytes are read only from regular files under 1 MiB; the 256 MiB sparse case is compared by
    // its metadata alone.
    const std::string bytes = S_ISREG(st.st_mode) && st.st_size < (1 << 20) ? test::ReadFileBytes(path) : "";
    // Inode and change times catch a file replaced or re-written even when its bytes stay the
    // same.
    return std::make_tuple(st.st_mode, st.st_ino, st.st_size, st.st_blocks, st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
                           st.st_ctim.tv_sec, st.st_ctim.tv_nsec, link, bytes);
}

TEST_F(LoginDialogTest, AnUnreadableAddressBookSaysWhyAndStaysAsItWas)
{
    const test::TempDir folder;
    const std::string book = folder / "IPRecord.dat";
    // The book is looked up in the program folder, so this points it at the temp folder.
    m_app.m_Setting.m_strProgramFolder = folder.Path() + "/";
    const struct {
        const char *name;
        std::function<void()> make;
        const char *reason;
    } cases[] = {
        {"random bytes",
         [&] {
             // A fixed seed, so the same thousand bytes come every run.
             std::mt19937 random(7);
             std::string bytes(1000, '\0');
             for (char &c : bytes)
                 c = static_cast<char>(random());
             test::WriteFileBytes(book, bytes);
         },
         "not an address book file"},
        {"a directory", [&] { ASSERT_EQ(::mkdir(book.c_str(), 0700), 0); }, "is a directory"},
        // The link's folder exists: the book must not be made where it points.
        {"a link to a missing file", [&] { ASSERT_EQ(::symlink("gone.dat", book.c_str()), 0); },
         "no such file or directory"},
        {"a huge sparse file",
         [&] {
             test::WriteFileBytes(book, "");
             // 256 << 20 is 268435456 bytes, a sparse file of 256 MiB that takes almost no disk.
             ASSERT_EQ(::truncate(book.c_str(), off_t{256} << 20), 0);
         },
         "file too large"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from nothing at the book's path.
        std::filesystem::remove_all(book);
        std::filesystem::remove(folder / "gone.dat");
        c.make();
        const auto before = FileState(book);
        m_notes.Clear();
        {
            // Closes the book, should it open after all.
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [] {
                if (QWidget *modal = QApplication::activeModalWidget())
                    modal->close();
            });
            closer.start(50);
            // No services are passed, so the real address book runs against the broken file.
            LoginDialog dlg(nullptr, nullptr);
            dlg.show();
            Click(dlg, LoginDialog::IDC_ADDRESS);
        }
        EXPECT_EQ(m_notes.Shown(),
                  std::vector<std::string>{"Cannot read the address book " + book + ": " + c.reason + "."});
        // Opening must leave the path as it was: same type, inode, size, times, link target and
        // bytes.
        EXPECT_EQ(FileState(book), before);
        EXPECT_FALSE(std::filesystem::exists(folder / "gone.dat"));
    }
}

} // namespace
