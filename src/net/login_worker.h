// The connect pop-up's login: one login and one device-info read, for the
// login window's firmware-upgrade gate. The pop-up runs it on its dialog
// worker (ui/dialog_worker.h) and ends with its result: 1 logged in and device
// info read, -1 failed; a failure also shows "Login error !!".
#pragma once

#include <stop_token>
#include <string>

namespace vexlo {

// What the login runs with.
struct LoginTarget {
    std::string host; // "Server Name" from now on
    std::string user;
    std::string password; // wiped right after the login request is sent
    std::string port; // decimal, m_wWebPort from now on
};

// Worker thread: login (15 s time-outs), then the device info (RES, QUA),
// storing what the login window's upgrade gate reads. 1 or -1; a failure shows
// "Login error !!"; empty credentials show "Username or password is not
// correct" and end with -1 without that message. `w_LoginResult` is not
// changed. A stop ends it quietly with -1.
int LoginThreadProc(std::stop_token stop, LoginTarget target);

} // namespace vexlo
