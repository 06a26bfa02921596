// CConnectProgressDialog: the small captionless pop-up without buttons that the
// login window's firmware-upgrade command runs. It animates "Connect <host> ."
// to "...." every 300 ms while the login worker logs in and reads the device
// info, and ends with the worker's result: exec() gives 1 (logged in, device
// info read) or -1 (failed; the worker has shown "Login error !!").
//
// The login runs on the pop-up's dialog worker. Escape or a close request
// stops it (its waits end at once) and ends the pop-up with -1 without a
// failure message; the destructor stops and joins it too.
//
// Use from the login window:
//   CConnectProgressDialog popup(nullptr, {ip, user, password, port});
//   popup.m_strText = QStringLiteral("Connect ") + ip;
//   if (popup.exec() != 1) return;
#pragma once

#include "net/login_worker.h"
#include "ui/dialog_worker.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <stop_token>

class QLabel;
class QTimer;

namespace vexlo {

class CConnectProgressDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int IDC_CONNECT_TEXT = 1393;

    // The login the worker runs (worker thread): 1 or -1, as LoginThreadProc.
    using LoginRoutine = std::function<int(std::stop_token, LoginTarget)>;

    // `login` empty: LoginThreadProc.
    CConnectProgressDialog(QWidget *parent, LoginTarget target, LoginRoutine login = {});
    ~CConnectProgressDialog() override;

    // Starts the worker and the animation, then runs modally.
    int exec() override;
    void reject() override;

    // One animation step (the 300 ms timer's handler).
    void OnTimer();

    QString m_strText; // shown at the start; the login window sets "Connect <host>"
    int m_nDotCount = 0;

    QLabel *TextLabel() const { return m_pText; }
    bool Animating() const;
    bool WorkerRunning() const { return m_worker.Pending(); }

private:
    // The worker's result (UI thread): the animation stops, then the pop-up ends.
    void OnConnectResult(int result);

    LoginTarget m_target;
    LoginRoutine m_login;
    QLabel *m_pText = nullptr;
    QTimer *m_pTimer = nullptr;
    DialogWorker<int> m_worker;
};

} // namespace vexlo
