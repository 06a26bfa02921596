#include "net/relogin.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "core/trace_log.h"
#include "core/vexlo_app.h"
#include "net/cgi_channel.h"
#include "net/login_exchange.h"
#include "net/sys_cfg.h"
#include "platform/timings.h"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace vexlo {
namespace {

constexpr uint16_t kLoginFailed = 100;
constexpr uint16_t kLoginRefused = 102;
constexpr uint16_t kLoggedIn = 30;
constexpr int kStatusBusy = 202;
constexpr uint32_t kRecordButtonMask = 0x20;
constexpr uint32_t kAttemptsPerBackoffStep = 2000;

// One run of the thread: its links, its stop and its clock.
class ReLogin {
public:
    ReLogin(std::stop_token stop, const ReLoginLinks &links)
        : m_stop(std::move(stop))
        , m_links(links)
        , m_app(*g_lpApp)
        , m_start(std::chrono::steady_clock::now())
    {
    }

    void Run();

private:
    IReLoginWindow *Window() const
    {
        if (m_links.window)
            return m_links.window();
        return dynamic_cast<IReLoginWindow *>(m_app.m_pMainDialog.load());
    }
    void ShowStatus(int code, const std::string &text = {}, uint32_t seconds = 0) const
    {
        if (IReLoginWindow *w = Window())
            w->ShowStatus(code, text, seconds);
    }
    bool Pause(uint32_t ms) const { return m_links.pause ? m_links.pause(ms, m_stop) : SleepFor(ms, m_stop); }
    bool Stopped() const { return m_stop.stop_requested(); }

    // One login and device-info read: true when the session's values are in place.
    bool Attempt();
    bool ReadDeviceInfo();
    // The pauses of a failed attempt; false when the stop ended one.
    bool PauseAfterFailure();
    bool WaitForDeviceModified();
    bool WaitForInitReply();
    void StartSession();

    std::stop_token m_stop;
    const ReLoginLinks &m_links;
    AppState &m_app;
    const std::chrono::steady_clock::time_point m_start;
    uint32_t m_dwFailedAttempts = 0;
};

void ReLogin::Run()
{
    m_app.m_bStreamReceiving = 0;
    m_app.m_bStreamSession = 1;
    m_app.m_byHotPointMode = 1;
    if (IReLoginWindow *w = Window())
        w->SetStatusText(std::string());
    ShowStatus(kStatusStartLogin, kStartLoginText);

    if (!m_app.C_ControlD.IsCurrentChannelDevice()) {
        if (IReLoginWindow *w = Window())
            w->ResetPtzControlButton();
    }
    m_app.C_ControlD.Reset();
    {
        // Each re-login resolves the host name that the user typed again.
        std::lock_guard lock(DeviceAddressMutex());
        if (!m_app.m_Setting.m_szTypedHost.empty())
            m_app.m_Setting.m_strDeviceAddress = m_app.m_Setting.m_szTypedHost;
    }

    while (!Attempt()) {
        if (Stopped() || !PauseAfterFailure())
            return;
    }
    if (Stopped())
        return;

    if (const auto n = CurrentChannelDevice(
            CurrentModelFamily(), IsMultiChannelDevice() != 0, m_app.m_Setting.m_bySelectedChannel))
        m_app.C_ControlD.MakeCurrent(ADF_CHANNEL_DEVICE, *n);
    ShowStatus(kStatusConnected);
    if (!WaitForDeviceModified() || !WaitForInitReply())
        return;
    if (m_links.resumeManualRecord && m_links.resumeManualRecord()) {
        if (IReLoginWindow *w = Window())
            w->SetFunctionPanelButtonStateByMask(kRecordButtonMask, 1);
    }
    if (!Pause(Ms(Timing::ReLoginStartPause)))
        return;
    StartSession();
}

bool ReLogin::Attempt()
{
    m_app.w_LoginResult = kLoginFailed;
    std::string hostName, user, password;
    {
        // The login rewrites a host name to the address it resolved; a failed
        // attempt puts the name back, so that the next one resolves it again.
        std::lock_guard lock(DeviceAddressMutex());
        if (IsDottedAddress(m_app.m_Setting.m_strDeviceAddress) != 2)
            hostName = m_app.m_Setting.m_strDeviceAddress;
        user = m_app.m_Setting.m_strLoginUser;
        password = m_app.m_Setting.m_strLoginPassword;
    }
    const uint32_t timeoutMs = Ms(Timing::ReloginCommandTimeout);
    const LoginResult login = SendLoginRequest(user, password, timeoutMs, m_stop);
    if (Stopped())
        return false;
    if (login.outcome == LoginOutcome::ExchangeFailed) {
        m_app.w_LoginResult = login.status == kStatusBusy ? kLoginRefused : kLoginFailed;
        AppendTraceLog("login failed");
        if (!hostName.empty()) {
            std::lock_guard lock(DeviceAddressMutex());
            m_app.m_Setting.m_strDeviceAddress = hostName;
        }
        return false;
    }
    AppendTraceLog("login success");
    // The user level stays what the device last reported until its device
    // info says otherwise: the client never grants a level by itself.
    m_app.w_LoginResult = kLoggedIn;
    if (login.outcome == LoginOutcome::NoSession) {
        m_app.w_LoginResult = kLoginFailed;
        return false;
    }
    StoreLoginReply(m_app, login.values);
    if (login.values.macText) {
        if (const auto mark = LastMacMark(*login.values.macText)) {
            m_app.m_Setting.m_wLastMac1 = mark->mac1;
            m_app.m_Setting.m_wLastMac2 = mark->mac2;
        }
    }
    return ReadDeviceInfo();
}

bool ReLogin::ReadDeviceInfo()
{
    CSettingINI &settings = m_app.m_Setting;
    // The request names a channel the product has; "Selected Channel" keeps
    // the session's channel, which the stream reported and from which the
    // current attached device is chosen below. A K3T1 runs on channel 0, where
    // the window's start puts it: its request says 1, and taking that 1 for the
    // session's channel would make the device itself current in place of the
    // camera that channel 0 shows.
    const uint8_t requestChannel = ClampSelectedChannel(m_app.m_strProductID, settings.m_bySelectedChannel);
    const ModelFamily family = CurrentModelFamily();
    // A failed read leaves the mask as it was; the attempt goes on.
    if (ReadsFeatureMask(family, m_app.str_FWVersion))
        ReadSysCfgFeatureMask(m_stop);
    if (Stopped())
        return false;

    DeviceInfoRequestArgs args;
    args.sessionId = g_szSessionID.Get();
    args.resolution = settings.m_iImageResolution;
    args.quality = settings.m_iAlarmTriggerQuality;
    args.channel = requestChannel;
    args.newHeader = UsesNewHeader(family, m_app.str_FWVersion);
    if (m_links.setNewHeader)
        m_links.setNewHeader(args.newHeader ? 1 : 0);
    AppendTraceLog("start to send get device info command");
    const DeviceInfoResult info
        = SendDeviceInfoRequest(BuildDeviceInfoRequest(args), Ms(Timing::ReloginCommandTimeout), m_stop);
    if (Stopped())
        return false;
    if (!info.exchanged) {
        AppendTraceLog("Command failed");
        return false;
    }
    AppendTraceLog("Command success");
    if (info.body.empty())
        return false;

    const DeviceInfoValues values = ParseDeviceInfo(info.body);
    StoreDeviceInfo(m_app, values, DeviceInfoUse::ReLogin);
    const bool retr
        = RetrApplies(family, m_app.str_FWVersion, values.retr.has_value(), HasDeviceFeature(1) != 0);
    FillAttachedDevices(m_app.C_ControlD, values, retr, IsMultiChannelDevice() != 0);
    return true;
}

bool ReLogin::PauseAfterFailure()
{
    if (m_app.w_LoginResult == kLoginRefused) {
        ShowStatus(kStatusTooManyUsers);
        if (!Pause(Ms(Timing::ReLoginBusyPause)))
            return false;
    }
    if (!Pause(Ms(Timing::ReLoginFailPause)))
        return false;
    ShowStatus(kStatusLoginFailed);
    if (!Pause(ReLoginBackoffMs(m_dwFailedAttempts)))
        return false;
    ++m_dwFailedAttempts;
    const auto elapsed
        = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_start);
    ShowStatus(kStatusElapsed, {}, static_cast<uint32_t>(elapsed.count()));
    ShowStatus(kStatusDisconnected);
    if (!Pause(Ms(Timing::ReLoginRetryPause)))
        return false;
    ShowStatus(kStatusStartLogin, kStartLoginText);
    return true;
}

