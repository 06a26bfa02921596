/*
 * Makes a non-blocking IPv4 descriptor behave as a blocking one: connect, send and receive each
 * call Wait first. Wait polls the socket together with an eventfd that Abort writes to, so a stop
 * callback or another thread can end any wait at once. Create must come before Bind, Connect and
 * the transfers, which throw or return -1 while no socket is open. SocketAddress holds port and
 * address in network order and converts only in its constructors and getters. Name look-ups go
 * through one process-wide resolver slot behind a mutex and fall back to getaddrinfo when the slot
 * is empty.
 */
#include "net/blocking_socket.h"

#include "platform/handle.h"
#include "platform/timings.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vexlo {
namespace {

using Clock = std::chrono::steady_clock;

// The fields are already in network order, so they are copied without conversion.
sockaddr_in ToSockAddr(const SocketAddress &a)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = a.NetworkPort();
    sa.sin_addr.s_addr = a.NetworkAddress();
    return sa;
}

// Function-local statics are built on first use, and that first build is thread-safe.
std::mutex &ResolverMutex()
{
    static std::mutex m;
    return m;
}

HostResolver &InstalledResolver()
{
    static HostResolver resolver;
    return resolver;
}

} // namespace

// On false `ipHostOrder` is left as it was; on true it holds the first AF_INET result.
bool SystemResolve(const std::string &name, uint32_t &ipHostOrder)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *result = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0 || !result)
        return false;
    bool found = false;
    for (addrinfo *ai = result; ai; ai = ai->ai_next) {
        // The length check comes before the memcpy, so a short address is skipped and never
        // over-read.
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in sa;
            std::memcpy(&sa, ai->ai_addr, sizeof sa);
            ipHostOrder = ntohl(sa.sin_addr.s_addr);
            found = true;
            break;
        }
    }
    freeaddrinfo(result);
    return found;
}

// A null text is passed to inet_addr as an empty one.
SocketAddress::SocketAddress(const char *dotted, uint16_t port)
    : m_wPort(htons(port)), m_dwAddress(inet_addr(dotted ? dotted : ""))
{
}

SocketAddress::SocketAddress(uint32_t ipHostOrder, uint16_t port) : m_wPort(htons(port)), m_dwAddress(htonl(ipHostOrder))
{
}

uint32_t SocketAddress::GetIP() const
{
    return ntohl(m_dwAddress);
}

uint16_t SocketAddress::GetPort() const
{
    return ntohs(m_wPort);
}

std::string SocketAddress::ToText() const
{
    const uint32_t ip = GetIP();
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (ip >> 24) & 0xFFu, (ip >> 16) & 0xFFu, (ip >> 8) & 0xFFu,
                  ip & 0xFFu);
    return text;
}

// EFD_NONBLOCK keeps Abort's write from blocking. If eventfd fails, m_hWake stays empty and Create
// throws EMFILE.
CBlockingSocket::CBlockingSocket() : m_hWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CBlockingSocket::~CBlockingSocket()
{
    CloseNoThrow();
    // The stop callback may be running on the stopping thread right now: its
    // destruction waits for it, and only then may the wake descriptor go.
    m_stopCallback.reset();
    m_hWake.Reset();
}

// Resetting first unregisters any earlier callback. A token that can never stop gets no callback.
// For a token already stopped, the stop_callback constructor runs Abort at once.
void CBlockingSocket::SetStopToken(std::stop_token stop)
{
    m_stopCallback.reset();
    if (stop.stop_possible())
        m_stopCallback.emplace(std::move(stop), WakeOnStop{this});
}

// Each write adds 1 to the eventfd counter and nothing here reads it back, so after one Abort
// every later wait of this instance returns Stopped.
void CBlockingSocket::Abort()
{
    if (m_hWake) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_hWake.Get(), &one, sizeof one);
    }
}

CBlockingSocket::Ready CBlockingSocket::Wait(WaitFor what, uint32_t timeoutMs)
{
    // UINT32_MAX means no time-out. The deadline is fixed once, so a poll retried after EINTR
    // waits only for the time left.
    const bool infinite = timeoutMs == UINT32_MAX;
    const auto deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs);
    pollfd fds[2] = {{m_hWake.Get(), POLLIN, 0}, {m_hSocket.Get(), static_cast<short>(what == WaitFor::Read ? POLLIN : POLLOUT), 0}};
    for (;;) {
        int waitMs = -1;
        if (!infinite) {
            // Rounding up waits a full millisecond when 0.3 ms are left. A deadline already passed
            // gives 0, so poll only checks and returns.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            waitMs = left > 0 ? static_cast<int>(std::min<long long>(left, INT32_MAX)) : 0;
        }
        fds[0].revents = fds[1].revents = 0;
        const int r = ::poll(fds, 2, waitMs);
        if (r < 0) {
            if (errno == EINTR)
                continue; // retried with the time that is left
            return Ready::Error;
        }
        // The stop wins over data that is already waiting.
        if (fds[0].revents != 0)
            return Ready::Stopped;
        if (r == 0)
            return Ready::Timeout;
        // Readable, writable, or an error/hang-up: the call that follows reports it.
        return Ready::Yes;
    }
}

