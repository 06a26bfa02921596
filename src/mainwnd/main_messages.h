// The main window's private messages: posted from any thread as events of type
// QEvent::User + n carrying both values, handled in order on the window's thread.
#pragma once

#include "platform/hand_over.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdint>

namespace vexlo {

// n of WM_USER + n.
enum MainWindowMessage : int {
    WM_POSTALARMAUDIO = 2,  // lParam 2 stop, anything else start
    WM_SETRECORDBUTTON = 3, // record button to its recording face
    WM_RECONNECT = 4,       // connect command twice after a short pause
    WM_USER_5 = 5,          // accepted, does nothing
    WM_SHOWMESSAGE = 6,     // message box with text wParam
    WM_USER_8 = 8,          // accepted, does nothing
    WM_USER_9 = 9,          // accepted, does nothing
    WM_HOTPOINTCLICK = 10,  // the PTZ hot-point command
    WM_LEAVEPTZ = 11,       // leave PTZ control
    WM_CLOSEREQUEST = 12,   // the close command
    WM_SHOWINFOAREA = 19,   // choose what the info area shows
    WM_SHOWSTATUS = 27,     // re-login status by lParam
};

class PrivMsgEvent final : public QEvent {
public:
    PrivMsgEvent(int message, uint64_t wParam, int64_t lParam)
        : QEvent(TypeOf(message)), m_message(message), m_wParam(wParam), m_lParam(lParam)
    {
    }
    static QEvent::Type TypeOf(int message) { return static_cast<QEvent::Type>(QEvent::User + message); }

    int Message() const { return m_message; }
    uint64_t WParam() const { return m_wParam; }
    int64_t LParam() const { return m_lParam; }

private:
    int m_message;
    uint64_t m_wParam;
    int64_t m_lParam;
};

// Posts `message` to `window` from any thread; returns at once. The window
// takes the event with HandOverAcquire(event) before it reads it.
inline void PostPrivateMessage(QObject *window, int message, uint64_t wParam = 0, int64_t lParam = 0)
{
    auto *event = new PrivMsgEvent(message, wParam, lParam);
    HandOverRelease(event);
    QCoreApplication::postEvent(window, event);
}

} // namespace vexlo
