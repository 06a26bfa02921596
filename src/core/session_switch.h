// The main window's connect command (control 1002) as the session's threads
// see it: connect starts the re-login, which logs in and has the session
// threads rebuilt and started; disconnect stops the re-login, asks the receive
// thread to close its connection and the terminate thread to end the session
// threads, and clears the session.
//
// Both run on the UI thread and wait there for the threads (disconnect up to
// the receive thread's and the terminate thread's waits); the threads they
// wait for never wait for the UI thread. The window's own part of the command
// (the setup sheet) stays with the window.
#pragma once

#include <string_view>

namespace vexlo {

class IMainWindow;

inline constexpr std::string_view kConnectStatusText = "CONNECT!!";
inline constexpr std::string_view kDisconnectStatusText = "DISCONNECT!!";

// The connect button's function-panel bit; state 0 is its connected face,
// state 1 its disconnected face.
inline constexpr unsigned kConnectButtonMask = 1;

// Connect: a re-login still running is stopped and joined, then a new one is
// started; the window then shows "CONNECT!!" and the connected face. False,
// with nothing shown, when no re-login could be started (no application
// object, or no thread).
bool ConnectSession(IMainWindow &window);

// Disconnect, in order: the disconnected face, "DISCONNECT!!", the re-login
// stopped and joined; while the stream is received, the receive thread's
// leave request (waited for up to DisconnectReceiveLeftWait) and the
// terminate request (up to TerminateReplyWait); then the session flag and the
// header and alarm texts are cleared. A wait that ends without its answer is
// written to the debug trace and the disconnect goes on. True when every
// answer came within its wait.
bool DisconnectSession(IMainWindow &window);

} // namespace vexlo
