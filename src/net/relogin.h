// The login of a running session: started by the main window's connect command
// and by kernel command 1 after a broken stream, it logs in again until it
// succeeds (or its stop is requested), refills the device info and the
// attached-device list, has the init thread rebuild the session threads and
// starts the video and the life-time count.
#pragma once

#include "core/app_parts.h"
#include "platform/sync.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace vexlo {

// WM_SHOWSTATUS codes (the main window's status line and connection button).
enum ReLoginStatus : int {
    kStatusElapsed = 0, // seconds since the re-login started
    kStatusStartLogin = 1, // text "Start login"
    kStatusLoginFailed = 3, // an attempt failed
    kStatusConnected = 5, // connection button: connected
    kStatusDisconnected = 6, // connection button: disconnected
    kStatusTooManyUsers = 7, // the device refused with status 202
};

inline constexpr const char *kStartLoginText = "Start login";

// The main window as the re-login thread reaches it: the calls every worker
// makes (IMainWindow) and the re-login's own. Every call is made from the
// re-login thread and queued to the UI thread; none waits for it.
class IReLoginWindow : public IMainWindow {
public:
    // WM_SHOWSTATUS: `text` for code 1, `seconds` for code 0.
    virtual void ShowStatus(int code, const std::string &text, uint32_t seconds) = 0;
    // The PTZ control button (8312), when the window has it, to state 0.
    virtual void ResetPtzControlButton() = 0;
    // ChangeItemPositionForDeviceModified, SetupLayout and a repaint; `done` is
    // set once they have run on the UI thread.
    virtual void ApplyDeviceModified(std::shared_ptr<Event> done) = 0;
};

// What the re-login reaches beyond the state object; any link may be empty.
struct ReLoginLinks {
    // The running main window, or null. Empty: AppState::m_pMainDialog when
    // that window is a re-login window.
    std::function<IReLoginWindow *()> window;
    // The frame-header form of the live stream (1 new form).
    std::function<void(uint32_t)> setNewHeader;
    // CUserRecord::ResumeRecord: true when a manual recording was resumed.
    std::function<bool()> resumeManualRecord;
    // The pauses; SleepFor when empty. False ends the thread (stop).
    std::function<bool(uint32_t ms, std::stop_token stop)> pause;
};

// The wait of a failed attempt after its first pause: one step per started
// 2000 failed attempts before it, at most the cap.
uint32_t ReLoginBackoffMs(uint32_t failedAttempts);

// The thread body. Ends after a successful login with the session started, or
// quietly when `stop` is requested.
void ReLoginThreadProc(std::stop_token stop, const ReLoginLinks &links);

} // namespace vexlo
