/*
 * Exercises CBlockingSocket and SocketAddress over real loopback TCP and UDP sockets: receiving,
 * writing, closing, error reporting, name resolution, time-outs and stopping. Most tests build a
 * Pair, which connects a CBlockingSocket to a LoopbackListener and keeps the accepted raw
 * descriptor. With it the test can send to, close or reset the connection from the far side using
 * plain system calls. Failures are checked through the Operation text and Error code of
 * CBlockingSocketException. The time-out tests shorten the connect bound with ScopedTiming, and
 * the stop tests require a jthread's stop token, or Abort, to end a wait long before its own
 * time-out.
 */
#include "net/blocking_socket.h"
#include "platform/timings.h"

#include "net/loopback.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <thread>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;
using namespace std::chrono_literals;

namespace {

// A connected pair: our socket and the accepted raw end.
struct Pair {
    LoopbackListener listener;
    CBlockingSocket socket;
    // -1 marks the peer end as already closed so the destructor skips it; tests that close the
    // peer themselves must reset it to -1.
    int peer = -1;
    // The listener member is constructed before the body runs, so Port() is valid here, and Accept
    // runs only after Connect has started the connection.
    Pair()
    {
        socket.Create();
        socket.Connect(SocketAddress("127.0.0.1", listener.Port()));
        peer = listener.Accept();
    }
    // The client is closed twice, so the already-closed path runs on every Pair teardown; the peer
    // is closed only while it is still held.
    ~Pair()
    {
        socket.Close();
        socket.CloseNoThrow();
        if (peer >= 0)
            ::close(peer);
    }
};

} // namespace

TEST(SocketAddress, DottedTextAndPortInNetworkOrder)
{
    const SocketAddress a("10.0.0.7", 8080);
    EXPECT_EQ(a.GetIP(), 0x0A000007u);
    EXPECT_EQ(a.GetPort(), 8080);
    EXPECT_EQ(a.ToText(), "10.0.0.7");
    EXPECT_EQ(SocketAddress().GetIP(), 0u);
}

// Every non-data case (never opened, nothing waiting, peer closed, closed socket) comes back as
// -1, and where checked the buffer is left untouched.
TEST(BlockingSocket, ReceiveReturnsMinusOneNeverZero)
{
    {
        SCOPED_TRACE("never opened");
        CBlockingSocket s;
        char buf[4];
        EXPECT_EQ(s.Receive(buf, sizeof buf, 0), -1);
        EXPECT_NO_THROW(s.Close());
        EXPECT_NO_THROW(s.CloseNoThrow());
    }
    Pair p;
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    {
        SCOPED_TRACE("time-out 0 with nothing waiting");
        // With time-out 0 and no data the call returns -1 at once instead of blocking.
        EXPECT_EQ(p.socket.Receive(buf, sizeof buf, 0), -1);
        EXPECT_EQ(std::string(buf, 8), "xxxxxxxx");
    }
    {
        SCOPED_TRACE("data, then at most the capacity");
        ASSERT_EQ(::send(p.peer, "abcdef", 6, 0), 6);
        // Six bytes are waiting but the capacity is 4, so Receive returns 4 and the next call
        // picks up the remaining 2.
        EXPECT_EQ(p.socket.Receive(buf, 4, 1000), 4);
        EXPECT_EQ(std::string(buf, 4), "abcd");
        EXPECT_EQ(p.socket.Receive(buf, sizeof buf, 1000), 2);
    }
    {
        SCOPED_TRACE("peer closed");
        ::close(p.peer);
        p.peer = -1;
        std::memset(buf, 'x', sizeof buf);
        // An orderly close by the peer, where a plain recv would return 0, is reported as -1 and
        // nothing is written to the buffer.
        EXPECT_EQ(p.socket.Receive(buf, sizeof buf, 1000), -1);
        EXPECT_EQ(std::string(buf, 8), "xxxxxxxx");
    }
    {
        SCOPED_TRACE("closed twice");
        EXPECT_NO_THROW(p.socket.Close());
        EXPECT_FALSE(p.socket.IsOpen());
        // Close clears the connected flag as well as the open state.
        EXPECT_EQ(p.socket.m_bConnected, 0);
        EXPECT_NO_THROW(p.socket.Close());
        EXPECT_NO_THROW(p.socket.CloseNoThrow());
        EXPECT_EQ(p.socket.Receive(buf, sizeof buf, 0), -1);
    }
}

// Writes 6 MiB, far more than the socket buffers hold, while a reader that sleeps 1 ms per 64 KiB
// chunk drains it, so Write has to keep sending partial chunks within its 10 s time-out until
// every byte is delivered.
TEST(BlockingSocket, WriteDeliversSeveralMegabytesToASlowReader)
{
    Pair p;
    std::vector<uint8_t> data(6 * 1024 * 1024);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 131 + (i >> 16));
    std::vector<uint8_t> got;
    std::thread reader([&] {
        std::vector<uint8_t> chunk(64 * 1024);
        for (;;) {
            const ssize_t n = ::recv(p.peer, chunk.data(), chunk.size(), 0);
            // The reader stops only when recv returns 0 or an error, which the Close below causes
            // after Write has returned.
            if (n <= 0)
                break;
            got.insert(got.end(), chunk.begin(), chunk.begin() + n);
            std::this_thread::sleep_for(1ms);
        }
    });
    EXPECT_EQ(p.socket.Write(data.data(), static_cast<int>(data.size()), 10000), static_cast<int>(data.size()));
    // Close has to come before join, because the reader only ends on end-of-stream.
    p.socket.Close();
    reader.join();
    EXPECT_TRUE(got == data);
}

