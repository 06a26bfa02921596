#include "core/session_switch.h"

#include "core/app_parts.h"
#include "core/app_state.h"
#include "core/trace_log.h"
#include "core/vexlo_app.h"
#include "platform/timings.h"

#include <string>

namespace vexlo {

bool ConnectSession(IMainWindow &window)
{
    CVexloApp *app = GetVexloApp();
    if (!app || !g_lpApp || !app->StartReLoginThread())
        return false;
    window.SetStatusText(std::string(kConnectStatusText));
    window.SetFunctionPanelButtonStateByMask(kConnectButtonMask, 0);
    return true;
}

bool DisconnectSession(IMainWindow &window)
{
    AppState &state = *g_lpApp;
    window.SetFunctionPanelButtonStateByMask(kConnectButtonMask, 1);
    window.SetStatusText(std::string(kDisconnectStatusText));
    if (CVexloApp *app = GetVexloApp())
        app->StopReLoginThread();

    bool answered = true;
    if (state.m_bStreamReceiving.load() && state.h_NotifyGetJPEGImageThreadResetEvent &&
        state.h_FeedBackForNotifyResetEvent) {
        // The receive thread sees the request at the top of its next frame.
        state.h_NotifyGetJPEGImageThreadResetEvent->Set();
        const uint32_t leftWaitMs = Ms(Timing::DisconnectReceiveLeftWait);
        if (state.h_FeedBackForNotifyResetEvent->Wait(leftWaitMs) != WaitResult::Signalled) {
            DebugTraceLine("CVexloDlg::OnLogin: the receive thread did not leave within " +
                           std::to_string(leftWaitMs) + " ms; going on");
            answered = false;
        }
        const uint32_t terminateWaitMs = Ms(Timing::TerminateReplyWait);
        if (!RequestTerminate(terminateWaitMs)) {
            DebugTraceLine("CVexloDlg::OnLogin: no terminate reply within " + std::to_string(terminateWaitMs) +
                           " ms; going on");
            answered = false;
        }
        // A picture the drawer was drawing when the stream stopped may still
        // have written its rates over "DISCONNECT!!"; once the kernel-message
        // thread is idle no later picture is drawn (the stream no longer runs).
        if (state.m_pKernelMailbox && !state.m_pKernelMailbox->WaitIdle(terminateWaitMs))
            DebugTraceLine("CVexloDlg::OnLogin: the kernel-message thread stayed busy; going on");
        window.SetStatusText(std::string(kDisconnectStatusText));
    }
    state.m_bStreamSession = 0;
    window.ClearHeaderAndAlarmText();
    return answered;
}

} // namespace vexlo
