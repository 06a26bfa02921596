// Blocking TCP/UDP sockets for every network exchange of the client: the command
// channel, the live stream, uploads and downloads, and the discovery broadcast.
//
// Contract: every failing operation throws CBlockingSocketException naming the
// operation ("Create", "Bind", "Connect", "Send timeout", "Send", "Sendto",
// "SetSockOpt", "Close", "GetHostByName"), except Receive, which returns -1 for a
// time-out, an error, a closed peer or a closed socket (never 0), and
// CloseNoThrow. Every user closes its socket on every path: with CloseNoThrow
// (after Close where a failed close matters), or through the destructor.
//
// Stop: the owning thread hands its stop token to SetStopToken (or another
// thread calls Abort). From then on every wait of the socket (connect, send,
// receive) ends at once: Receive returns -1, the other operations throw. Each
// wait polls the socket together with a wake descriptor, so a stop never waits
// for a time-out to run out.
//
// One thread uses an instance at a time; Abort and the stop callback may come
// from any thread.
#pragma once

#include "platform/handle.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>

namespace vexlo {

// An IPv4 socket address: family, port and address in network byte order.
class SocketAddress {
public:
    SocketAddress() = default;
    // From dotted-decimal text (inet_addr rules: an invalid text gives
    // 255.255.255.255) and a port in host order.
    SocketAddress(const char *dotted, uint16_t port);
    SocketAddress(uint32_t ipHostOrder, uint16_t port);

    // The address in host byte order: the first octet is the top byte.
    uint32_t GetIP() const;
    uint16_t GetPort() const;
    // "%d.%d.%d.%d", first octet first.
    std::string ToText() const;

    uint32_t NetworkAddress() const { return m_dwAddress; }
    uint16_t NetworkPort() const { return m_wPort; }

private:
    uint16_t m_wPort = 0;     // network order
    uint32_t m_dwAddress = 0; // network order
};

class CBlockingSocketException : public std::runtime_error {
public:
    explicit CBlockingSocketException(const std::string &operation, int error = 0)
        : std::runtime_error(operation), m_strOperation(operation), m_iError(error)
    {
    }
    const std::string &Operation() const { return m_strOperation; }
    int Error() const { return m_iError; } // errno of the failed call, 0 for a time-out

private:
    std::string m_strOperation;
    int m_iError;
};

enum class SocketType { Stream, Datagram };

class CBlockingSocket {
public:
    CBlockingSocket();
    // Closes a socket that is still open, as CloseNoThrow does.
    ~CBlockingSocket();
    CBlockingSocket(const CBlockingSocket &) = delete;
    CBlockingSocket &operator=(const CBlockingSocket &) = delete;

    void Create(SocketType type = SocketType::Stream);
    void Bind(const SocketAddress &local);
    // Bounded by Timing::SocketConnectTimeout and woken by a stop.
    void Connect(const SocketAddress &remote);

    // Sends the whole buffer; the time-out applies to each wait for writability.
    int Write(const void *buffer, int length, uint32_t timeoutMs);
    int SendAll(const void *buffer, int length, uint32_t timeoutMs);
    // One wait for writability and one send; may send fewer bytes than `length`.
    int Send(const void *buffer, int length, uint32_t timeoutMs);
    // 1..capacity bytes, or -1 (closed socket, time-out, error, peer closed,
    // stop). The buffer is untouched on -1. `timedOut`, when given, tells a
    // time-out from the other -1 cases.
    int Receive(void *buffer, int capacity, uint32_t timeoutMs, bool *timedOut = nullptr);
    // One datagram to m_saTarget, without a wait.
    int Sendto(const void *buffer, int length);
    // One datagram of a datagram socket: its length (0 for an empty datagram; a
    // longer one is cut to `capacity`), or -1 (closed socket, time-out, error,
    // stop). `timedOut`, when given, tells a time-out from the other -1 cases.
    int ReceiveDatagram(void *buffer, int capacity, uint32_t timeoutMs, bool *timedOut = nullptr);
    // SO_BROADCAST = 1.
    int SetSockOpt();
    // SO_RCVBUF = `bytes`; throws "SetSockOpt".
    void SetReceiveBufferSize(int bytes);

    void Close();
    void CloseNoThrow();

    // Every later wait also ends when `stop` is requested.
    void SetStopToken(std::stop_token stop);
    // Wakes every current and later wait of this socket. Any thread.
    void Abort();

    bool IsOpen() const { return static_cast<bool>(m_hSocket); }

    // First IPv4 address of `name`, with `port`. Throws "GetHostByName".
    static SocketAddress GetHostByName(const std::string &name, uint16_t port);

    SocketAddress m_saTarget; // destination of Sendto; set by the owner
    int m_bConnected = 0;

private:
    enum class WaitFor { Read, Write };
    enum class Ready { Yes, Timeout, Stopped, Error };
    Ready Wait(WaitFor what, uint32_t timeoutMs);

    struct WakeOnStop {
        CBlockingSocket *socket;
        void operator()() const noexcept { socket->Abort(); }
    };

    UniqueFd m_hSocket; // empty: no socket open
    UniqueFd m_hWake;   // eventfd; readable once a stop or Abort came
    std::optional<std::stop_callback<WakeOnStop>> m_stopCallback;
};

// The name look-up behind GetHostByName: fills the address in host order and
// returns true, or returns false. Tests install one so that no name look-up
// leaves the machine; an empty function restores the system resolver.
using HostResolver = std::function<bool(const std::string &name, uint32_t &ipHostOrder)>;
HostResolver SetHostResolver(HostResolver resolver);
// The system resolver (getaddrinfo, IPv4 only): the look-up when none is installed.
bool SystemResolve(const std::string &name, uint32_t &ipHostOrder);

// This machine's IPv4 address as dotted text: the first interface that is up,
// not loopback and has an IPv4 address; "127.0.0.1" when there is none. The
// environment variable VEXLO_LOCAL_ADDRESS overrides it.
std::string GetLocalIPAddress();

} // namespace vexlo
