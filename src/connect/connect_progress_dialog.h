// CConnectProgressDialog: the small captionless pop-up without buttons that the
// login window's firmware-upgrade command runs. It animates "Connect <host> ."
// to "...." every 300 ms while the login worker logs in and reads the device
// info, and ends with the worker's result: exec() gives 1 (logged in, device
// info read) or -1 (failed; the worker has shown "Login error !!").
//
// Escape or a close request stops the worker (its waits end at once) and ends
// the pop-up with -1 without a failure message; the destructor does the same,
// so the worker never posts to a pop-up that is gone.
//
// Use from the login window:
//   CConnectProgressDialog popup(nullptr, {ip, user, password, port});
//   popup.m_strText = QStringLiteral("Connect ") + ip;
//   if (popup.exec() != 1) return;
#pragma once

#include "net/login_worker.h"

#include <QDialog>
#include <QString>

class QLabel;
class QTimer;

namespace vexlo {

class CConnectProgressDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int IDC_CONNECT_TEXT = 1393;

    // `worker` defaults to the real one (g_pLogin); not owned.
    CConnectProgressDialog(QWidget *parent, LoginTarget target, ILoginWorker *worker = nullptr);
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

protected:
    bool event(QEvent *e) override;

private:
    void StopWorker();

    LoginTarget m_target;
    ILoginWorker *m_pWorker;
    QLabel *m_pText = nullptr;
    QTimer *m_pTimer = nullptr;
    bool m_bWorkerStarted = false;
};

} // namespace vexlo
