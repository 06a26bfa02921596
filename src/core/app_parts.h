// What start-up, shut-down and the process threads call of the windows, the
// live pipeline, the recorders, the key file and the re-login. Those libraries
// fill these hooks in main(); an empty hook means that part is not built into
// this program: its step says so on stderr (windows, key file) or starts no
// thread (live pipeline, recorders, re-login), and never reports a success it
// did not have.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace vexlo {

// The main window as the process and session threads reach it (through
// AppState::m_pMainDialog). Every call comes from a worker thread and returns
// without waiting for the UI thread.
class IMainWindow {
public:
    virtual ~IMainWindow() = default;
    // Kernel command 2, on the kernel-message thread: draw the current frame.
    virtual void DrawVideoFrame() = 0;
    // The status-bar text.
    virtual void SetStatusText(const std::string &text) = 0;
    // Empties the header and alarm texts (m_strHeaderText, m_strAlarmText).
    virtual void ClearHeaderAndAlarmText() = 0;
    // The function panel's buttons of `mask` get `state`.
    virtual void SetFunctionPanelButtonStateByMask(uint32_t mask, int state) = 0;
    // WM_CLOSEREQUEST: the window closes through its Close command, which ends the program.
    virtual void PostCloseRequest() = 0;
};

// The login window's fields as start-up fills them.
struct LoginWindowFields {
    std::string serverName; // "Server Name"
    std::string userName;   // "Username"
    std::string port;       // m_wWebPort in decimal
};

struct ScreenDpi {
    uint16_t x = 96;
    uint16_t y = 96;
};

struct AppParts {
    // The command channel: stores this machine's IPv4 address for the requests'
    // "Host:" header (start-up), and clears the session id (state object's creation).
    std::function<void()> initLocalAddress;
    std::function<void()> clearSessionId;

    // Start-up, UI thread. Runs one login window modally; true when it ended
    // with OK. The login sets AppState::w_LoginResult.
    std::function<bool(const LoginWindowFields &)> runLoginWindow;
    // Builds the main window, runs it modally, destroys it.
    std::function<void()> runMainWindow;
    // The display's pixels per inch (96 when empty).
    std::function<ScreenDpi()> screenDpi;

    // The key-definition file: read at start-up (false ends start-up) and freed
    // at shut-down.
    std::function<bool()> loadControlFile;
    std::function<void()> freeControlFile;

    // Live pipeline thread bodies: receive, compose, show. Each waits for its
    // start event and returns when its stop is requested.
    std::function<void(std::stop_token)> receiveThread;
    std::function<void(std::stop_token)> composeThread;
    std::function<void(std::stop_token)> showThread;

    // The pre-alarm ring and the alarm, manual and schedule recorders.
    std::function<bool()> allocateRecorderBuffers;          // ring and recorders' buffers
    std::function<void()> freeRecorderBuffers;
    std::function<void()> createRecorderResources;          // recorders' semaphores and events
    std::function<void()> exitRecorderResources;
    std::function<void(uint8_t recordType)> createRecorderThreads; // alarm and manual recorder
    std::function<void()> exitRecorderThreads;              // all three recorders
    std::function<void()> stopRecordingsForReLogin;         // abort the alarm, stop the schedule recording
    std::function<void()> stopRecordingsForClose;           // abort the alarm, stop the manual and schedule recordings

    // The re-login thread body (kernel command 1 and the main window's connect).
    std::function<void(std::stop_token)> reLoginThread;

    // The close on TERM, INT or HUP: made on the UI thread at the start of
    // InitInstance and kept to the end of ExitInstance, so that its bound
    // covers the whole shut-down. Throws std::system_error when it cannot be
    // made (the signals then end the program as they did before).
    std::function<std::shared_ptr<void>()> watchEndSignals;
};

} // namespace vexlo
