/*
 * Runs the connect pop-up's login on a worker thread. LoginThreadProc screens out a missing app
 * state and empty credentials. LogIn then puts the host and port into the shared settings under
 * the device-address lock, logs in and stores the reply. Last, it reads and stores the device info
 * under the new session id.
 */
#include "net/login_worker.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "core/notifier.h"
#include "net/cgi_channel.h"
#include "net/cgi_reply.h"
#include "net/login_exchange.h"
#include "platform/timings.h"

#include <mutex>

namespace vexlo {
namespace {

constexpr int kEmptyCredentialsText = 4081; // "Username or password is not correct"
constexpr int kLoginErrorText = 4040; // "Login error !!"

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
    // Wiped before the outcome is checked, so a failed login also leaves no password behind.
    WipeText(target.password);
    if (login.outcome != LoginOutcome::LoggedIn)
        return false;
    StoreLoginReply(app, login.values);

    DeviceInfoRequestArgs args;
    args.sessionId = g_szSessionID.Get();
    args.resolution = app.m_Setting.m_iImageResolution;
    args.quality = app.m_Setting.m_iAlarmTriggerQuality;
    const DeviceInfoResult info = SendDeviceInfoRequest(BuildDeviceInfoRequest(args), timeoutMs, stop);
    // A reply with an empty body fails like a failed exchange, and nothing is stored.
    if (!info.exchanged || info.body.empty())
        return false;
    StoreDeviceInfo(app, ParseDeviceInfo(info.body), DeviceInfoUse::Worker);
    return true;
}

} // namespace

int LoginThreadProc(std::stop_token stop, LoginTarget target)
{
    if (!g_lpApp)
        return -1;
    if (target.user.empty() || target.password.empty()) {
        WipeText(target.password);
        ShowTextId(kEmptyCredentialsText);
        // The pop-up, which has no cancel control, still ends.
        return -1;
    }
    const bool ok = LogIn(stop, target);
    // Checked after LogIn, so a stop turns even a successful login into a quiet -1.
    if (stop.stop_requested())
        return -1; // a stop we asked for ends quietly
    if (!ok)
        ShowTextId(kLoginErrorText);
    return ok ? 1 : -1;
}

} // namespace vexlo