bool ReLogin::WaitForDeviceModified()
{
    IReLoginWindow *w = Window();
    if (!w)
        return true;
    // The layout must stand before the init thread rebuilds the session.
    auto done = std::make_shared<Event>(Event::Reset::Manual);
    w->ApplyDeviceModified(done);
    return done->Wait(kInfinite, m_stop) == WaitResult::Signalled;
}

bool ReLogin::WaitForInitReply()
{
    if (!m_app.h_Process_Notify_InitEvent || !m_app.h_Process_Reply_InitEvent)
        return true; // no init thread in this program
    const uint64_t ticket = PostRequest(m_app.m_InitTickets, *m_app.h_Process_Notify_InitEvent);
    if (WaitAnswered(m_app.m_InitTickets, ticket, Ms(Timing::InitReplyWait), m_stop))
        return true;
    if (Stopped())
        return false;
    // A slow rebuild must not lose the start of the video: keep waiting.
    DebugTraceLine("ReLoginThreadProc: no init reply after " + std::to_string(Ms(Timing::InitReplyWait))
        + " ms; waiting on");
    return WaitAnswered(m_app.m_InitTickets, ticket, kInfinite, m_stop);
}

void ReLogin::StartSession()
{
    AppendTraceLog("Send start event");
    if (m_app.h_StartLifeTimeEvent)
        m_app.h_StartLifeTimeEvent->Set();
    if (m_app.h_StartToGetJpegImageEvent)
        m_app.h_StartToGetJpegImageEvent->Set();
}

} // namespace

uint32_t ReLoginBackoffMs(uint32_t failedAttempts)
{
    const uint64_t steps = failedAttempts / kAttemptsPerBackoffStep + 1;
    return static_cast<uint32_t>(
        std::min<uint64_t>(steps * Ms(Timing::ReLoginBackoffStep), Ms(Timing::ReLoginBackoffMax)));
}

void ReLoginThreadProc(std::stop_token stop, const ReLoginLinks &links)
{
    if (!g_lpApp)
        return;
    ReLogin(std::move(stop), links).Run();
}

} // namespace vexlo
