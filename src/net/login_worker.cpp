#include "net/login_worker.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "core/notifier.h"
#include "core/vexlo_app.h"
#include "net/cgi_channel.h"
#include "net/cgi_reply.h"
#include "net/login_exchange.h"
#include "platform/timings.h"

#include <QCoreApplication>

#include <mutex>
#include <system_error>

namespace vexlo {
namespace {

constexpr int kEmptyCredentialsText = 4081; // "Username or password is not correct"
constexpr int kLoginErrorText = 4040; // "Login error !!"

void PostConnectResult(const QPointer<QObject> &notify, qintptr result)
{
    // The pop-up stops and joins this worker before it goes, so the target
    // outlives the post; the pointer check covers a worker started without one.
    if (QObject *target = notify.data())
        QCoreApplication::postEvent(target, new ConnectResultEvent(0, result));
}

bool LogIn(std::stop_token stop, LoginTarget &target)
{
    AppState &app = *g_lpApp;
    {
        std::lock_guard lock(DeviceAddressMutex());
        app.m_Setting.m_strDeviceAddress = target.host;
        app.m_Setting.m_wWebPort = static_cast<uint16_t>(LeadingInt(target.port));
    }
    const uint32_t timeoutMs = Ms(Timing::CommandTimeout);
    const LoginResult login = SendLoginRequest(target.user, target.password, timeoutMs, stop);
    WipeText(target.password);
    if (login.outcome != LoginOutcome::LoggedIn)
        return false;
    StoreLoginReply(app, login.values);

    DeviceInfoRequestArgs args;
    args.sessionId = g_szSessionID.Get();
    args.resolution = app.m_Setting.m_iImageResolution;
    args.quality = app.m_Setting.m_iAlarmTriggerQuality;
    const DeviceInfoResult info = SendDeviceInfoRequest(BuildDeviceInfoRequest(args), timeoutMs, stop);
    if (!info.exchanged || info.body.empty())
        return false;
    StoreDeviceInfo(app, ParseDeviceInfo(info.body), DeviceInfoUse::Worker);
    return true;
}

} // namespace

Login *g_pLogin = nullptr;

int CreateLogin()
{
    if (!g_pLogin)
        g_pLogin = new Login(); // lives until the process ends
    return 1;
}

int Login::CreateThread()
{
    StopThread();
    LoginTarget target {m_strHost, m_strUser, m_strPassword, m_strPort};
    WipeText(m_strPassword);
    QPointer<QObject> notify = m_pNotifyWnd;
    try {
        m_hThread = NamedThread("Login", [notify, target = std::move(target)](std::stop_token stop) mutable {
            LoginThreadProc(std::move(stop), notify, std::move(target));
        });
    } catch (const std::system_error &) {
        return 0;
    }
    return 1;
}

void Login::StopThread()
{
    vexlo::StopThread(m_hThread, Ms(Timing::LoginThreadStopWait));
}

namespace {

class GlobalLoginWorker final : public ILoginWorker {
public:
    bool Start(const LoginTarget &target, QObject *notify) override
    {
        CreateLogin();
        g_pLogin->m_pNotifyWnd = notify;
        g_pLogin->m_strHost = target.host;
        g_pLogin->m_strUser = target.user;
        g_pLogin->m_strPassword = target.password;
        g_pLogin->m_strPort = target.port;
        return g_pLogin->CreateThread() == 1;
    }
    void Stop() override
    {
        if (g_pLogin)
            g_pLogin->StopThread();
    }
};

} // namespace

ILoginWorker &DefaultLoginWorker()
{
    static GlobalLoginWorker worker;
    return worker;
}

void LoginThreadProc(std::stop_token stop, QPointer<QObject> notify, LoginTarget target)
{
    if (!g_lpApp)
        return;
    if (target.user.empty() || target.password.empty()) {
        WipeText(target.password);
        ShowTextId(kEmptyCredentialsText);
        // Without a result the pop-up, which has no cancel control, would stay.
        PostConnectResult(notify, -1);
        return;
    }
    const bool ok = LogIn(stop, target);
    if (stop.stop_requested())
        return; // a stop we asked for ends quietly
    PostConnectResult(notify, ok ? 1 : -1);
    if (!ok)
        ShowTextId(kLoginErrorText);
}

} // namespace vexlo
