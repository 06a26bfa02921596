// The program's end on TERM, INT or HUP (a closed terminal, the end of the
// run command, a system shut-down). The first of them is handed to the UI
// thread: the descriptor NotifyFd turns readable, and the UI closes the
// program as its close key does. While that close runs, a further TERM or HUP
// changes nothing: one end often sends several (a desktop logout or shut-down
// sends TERM and right after it HUP; a closing terminal's HUP comes from the
// kernel and again from the shell). A further INT is a person's Ctrl+C typed
// again and ends the process at once, and so does a close that has not ended
// within Timing::EndSignalCloseBound of the first signal: with status 128 +
// the signal (the shell's status for it), from the signal handler or from the
// watchdog thread; no thread is stopped for it.
//
// One at a time in a process: made, it installs the handlers; gone, it puts
// the earlier ones back. Made and destroyed on one thread; the handler runs
// on whichever thread the signal reaches and only writes to pipes.
#pragma once

#include "platform/handle.h"
#include "platform/thread.h"

#include <csignal>
#include <stop_token>

namespace vexlo {

class EndSignals {
public:
    // Throws std::system_error when its pipes or its watchdog thread cannot
    // be made, or while another one stands (the handlers stay as they were).
    EndSignals();
    ~EndSignals();
    EndSignals(const EndSignals &) = delete;
    EndSignals &operator=(const EndSignals &) = delete;

    // Readable once a signal came (for a QSocketNotifier on the UI thread).
    int NotifyFd() const { return m_notifyRead.Get(); }
    // Empties NotifyFd; the signal that came, or 0.
    int Take();

private:
    void Watch(std::stop_token stop);

    UniqueFd m_notifyRead, m_notifyWrite; // the handler to the UI thread
    UniqueFd m_watchRead, m_watchWrite;   // the handler to the watchdog
    UniqueFd m_wake;                      // an eventfd: the owner's stop
    struct sigaction m_old[3] {};
    NamedThread m_watchdog; // declared last: it goes before the descriptors it waits on
};

// The first TERM, INT or HUP caught since the last EndSignals was made, or 0.
// Any thread.
int EndSignalReceived();

} // namespace vexlo