// SO_LINGER on with a zero time makes close send a reset instead of a FIN. The following write
// fails, and Write must report it as a Send exception; the test only passes if the failed send
// does not raise a process-ending SIGPIPE.
TEST(BlockingSocket, WriteToAResetPeerThrowsSendWithoutSignal)
{
    Pair p;
    const linger hard{1, 0};
    ::setsockopt(p.peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(p.peer); // RST
    p.peer = -1;
    // 8 MiB is more than the socket buffers absorb, so Write is still sending when the reset
    // arrives.
    std::vector<uint8_t> data(8 * 1024 * 1024, 0x55);
    try {
        p.socket.Write(data.data(), static_cast<int>(data.size()), 5000);
        FAIL() << "no exception";
    } catch (const CBlockingSocketException &e) {
        EXPECT_EQ(e.Operation(), "Send");
    }
}

// Each failure must surface as CBlockingSocketException, with Operation naming the call that
// failed.
TEST(BlockingSocket, FailuresThrowTheOperationName)
{
    CBlockingSocket s;
    // Returns the thrown Operation text, or "no exception" so that a missing throw shows up in the
    // mismatch message.
    auto op = [](auto &&fn) {
        try {
            fn();
        } catch (const CBlockingSocketException &e) {
            return e.Operation();
        }
        return std::string("no exception");
    };
    EXPECT_EQ(op([&] { s.Connect(SocketAddress("127.0.0.1", 1)); }), "Connect"); // not created
    // s was never created, so Send, Sendto and SetSockOpt fail as well.
    EXPECT_EQ(op([&] { s.Send("x", 1, 0); }), "Send");
    EXPECT_EQ(op([&] { s.Sendto("x", 1); }), "Sendto");
    EXPECT_EQ(op([&] { s.SetSockOpt(); }), "SetSockOpt");
    {
        // A closed port: the connection is refused.
        LoopbackListener gone;
        // The port is read and then its listener is closed, leaving a loopback port with nothing
        // listening, so the connect is refused.
        const uint16_t port = gone.Port();
        gone.Close();
        s.Create();
        EXPECT_EQ(op([&] { s.Connect(SocketAddress("127.0.0.1", port)); }), "Connect");
        // A refused connect leaves m_bConnected at 0.
        EXPECT_EQ(s.m_bConnected, 0);
        s.Close();
    }
    {
        LoopbackListener taken;
        CBlockingSocket a;
        a.Create();
        // The port is still held by the live listener, so the bind fails and is reported as Bind.
        EXPECT_EQ(op([&] { a.Bind(SocketAddress("127.0.0.1", taken.Port())); }), "Bind");
        a.Close();
    }
}

// Names that are not dotted text go to the installed HostResolver, and a false return becomes an
// exception; the previous resolver is restored at the end so later tests are unaffected.
TEST(BlockingSocket, HostNamesGoThroughTheResolver)
{
    // A dotted text resolves without any look-up leaving the machine.
    EXPECT_EQ(CBlockingSocket::GetHostByName("10.0.0.7", 80).GetIP(), 0x0A000007u);

    const HostResolver old = SetHostResolver([](const std::string &name, uint32_t &ip) {
        if (name != "simdevice")
            return false;
        ip = 0x7F000001u;
        return true;
    });
    const SocketAddress a = CBlockingSocket::GetHostByName("simdevice", 8080);
    EXPECT_EQ(a.ToText(), "127.0.0.1");
    EXPECT_EQ(a.GetPort(), 8080);
    try {
        // The resolver returns false for this name, so GetHostByName throws.
        CBlockingSocket::GetHostByName("nowhere", 80);
        ADD_FAILURE() << "no exception";
    } catch (const CBlockingSocketException &e) {
        EXPECT_EQ(e.Operation(), "GetHostByName");
    }
    SetHostResolver(old);
}

TEST(BlockingSocket, LocalAddressIsDottedAndCanBeOverridden)
{
    // Whatever the machine's address is, it must round-trip through SocketAddress as dotted text.
    // The environment variable then overrides it and is removed again so later tests see the real
    // address.
    const std::string local = GetLocalIPAddress();
    EXPECT_EQ(SocketAddress(local.c_str(), 0).ToText(), local);
    ::setenv("VEXLO_LOCAL_ADDRESS", "192.0.2.9", 1);
    EXPECT_EQ(GetLocalIPAddress(), "192.0.2.9");
    ::unsetenv("VEXLO_LOCAL_ADDRESS");
}

// The receiver binds port 0 on loopback and getsockname reports the port the system picked, which
// becomes the socket's m_saTarget for Sendto.
TEST(BlockingSocket, DatagramToTarget)
{
    const int rx = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ASSERT_EQ(::bind(rx, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
    ::getsockname(rx, reinterpret_cast<sockaddr *>(&sa), &len);

    CBlockingSocket s;
    s.Create(SocketType::Datagram);
    // On a created socket SetSockOpt returns 0, whereas on an uncreated one it throws, as checked
    // above.
    EXPECT_EQ(s.SetSockOpt(), 0);
    s.m_saTarget = SocketAddress("127.0.0.1", ntohs(sa.sin_port));
    EXPECT_EQ(s.Sendto("hello", 5), 5);
    char buf[16];
    EXPECT_EQ(::recv(rx, buf, sizeof buf, 0), 5);
    s.Close();
    ::close(rx);
}

// --- Time-outs and stops --------------------------------------------------

namespace {

// A listener whose accept queue is full: a further connect gets no answer, so
// it blocks until its time-out or its stop.
struct FullBacklog {
    LoopbackListener listener{0};
    int filler = -1;
    FullBacklog()
    {
        // StartConnect begins a connection that is never accepted; the poll waits up to 60 s for
        // its handshake to finish.
        filler = StartConnect(listener.Port());
        // Full once the filler's handshake has completed: its socket turns writable.
        pollfd pfd {filler, POLLOUT, 0};
        EXPECT_EQ(::poll(&pfd, 1, 60000), 1) << "the filler never connected";
    }
    ~FullBacklog() { ::close(filler); }
};

// Returns "connected" or the failing operation's name and stores the exception's error code in
// *error; on success *error is left as it was.
std::string ConnectOutcome(CBlockingSocket &s, uint16_t port, int *error)
{
    try {
        s.Connect(SocketAddress("127.0.0.1", port));
        return "connected";
    } catch (const CBlockingSocketException &e) {
        *error = e.Error();
        return e.Operation();
    }
}

} // namespace

// With the connect bound cut to 150 ms, a connect into the full backlog fails as Connect with
// ETIMEDOUT.
TEST(BlockingSocket, ConnectIsBoundedByItsTimeout)
{
    const ScopedTiming bound(Timing::SocketConnectTimeout, 150);
    FullBacklog full;
    CBlockingSocket s;
    s.Create();
    int error = 0;
    EXPECT_EQ(ConnectOutcome(s, full.listener.Port(), &error), "Connect");
    EXPECT_EQ(error, ETIMEDOUT);
    s.Close();
}

// A stop requested 100 ms into the pending connect must end it with ECANCELED.
TEST(BlockingSocket, StopWakesConnectAtOnce)
{
    // The system's own 15 s bound: only the stop can end the wait early.
    FullBacklog full;
    std::string outcome;
    int error = 0;
    // The socket lives on the worker thread; request_stop on the jthread reaches it through the
    // token passed to SetStopToken.
    std::jthread t([&](std::stop_token stop) {
        CBlockingSocket s;
        s.Create();
        s.SetStopToken(stop);
        outcome = ConnectOutcome(s, full.listener.Port(), &error);
        s.Close();
    });
    std::this_thread::sleep_for(100ms);
    t.request_stop();
    t.join();
    EXPECT_EQ(outcome, "Connect");
    EXPECT_EQ(error, ECANCELED);
}

TEST(BlockingSocket, StopOrAbortWakesReceiveAtOnce)
{
    // Each pass uses a fresh Pair, ending the pending receive either with Abort from the main
    // thread or with the jthread's stop token.
    for (const bool viaAbort : {false, true}) {
        SCOPED_TRACE(viaAbort ? "Abort" : "stop token");
        Pair p;
        int result = 0;
        std::chrono::steady_clock::duration took{};
        std::jthread t([&](std::stop_token stop) {
            if (!viaAbort)
                p.socket.SetStopToken(stop);
            const auto start = std::chrono::steady_clock::now();
            char buf[16];
            result = p.socket.Receive(buf, sizeof buf, 60000);
            took = std::chrono::steady_clock::now() - start;
        });
        std::this_thread::sleep_for(100ms);
        // Abort is called from the main thread while the worker is blocked inside Receive.
        if (viaAbort)
            p.socket.Abort();
        else
            t.request_stop();
        t.join();
        EXPECT_EQ(result, -1);
        // Not the 60 s time-out: the stop ended the wait.
        EXPECT_LT(took, 30s);
    }
}

// A stop requested before the call makes Receive return -1 even with data waiting, and makes Write
// throw.
TEST(BlockingSocket, AStopBeforeTheCallEndsEveryWaitAtOnce)
{
    Pair p;
    std::stop_source source;
    source.request_stop();
    p.socket.SetStopToken(source.get_token());
    ASSERT_EQ(::send(p.peer, "data", 4, 0), 4);
    char buf[8];
    EXPECT_EQ(p.socket.Receive(buf, sizeof buf, 60000), -1); // the stop wins over waiting data
    EXPECT_THROW(p.socket.Write("x", 1, 60000), CBlockingSocketException);
}
