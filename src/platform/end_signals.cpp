#include "platform/end_signals.h"

#include "platform/timings.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace vexlo {
namespace {

constexpr int kEndSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// What the handler reads: lock-free atomics only (async-signal-safe).
std::atomic<int> g_endSignal{0};
std::atomic<int> g_notifyFd{-1};
std::atomic<int> g_watchFd{-1};
std::atomic<bool> g_standing{false};

void OnEndSignal(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    if (!g_endSignal.compare_exchange_strong(none, signal)) {
        // The close runs. TERM and HUP come again as part of the same end (a
        // logout's TERM then HUP, the HUPs of a closing terminal), so they
        // leave it to run; INT again is Ctrl+C typed again: at once.
        if (signal == SIGINT)
            ::_exit(128 + signal);
        errno = savedErrno;
        return;
    }
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] ssize_t n = ::write(g_notifyFd.load(), &byte, 1);
    n = ::write(g_watchFd.load(), &byte, 1);
    errno = savedErrno;
}

void MakePipe(UniqueFd &read, UniqueFd &write)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    read.Reset(fds[0]);
    write.Reset(fds[1]);
}

// poll without the interruptions of signals; the ready count, 0 on time-out.
int PollFor(pollfd *fds, nfds_t count, int timeoutMs)
{
    for (;;) {
        const int r = ::poll(fds, count, timeoutMs);
        if (r >= 0 || errno != EINTR)
            return r;
    }
}

} // namespace

EndSignals::EndSignals()
{
    if (g_standing.exchange(true))
        throw std::system_error(EBUSY, std::generic_category(), "end signals already watched");
    try {
        MakePipe(m_notifyRead, m_notifyWrite);
        MakePipe(m_watchRead, m_watchWrite);
        m_wake.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!m_wake)
            throw std::system_error(errno, std::generic_category(), "eventfd");
        m_watchdog = NamedThread("EndWatchdog", [this](std::stop_token stop) { Watch(std::move(stop)); });
    } catch (...) {
        g_standing = false;
        throw;
    }
    // The descriptors first: a signal right after its handler is in place
    // finds them.
    g_endSignal = 0;
    g_notifyFd = m_notifyWrite.Get();
    g_watchFd = m_watchWrite.Get();
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kEndSignals[i], &action, &m_old[i]);
}

EndSignals::~EndSignals()
{
    // The earlier handlers come back before the descriptors close.
    for (int i = 0; i < 3; ++i)
        ::sigaction(kEndSignals[i], &m_old[i], nullptr);
    m_watchdog.RequestStop();
    m_watchdog.Join();
    g_notifyFd = -1;
    g_watchFd = -1;
    g_standing = false;
}

int EndSignals::Take()
{
    char bytes[8];
    int signal = 0;
    ssize_t n;
    while ((n = ::read(m_notifyRead.Get(), bytes, sizeof bytes)) > 0)
        signal = bytes[n - 1];
    return signal;
}

void EndSignals::Watch(std::stop_token stop)
{
    const std::stop_callback wakeOnStop(stop, [this] {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake.Get(), &one, sizeof one);
    });
    pollfd waits[2] = {{m_wake.Get(), POLLIN, 0}, {m_watchRead.Get(), POLLIN, 0}};
    // Until the first signal or the owner's stop.
    while (!stop.stop_requested() && !(waits[1].revents & POLLIN))
        if (PollFor(waits, 2, -1) < 0)
            return;
    const int signal = g_endSignal.load();
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(Ms(Timing::EndSignalCloseBound));
    // Then until the close has ended (the owner's stop) or the bound.
    while (!stop.stop_requested()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            const std::string line = "vexlo: the close after signal " + std::to_string(signal) +
                                     " did not end within " + std::to_string(Ms(Timing::EndSignalCloseBound)) +
                                     " ms; ending now\n";
            [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
            ::_exit(128 + signal);
        }
        if (PollFor(waits, 1, static_cast<int>(left)) < 0)
            return;
    }
}

int EndSignalReceived()
{
    return g_endSignal.load();
}

} // namespace vexlo