// Any earlier socket is closed first. SOCK_NONBLOCK means send, recv and connect never block
// outside Wait.
void CBlockingSocket::Create(SocketType type)
{
    CloseNoThrow();
    if (!m_hWake)
        throw CBlockingSocketException("Create", EMFILE);
    const int kind = type == SocketType::Stream ? SOCK_STREAM : SOCK_DGRAM;
    const int fd = ::socket(AF_INET, kind | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw CBlockingSocketException("Create", errno);
    m_hSocket.Reset(fd);
}

void CBlockingSocket::Bind(const SocketAddress &local)
{
    const sockaddr_in sa = ToSockAddr(local);
    if (!m_hSocket || ::bind(m_hSocket.Get(), reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0)
        throw CBlockingSocketException("Bind", !m_hSocket ? EBADF : errno);
}

void CBlockingSocket::Connect(const SocketAddress &remote)
{
    if (!m_hSocket)
        throw CBlockingSocketException("Connect", EBADF);
    const sockaddr_in sa = ToSockAddr(remote);
    // A non-blocking connect reports EINPROGRESS, and one broken by EINTR keeps going in the
    // background; in both cases writability marks the end and SO_ERROR gives the result.
    if (::connect(m_hSocket.Get(), reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0) {
        if (errno != EINPROGRESS && errno != EINTR)
            throw CBlockingSocketException("Connect", errno);
        switch (Wait(WaitFor::Write, Ms(Timing::SocketConnectTimeout))) {
        case Ready::Yes:
            break;
        case Ready::Timeout:
            throw CBlockingSocketException("Connect", ETIMEDOUT);
        case Ready::Stopped:
            throw CBlockingSocketException("Connect", ECANCELED);
        case Ready::Error:
            // Here errno is the one left by poll inside Wait.
            throw CBlockingSocketException("Connect", errno);
        }
        int error = 0;
        socklen_t len = sizeof error;
        if (::getsockopt(m_hSocket.Get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0)
            error = errno;
        if (error != 0)
            throw CBlockingSocketException("Connect", error);
    }
    // Set only after the connection succeeded.
    m_bConnected = 1;
}

// A non-positive length returns 0 without touching the socket. Otherwise the result is positive or
// an exception, which is what keeps SendAll's loop from spinning.
int CBlockingSocket::Send(const void *buffer, int length, uint32_t timeoutMs)
{
    if (length <= 0)
        return 0;
    if (!m_hSocket)
        throw CBlockingSocketException("Send", EBADF);
    for (;;) {
        switch (Wait(WaitFor::Write, timeoutMs)) {
        case Ready::Yes:
            break;
        case Ready::Timeout:
            throw CBlockingSocketException("Send timeout");
        case Ready::Stopped:
            throw CBlockingSocketException("Send", ECANCELED);
        case Ready::Error:
            throw CBlockingSocketException("Send", errno);
        }
        const ssize_t n = ::send(m_hSocket.Get(), buffer, static_cast<size_t>(length), MSG_NOSIGNAL);
        if (n > 0)
            return static_cast<int>(n);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue; // writable was reported but the buffer filled again: wait once more
        // A send that returns 0 is reported as EPIPE.
        throw CBlockingSocketException("Send", n < 0 ? errno : EPIPE);
    }
}

int CBlockingSocket::Write(const void *buffer, int length, uint32_t timeoutMs)
{
    return SendAll(buffer, length, timeoutMs);
}

// `timeoutMs` bounds each wait, not the whole transfer, so a slow peer can take several time-outs
// in total. A length of 0 or less returns 0.
int CBlockingSocket::SendAll(const void *buffer, int length, uint32_t timeoutMs)
{
    const auto *p = static_cast<const uint8_t *>(buffer);
    int sent = 0;
    while (sent < length)
        sent += Send(p + sent, length - sent, timeoutMs);
    return sent;
}

int CBlockingSocket::Receive(void *buffer, int capacity, uint32_t timeoutMs, bool *timedOut)
{
    if (timedOut)
        *timedOut = false;
    if (!m_hSocket || capacity <= 0)
        return -1;
    for (;;) {
        const Ready ready = Wait(WaitFor::Read, timeoutMs);
        if (ready != Ready::Yes) {
            if (timedOut)
                *timedOut = ready == Ready::Timeout;
            return -1;
        }
        // recv returning 0 means the peer closed; it falls through to -1 below.
        const ssize_t n = ::recv(m_hSocket.Get(), buffer, static_cast<size_t>(capacity), 0);
        if (n > 0)
            return static_cast<int>(n);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return -1; // error, or 0: the peer closed
    }
}

int CBlockingSocket::ReceiveDatagram(void *buffer, int capacity, uint32_t timeoutMs, bool *timedOut)
{
    if (timedOut)
        *timedOut = false;
    if (!m_hSocket || capacity <= 0)
        return -1;
    for (;;) {
        const Ready ready = Wait(WaitFor::Read, timeoutMs);
        if (ready != Ready::Yes) {
            if (timedOut)
                *timedOut = ready == Ready::Timeout;
            return -1;
        }
        const ssize_t n = ::recv(m_hSocket.Get(), buffer, static_cast<size_t>(capacity), 0);
        // Unlike Receive, 0 is a valid result here: an empty datagram.
        if (n >= 0)
            return static_cast<int>(n);
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
            continue;
        return -1;
    }
}

// Sendto does not call Wait. A negative length is sent as 0 bytes, and a socket that is not open
// throws EBADF.
int CBlockingSocket::Sendto(const void *buffer, int length)
{
    const sockaddr_in sa = ToSockAddr(m_saTarget);
    const ssize_t n = !m_hSocket ? -1
                                    : ::sendto(m_hSocket.Get(), buffer, static_cast<size_t>(std::max(length, 0)),
                                               MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&sa), sizeof sa);
    if (n < 0)
        throw CBlockingSocketException("Sendto", !m_hSocket ? EBADF : errno);
    return static_cast<int>(n);
}

int CBlockingSocket::SetSockOpt()
{
    const int on = 1;
    if (!m_hSocket || ::setsockopt(m_hSocket.Get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        throw CBlockingSocketException("SetSockOpt", !m_hSocket ? EBADF : errno);
    // Returns 0 on success; every failure throws.
    return 0;
}

void CBlockingSocket::SetReceiveBufferSize(int bytes)
{
    if (!m_hSocket || ::setsockopt(m_hSocket.Get(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) != 0)
        throw CBlockingSocketException("SetSockOpt", !m_hSocket ? EBADF : errno);
}

void CBlockingSocket::Close()
{
    if (!m_hSocket)
        return;
    // Linux frees the descriptor even when close reports an error, so the handle
    // is given up either way: a second close could hit a descriptor that another
    // thread has just opened.
    if (!CloseNow(m_hSocket) && errno != EINTR)
        throw CBlockingSocketException("Close", errno);
    // EINTR from close is not treated as a failure.
    m_bConnected = 0;
}

void CBlockingSocket::CloseNoThrow()
{
    m_hSocket.Reset();
}

// The resolver is copied under the lock and called after the lock is released, so a slow look-up
// never holds the mutex and SetHostResolver can run meanwhile.
SocketAddress CBlockingSocket::GetHostByName(const std::string &name, uint16_t port)
{
    HostResolver resolver;
    {
        std::lock_guard lock(ResolverMutex());
        resolver = InstalledResolver();
    }
    uint32_t ip = 0;
    const bool ok = resolver ? resolver(name, ip) : SystemResolve(name, ip);
    if (!ok)
        throw CBlockingSocketException("GetHostByName");
    return SocketAddress(ip, port);
}

// The previous resolver is returned so the caller can put it back later.
HostResolver SetHostResolver(HostResolver resolver)
{
    std::lock_guard lock(ResolverMutex());
    HostResolver previous = std::move(InstalledResolver());
    InstalledResolver() = std::move(resolver);
    return previous;
}

std::string GetLocalIPAddress()
{
    // A non-empty variable is returned as it stands, without checking it as an address.
    if (const char *env = std::getenv("VEXLO_LOCAL_ADDRESS"); env && *env)
        return env;
    std::string found = "127.0.0.1";
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return found;
    // The first interface in getifaddrs order that is up, not loopback and IPv4 wins; the fallback
    // text is kept if none matches.
    for (ifaddrs *i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        sockaddr_in sa;
        std::memcpy(&sa, i->ifa_addr, sizeof sa);
        found = SocketAddress(ntohl(sa.sin_addr.s_addr), 0).ToText();
        break;
    }
    ::freeifaddrs(list);
    return found;
}

} // namespace vexlo
