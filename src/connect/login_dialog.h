// LoginDialog: the first window of the program. A borderless, skinned, rounded
// 304 x 341 window in which the user types the device's user name, password,
// IP address (or host name) and web port and logs in. The login runs on a worker
// thread while a running bar moves; a successful login ends the window with
// Accepted (IDOK), Cancel or Escape with Rejected (IDCANCEL). The window also
// starts the address book, the device search, the player program, the program
// copy and the firmware upgrade.
//
// Start-up fills m_strServerIP, m_strUserName and m_strPort before exec(); the
// password starts empty.
//
// Threads: the window and everything it shows live on the UI thread. The login
// runs on the window's dialog worker, which only runs the exchange and hands
// its result back by value; the UI thread commits it to the settings and the
// state object. A result of an attempt that Connect again or an end of the
// window has stopped is dropped.
#pragma once

#include "net/login_exchange.h"
#include "platform/process.h"
#include "firmware/upgrade_fw_dlg.h"
#include "ui/dialog_worker.h"
#include "ui/window_drag.h"

#include <QDialog>
#include <QEvent>
#include <QPixmap>

#include <array>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class QLineEdit;
class QTimer;

namespace vexlo {

class CVtxButton;

// What the login window starts: every modal pop-up, the login exchange and the
// player start go through here, so that tests can stand in for them. The
// default forms run the real windows and programs.
class LoginDialogServices {
public:
    virtual ~LoginDialogServices() = default;

    // Worker thread: one /Login.cgi exchange to the address and port the window
    // has just written into the settings. Writes nothing the UI thread reads.
    virtual LoginResult Login(const std::string &user, const std::string &password, std::stop_token stop);

    struct AddressChoice {
        std::string user;
        std::string address;
        int port = 0;
    };
    struct AddressBookEnd {
        std::optional<AddressChoice> choice; // the entry chosen with SELECT
        std::string failure;                 // why the book could not be read; empty when it was
    };
    // The address book.
    virtual AddressBookEnd RunAddressBook(QWidget *parent);

    struct FoundDevice {
        std::string address;
        uint16_t webPort = 0;
    };
    // The device search; the device the user chose.
    virtual std::optional<FoundDevice> RunDeviceSearch(QWidget *parent);

    // The folder picker; the chosen folder ending with "/".
    virtual std::optional<std::string> PickFolder(QWidget *parent, const std::string &startPath);
    // The program copy window, modal.
    virtual void RunProgramCopy(QWidget *parent, const std::string &sourceFolder, const std::string &destFolder);
    // Starts the player program with an argument vector, no shell.
    virtual SpawnResult SpawnPlayer(const std::string &program, const std::vector<std::string> &args);

    struct Credentials {
        std::string user;
        std::string password;
        std::string address;
        std::string port;
    };
    // The connect pop-up: logs in and reads the device info into the state
    // object; true when it ended with IDOK.
    virtual bool RunConnectPopup(QWidget *parent, const Credentials &credentials);
    // The firmware upgrade window, modal, no parent, on the device of `context`.
    virtual void RunUpgradeDialog(UpgradeDialogContext context);
};

// The default services (real windows, real exchange, real spawn).
LoginDialogServices &DefaultLoginDialogServices();

// The newest "*.qzr" recording (extension in any case) in `folder` by last
// write time, ties broken by the smaller file name: the folder, one "/" and the
// name, case kept. Empty when there is none or the folder cannot be read.
std::string FindNewestRecording(const std::string &folder);

// Whether the firmware upgrade may open after the connect pop-up: the empty
// text when it may, else the message that refuses it.
std::string UpgradeGateRefusal(uint16_t userLevel, ModelFamily family, const std::string &firmware);

class LoginDialog : public QDialog {
    Q_OBJECT

public:
    // The window's private message, as a custom event type: Enter in an edit
    // posts it. The running bar is driven by a timer of the window.
    static constexpr int WM_LOGIN_CONNECT = QEvent::User + 0x21;

    // Control ids.
    enum : int {
        IDC_USER = 1040,
        IDC_PASSWORD = 1043,
        IDC_SERVER_IP = 1042,
        IDC_PORT = 1044,
        IDC_ADDRESS = 8440,
        IDC_SEARCH = 8441,
        IDC_PLAYER = 8442,
        IDC_COPY = 8443,
        IDC_CONNECT = 8444,
        IDC_CANCEL = 8445,
        IDC_UPGRADE = 8527,
        IDC_ICON_USER = 8528,
        IDC_ICON_PASSWORD = 8529,
        IDC_ICON_IP = 8530,
        IDC_ICON_PORT = 8531,
    };

    static constexpr int kWidth = 304;
    static constexpr int kHeight = 341;

    explicit LoginDialog(QWidget *parent = nullptr, LoginDialogServices *services = nullptr);
    ~LoginDialog() override;

    // The edits' texts (dialog data exchange with the edits).
    std::string m_strServerIP;
    std::string m_strUserName;
    std::string m_strPassword;
    std::string m_strPort;

    // Commands by control id (the buttons and Enter come here).
    void OnCommand(int id);
    void OnConnectButton();
    void OnCancelButton();
    void OnAddressButton();
    void OnSearchButton();
    void OnPlayerButton();
    void OnCopyProgramButton();
    void OnUpgradeFirmwareButton();
    // What the upgrade window works with: the device just logged in to, its
    // model and firmware, and the upgrade folders of the settings.
    static UpgradeDialogContext UpgradeContextOfLogin();
    void OnPortChange();

    // Any end but a successful login stops a running attempt first, so that
    // nothing is committed after the window has ended.
    void done(int result) override;

    // State shown by the window, for tests.
    bool IsAnimating() const { return m_bAnimating; }
    int RunPos() const { return m_byRunPos; }
    bool IsShowingFailure() const { return m_bShowFailure; }
    const std::string &FailureText() const { return m_strFailure; }
    bool InitComplete() const { return m_bInitComplete; }
    bool LoginRunning() const { return m_login.Pending(); }
    QLineEdit *Edit(int id) const;
    CVtxButton *Button(int id) const; // null when the skins could not be loaded

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Loads the skins, creates the buttons, icons and tool tips, places the
    // edits; false at the first frame or digit image that cannot be read.
    bool OnInitDialog();
    void UpdateData(bool fromEdits);
    void OnAnimate();
    void OnLoginFinished(LoginResult result);
    void OnLoginFailed(int code);

    LoginDialogServices *m_services;
    // Frame pieces in load order (spacer ... running) and the version digits
    // ("0" to "9", then the point).
    std::array<QPixmap, 11> m_skin;
    std::array<QPixmap, 11> m_digit;
    QLineEdit *m_pUser = nullptr;
    QLineEdit *m_pPassword = nullptr;
    QLineEdit *m_pServerIP = nullptr;
    QLineEdit *m_pPort = nullptr;
    std::vector<CVtxButton *> m_buttons; // command buttons, then field icons
    QTimer *m_pAnimateTimer = nullptr;

    int m_iPort = 0;
    bool m_bShowFailure = false;
    std::string m_strFailure;
    bool m_bAnimating = false;
    uint8_t m_byRunPos = 0;
    bool m_bInitDone = false;
    bool m_bInitComplete = false;

    WindowDrag m_drag;

    // The login attempt (last: its result handler uses the members above).
    DialogWorker<LoginResult> m_login;
};

} // namespace vexlo
