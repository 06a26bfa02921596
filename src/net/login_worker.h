// The connect pop-up's worker: one login and one device-info read on a thread
// of its own, for the login window's firmware-upgrade gate. Its result goes to
// the pop-up as WM_CONNECT_RESULT (1 logged in and device info read, -1 failed);
// a failure also shows "Login error !!".
#pragma once

#include "platform/thread.h"

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <stop_token>
#include <string>

namespace vexlo {

// WM_CONNECT_RESULT (WM_USER + 43): wParam 0, lParam 1 or -1.
inline constexpr int WM_CONNECT_RESULT = 43;

class ConnectResultEvent final : public QEvent {
public:
    static QEvent::Type EventType() { return static_cast<QEvent::Type>(QEvent::User + WM_CONNECT_RESULT); }
    ConnectResultEvent(qintptr wParam, qintptr lParam)
        : QEvent(EventType())
        , m_wParam(wParam)
        , m_lParam(lParam)
    {
    }
    qintptr WParam() const { return m_wParam; }
    qintptr LParam() const { return m_lParam; }

private:
    qintptr m_wParam;
    qintptr m_lParam;
};

// What the worker logs in with.
struct LoginTarget {
    std::string host; // "Server Name" from now on
    std::string user;
    std::string password; // wiped by the worker right after the login request is sent
    std::string port; // decimal, m_wWebPort from now on
};

// The worker's entry point, shared by every pop-up (g_pLogin). Fields are set
// on the UI thread before CreateThread.
class Login {
public:
    Login() = default;
    Login(const Login &) = delete;
    Login &operator=(const Login &) = delete;
    ~Login() { StopThread(); }

    // Stops a worker that still runs, then starts LoginThreadProc with the
    // fields, which it takes over: m_strPassword is wiped here. 1 when the
    // thread was started.
    int CreateThread();
    // Requests the worker's stop and joins it. A stopped worker posts no result
    // and shows nothing.
    void StopThread();
    // True while a started worker has not returned.
    bool IsRunning() const { return m_hThread.Started() && !m_hThread.Finished(); }

    QPointer<QObject> m_pNotifyWnd; // receives ConnectResultEvent
    std::string m_strHost;
    std::string m_strUser;
    std::string m_strPassword;
    std::string m_strPort;

private:
    NamedThread m_hThread;
};

// The one worker, created on first use and kept until the process ends.
extern Login *g_pLogin;
// Creates g_pLogin when there is none; 1.
int CreateLogin();

// How a pop-up starts and stops its worker; tests stand in for it.
class ILoginWorker {
public:
    virtual ~ILoginWorker() = default;
    // Starts the worker with `target`; its result goes to `notify`. False when
    // no thread could be started.
    virtual bool Start(const LoginTarget &target, QObject *notify) = 0;
    // Stops the worker and joins it; nothing when none runs.
    virtual void Stop() = 0;
};

// The real worker behind g_pLogin (created on first use).
ILoginWorker &DefaultLoginWorker();

// The worker's body: login (15 s time-outs), then the device info (RES, QUA),
// storing what the login window's upgrade gate reads. Posts the result to
// `notify` and shows "Login error !!" on a failure; empty credentials show
// "Username or password is not correct" and end with -1 without that message.
// `w_LoginResult` is not changed. A stop ends it quietly.
void LoginThreadProc(std::stop_token stop, QPointer<QObject> notify, LoginTarget target);

} // namespace vexlo
