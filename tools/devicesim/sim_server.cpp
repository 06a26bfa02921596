/*
 * Runs the simulated device over loopback TCP. One accept thread serves HTTP on the web port, an
 * optional second one serves one-line text commands on the control port, and each connection runs
 * on its own thread, which Reap later joins. A request is parsed and shaped by any fault set for
 * its path, then either handed to a stream handler or answered by the Device and sent with the
 * fault's splitting, delays and length changes. A wake eventfd, which Stop writes and nothing
 * reads, ends every wait; a second eventfd makes the web accept thread switch to a listener on a
 * new port.
 */
#include "sim_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>

namespace devicesim {
namespace {

// The largest request the simulator reads (header and body).
constexpr size_t kRequestLimit = 1 << 20;
// The longest control line (a section in hex fits easily).
constexpr size_t kControlLineLimit = 64 * 1024;

int OpenListener(uint16_t port, uint16_t &boundPort, std::string *error)
{
    // SO_REUSEADDR lets a restarted simulator bind the same port again while old connections are
    // still winding down.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        if (error)
            *error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // never any other interface
    socklen_t len = sizeof sa;
    // With port 0 the kernel chooses; getsockname then reads the port actually bound, which is
    // returned in boundPort.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0) {
        if (error)
            *error = "port " + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    boundPort = ntohs(sa.sin_port);
    return fd;
}

std::string PatternBytes(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + i % 26);
    return s;
}

bool FromHex(std::string_view hex, std::string &out)
{
    // Odd lengths fail. Each pair becomes one byte ("4a" gives 0x4A), and a non-hex digit fails
    // with out only partly filled.
    if (hex.size() % 2 != 0)
        return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// The reply header as a fault shapes it.
std::string BuildReplyHeader(const HttpReply &reply, const Fault &fault, size_t bodyBytes)
{
    std::string h = "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonPhrase(reply.status) + "\r\n";
    h += "Content-Type: " + reply.contentType + "\r\n";
    // A non-negative announce replaces the real body size in the length header, so the client can
    // be told more or fewer bytes than actually arrive.
    const std::string n = std::to_string(fault.announce >= 0 ? static_cast<size_t>(fault.announce) : bodyBytes);
    switch (fault.length) {
    case Fault::Length::Normal: h += "Content-Length: " + n + "\r\n"; break;
    case Fault::Length::Lower: h += "content-length: " + n + "\r\n"; break;
    case Fault::Length::LowerNoBlank: h += "content-length:" + n + "\r\n"; break;
    case Fault::Length::Omit: break;
    }
    if (fault.pad > 0)
        h += "X-Pad: " + std::string(static_cast<size_t>(fault.pad), 'x') + "\r\n";
    h += "Connection: close\r\n\r\n";
    return h;
}

} // namespace

DeviceSim::DeviceSim()
    : m_hWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_hRelisten(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

DeviceSim::~DeviceSim()
{
    // Stop must run before the eventfds close, because the threads it joins poll them.
    Stop();
    for (const int fd : {m_hWake, m_hRelisten})
        if (fd >= 0)
            ::close(fd);
}

bool DeviceSim::Start(const SimOptions &options, std::string *error)
{
    auto profile = FindProfile(options.model);
    if (!profile) {
        if (error)
            *error = "unknown model " + options.model;
        return false;
    }
    // The firmware option overrides the profile's text before the Device is built from the
    // profile.
    if (!options.firmware.empty())
        profile->firmware = options.firmware;
    if (m_hWake < 0 || m_hRelisten < 0) {
        if (error)
            *error = "eventfd failed";
        return false;
    }
    m_device = std::make_unique<Device>(*profile);
    if (!options.logPath.empty() && !m_log.OpenFile(options.logPath)) {
        if (error)
            *error = "cannot open log " + options.logPath;
        return false;
    }
    m_bFollowWebPort = options.followWebPort;
    uint16_t port = 0;
    m_hListen = OpenListener(options.port, port, error);
    if (m_hListen < 0)
        return false;
    m_wPort = port;
    {
        const uint8_t loopback[4] = {127, 0, 0, 1};
        const uint8_t mask[4] = {255, 0, 0, 0};
        // The IP section records the port really bound, which differs from options.port when that
        // was 0.
        m_device->Sections().SetNetwork(loopback, mask, port, 0);
    }
    if (options.control) {
        m_hControl = OpenListener(options.controlPort, m_wControlPort, error);
        if (m_hControl < 0)
            return false;
        m_controlThread = std::jthread([this](std::stop_token st) { AcceptLoop(st, m_hControl, true); });
    }
    // The web accept thread reads its listener from m_hListen under m_listenMutex, because
    // FollowWebPort can replace that listener.
    m_acceptThread = std::jthread([this](std::stop_token st) { AcceptLoop(st, -1, false); });
    return true;
}

void DeviceSim::Stop()
{
    // exchange makes Stop run only once, whether it is called directly or from the destructor.
    if (m_bStopping.exchange(true))
        return;
    // Order: wake every wait (the wake descriptor stays readable), join the
    // accept threads so that no connection starts any more, then join the
    // connections, then close the listeners.
    const uint64_t one = 1;
    // Nothing reads the wake eventfd, so it stays readable, and every later WaitFd, Pause and
    // accept poll returns at once.
    [[maybe_unused]] ssize_t n = ::write(m_hWake, &one, sizeof one);
    {
        std::lock_guard lock(m_holdMutex); // a hold between its check and its wait sees the stop
    }
    m_holdReleased.notify_all();
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    if (m_controlThread.joinable())
        m_controlThread.join();
    // Connection threads end once their waits fail on the wake descriptor, and Reap(true) joins
    // all of them.
    Reap(true);
    for (int *fd : {&m_hListen, &m_hNextListen, &m_hControl}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void DeviceSim::Reap(bool all)
{
    // Entries are moved to a local list and joined after the lock is released. A finishing
    // connection thread takes m_connectionsMutex to clear its fd, so joining under that lock would
    // deadlock.
    std::list<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard lock(m_connectionsMutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if (all || (*it)->done.load()) {
                finished.push_back(std::move(*it));
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    finished.clear(); // joins
}

bool DeviceSim::WaitFd(int fd, short events, int timeoutMs) const
{
    // Returns true only when fd is ready and the wake descriptor is not; a timeout, a poll error
    // or a stop gives false. EINTR restarts the poll with the full timeout.
    pollfd fds[2] = {{m_hWake, POLLIN, 0}, {fd, events, 0}};
    for (;;) {
        const int r = ::poll(fds, 2, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0 || fds[0].revents != 0)
            return false;
        return true;
    }
}

bool DeviceSim::Pause(int ms) const
{
    // Returns true when the whole delay passed without a stop; zero or negative delays return true
    // at once.
    if (ms <= 0)
        return true;
    pollfd wake{m_hWake, POLLIN, 0};
    for (;;) {
        const int r = ::poll(&wake, 1, ms);
        if (r < 0 && errno == EINTR)
            continue;
        return r == 0;
    }
}

bool DeviceSim::SendAll(int fd, std::string_view bytes) const
{
    while (!bytes.empty()) {
        if (!WaitFd(fd, POLLOUT, -1))
            return false;
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; partial sends
        // loop over the remaining bytes.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false; // the client went away (a reboot request, for one)
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool DeviceSim::ReadMore(int fd, std::string &buffer) const
{
    char chunk[4096];
    // Appends at most one 4096-byte chunk per call. A peer close (0 bytes), an error or a stop
    // gives false.
    for (;;) {
        if (!WaitFd(fd, POLLIN, -1))
            return false;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(n));
        return true;
    }
}

void DeviceSim::HoldUntilPeerCloses(int fd) const
{
    char scratch[512];
    // Discards whatever the peer sends until it closes, an error occurs or a stop wakes the wait.
    while (WaitFd(fd, POLLIN, -1)) {
        const ssize_t n = ::recv(fd, scratch, sizeof scratch, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return;
    }
}

bool DeviceSim::HoldUntilReleased(int ms)
{
    std::unique_lock lock(m_holdMutex);
    // m_iHeld counts waiting holds for the release reply. A release zeroes that count and
    // increments m_uReleases, so only a hold that ended by timeout or stop removes itself. With
    // two holds waiting, release answers "OK 2" and both holds return true.
    const uint64_t since = m_uReleases;
    ++m_iHeld;
    m_holdReleased.wait_for(lock, std::chrono::milliseconds(ms),
                            [&] { return m_uReleases != since || m_bStopping.load(); });
    if (m_uReleases == since)
        --m_iHeld; // its bound or a stop ended it; a release counted it already
    return !m_bStopping.load();
}

void DeviceSim::AcceptLoop(std::stop_token stop, int listenFd, bool control)
{
    if (!control) {
        std::lock_guard lock(m_listenMutex);
        listenFd = m_hListen;
    }
    while (!stop.stop_requested()) {
        // The control loop passes -1 as the third descriptor, which poll ignores, so only the web
        // loop reacts to relisten requests.
        pollfd fds[3] = {{m_hWake, POLLIN, 0}, {listenFd, POLLIN, 0}, {control ? -1 : m_hRelisten, POLLIN, 0}};
        const int r = ::poll(fds, 3, -1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0 || fds[0].revents != 0)
            return;
        if (fds[2].revents != 0) {
            // The network restarts on another port: the old listener closes here,
            // where nothing polls it any more.
            uint64_t count = 0;
            // Reading resets the eventfd counter so the next poll blocks again; several requests
            // made between polls lead to one swap.
            [[maybe_unused]] ssize_t n = ::read(m_hRelisten, &count, sizeof count);
            std::lock_guard lock(m_listenMutex);
            if (m_hNextListen >= 0) {
                ::close(m_hListen);
                m_hListen = m_hNextListen;
                m_hNextListen = -1;
                listenFd = m_hListen;
            }
            continue;
        }
        if (fds[1].revents == 0)
            continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            continue;
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Finished connections are reaped before each new one, so the list holds mostly running
        // threads.
        Reap(false);
        auto c = std::make_unique<Connection>();
        Connection *raw = c.get();
        // The lock is held until the entry is in the list. The new thread's final lock on this
        // mutex therefore cannot run before push_back, which keeps raw valid.
        std::lock_guard lock(m_connectionsMutex);
        c->fd = fd;
        c->control = control;
        c->thread = std::jthread([this, fd, raw, control] {
            if (control)
                ServeControl(fd);
            else
                Serve(fd);
            {
                // fd is set to -1 under the mutex before close, so FollowWebPort never shuts down
                // a descriptor number the kernel has already handed out again.
                std::lock_guard closing(m_connectionsMutex);
                raw->fd = -1;
            }
            ::close(fd);
            // done is set last, after close, so Reap only joins threads that are finishing.
            raw->done.store(true);
        });
        m_connections.push_back(std::move(c));
    }
}

void DeviceSim::Serve(int fd)
{
    std::string buffer;
    RequestParse parsed;
    for (;;) {
        // The first parse runs on an empty buffer. More bytes are read only while the result is
        // neither Ok nor Bad.
        parsed = ParseHttpRequest(buffer, kRequestLimit);
        if (parsed.result == ParseResult::Ok)
            break;
        if (parsed.result == ParseResult::Bad) {
            // A malformed request is logged with empty method, path and target and answered with a
            // bare 400, whatever faults are set.
            m_log.Add("", "", "", buffer);
            SendAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        if (!ReadMore(fd, buffer))
            return; // closed before the request was whole
    }
    const HttpRequest &request = parsed.value;
    const Fault fault = m_faults.Find(request.path).value_or(Fault {});
    // A read hold parks the request before it is logged. A release or the hold's bound ends the
    // hold, and a stop drops the connection.
    if (fault.readHoldMs >= 0 && !HoldUntilReleased(fault.readHoldMs))
        return;
    m_log.Add(request.method, request.path, request.target, request.raw);

    // Close drops the connection without a reply; Silent keeps it open and unanswered until the
    // client closes.
    if (fault.action == Fault::Action::Close)
        return;
    if (fault.action == Fault::Action::Silent) {
        HoldUntilPeerCloses(fd);
        return;
    }
    if (fault.holdMs >= 0 && !HoldUntilReleased(fault.holdMs))
        return;

    // A stream runs only when no status fault is set and the login state accepts the request's
    // Cookie; otherwise the request goes to Device::Handle.
    if (const StreamHandler *stream = m_device->FindStream(request.path);
        stream && fault.status == 0 && m_device->Login().Accepts(request)) {
        // Bytes read past the request (from parsed.consumed) are handed to the stream, so none of
        // them are lost.
        StreamIo io{[this, fd](std::string_view bytes) { return SendAll(fd, bytes); },
                    [this](int ms) { return Pause(ms); },
                    [this, fd](std::string &more) { return ReadMore(fd, more); }, buffer.substr(parsed.consumed)};
        (*stream)(*m_device, request, io);
        return;
    }

    HttpReply reply = fault.status != 0 ? HttpReply{fault.status, "", "text/plain"} : m_device->Handle(request);
    // A successful IP write may move the listener to the port just stored. The current fd is
    // excluded, so this reply still reaches the client.
    if (reply.status == 200 && request.path == "/SetSysCfg.cgi" && request.Param("Option") == "IP")
        FollowWebPort(fd);
    if (fault.bodySize >= 0)
        reply.body = PatternBytes(static_cast<size_t>(fault.bodySize));
    const std::string header = BuildReplyHeader(reply, fault, reply.body.size());
    std::string body = reply.body;
    // The header's length was computed before cut and extra are applied, so the sent bytes can
    // differ from it: a 10-byte body with cut 4 sends 6 bytes under a length of 10.
    body.resize(body.size() - std::min(body.size(), static_cast<size_t>(fault.cut)));
    body += PatternBytes(static_cast<size_t>(fault.extra));

    bool sent = true;
    if (fault.pieces > 1) {
        // pieces never exceeds the header length, so no piece is empty.
        const size_t pieces = std::min(static_cast<size_t>(fault.pieces), header.size());
        size_t at = 0;
        for (size_t i = 0; i < pieces && sent; ++i) {
            // The first header.size() % pieces pieces are one byte longer. A 10-byte header in 3
            // pieces goes out as 4, 3 and 3 bytes, with delayMs between pieces.
            const size_t len = header.size() / pieces + (i < header.size() % pieces ? 1 : 0);
            if (i > 0)
                sent = Pause(fault.delayMs);
            sent = sent && SendAll(fd, std::string_view(header).substr(at, len));
            at += len;
        }
        if (sent && !body.empty())
            sent = Pause(fault.bodyDelayMs >= 0 ? fault.bodyDelayMs : fault.delayMs) && SendAll(fd, body);
    } else if (fault.bodyDelayMs >= 0) {
        sent = SendAll(fd, header) && Pause(fault.bodyDelayMs) && SendAll(fd, body);
    } else {
        sent = SendAll(fd, header + body); // the body comes with the header
    }
    if (sent && fault.after == Fault::After::Hold)
        HoldUntilPeerCloses(fd);
}

void DeviceSim::FollowWebPort(int keepFd)
{
    const auto ip = m_device->Sections().Get("IP");
    // Does nothing unless following is enabled and the IP section holds the port bytes 16 and 17.
    if (!m_bFollowWebPort || !ip || ip->size() < 18)
        return;
    const uint16_t port =
        static_cast<uint16_t>(static_cast<uint8_t>((*ip)[16]) | static_cast<uint8_t>((*ip)[17]) << 8);
    if (port == 0 || port == m_wPort.load())
        return;
    uint16_t bound = 0;
    const int fd = OpenListener(port, bound, nullptr);
    if (fd < 0)
        return; // taken: the device stays where it was
    {
        std::lock_guard lock(m_listenMutex);
        // A listener opened earlier but not yet taken by the accept thread is closed and replaced.
        if (m_hNextListen >= 0)
            ::close(m_hNextListen);
        m_hNextListen = fd;
    }
    m_wPort = bound;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_hRelisten, &one, sizeof one);
    // The restart ends every other connection; their threads see the end of
    // their peer and close their descriptors themselves.
    std::lock_guard lock(m_connectionsMutex);
    for (const auto &c : m_connections)
        if (c->fd >= 0 && c->fd != keepFd && !c->control)
            ::shutdown(c->fd, SHUT_RDWR);
}

void DeviceSim::ServeControl(int fd)
{
    std::string line;
    // Reads until a newline, the line limit or the peer closing. Only the first line is then used,
    // and one reply line is sent before the connection closes.
    while (line.find('\n') == std::string::npos && line.size() < kControlLineLimit && ReadMore(fd, line)) {
    }
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    SendAll(fd, Control(line) + "\n");
}

std::string DeviceSim::Control(std::string_view line)
{
    // The first word selects the command. Most commands pass the rest of the line to a device
    // part, while log, search and backup receive the whole line.
    std::istringstream in{std::string(line)};
    std::string word;
    in >> word;
    if (word == "ping")
        return "OK";
    if (word == "fault") {
        std::string path, error;
        in >> path;
        std::string rest;
        std::getline(in, rest);
        const auto fault = ParseFault(rest, &error);
        // A fault needs a path, and the rest of the line must parse as a fault.
        if (path.empty() || !fault)
            return "ERR " + (path.empty() ? std::string("no path") : error);
        m_faults.Set(path, *fault);
        return "OK";
    }
    if (word == "release") {
        int released = 0;
        {
            std::lock_guard lock(m_holdMutex);
            // The reply reports how many holds were waiting. Incrementing m_uReleases lets every
            // current waiter's predicate see the release.
            released = m_iHeld;
            m_iHeld = 0;
            ++m_uReleases;
        }
        m_holdReleased.notify_all();
        return "OK " + std::to_string(released);
    }
    if (word == "clear") {
        std::string path;
        // With a path, only that path's fault is cleared; without one, all faults are cleared.
        if (in >> path)
            m_faults.Clear(path);
        else
            m_faults.ClearAll();
        return "OK";
    }
    if (word == "section") {
        std::string name, hex, bytes;
        in >> name >> hex;
        // The hex must decode, and the bytes must fit the section's size (any length for ONLINE).
        // Refusals are not consulted here.
        if (!FromHex(hex, bytes) || !m_device->Sections().Set(name, bytes))
            return "ERR bad section " + name;
        return "OK";
    }
    if (word == "refuse") {
        std::string name;
        int status = -1;
        in >> name >> status;
        return m_device->Sections().Refuse(name, status) ? "OK" : "ERR bad refusal " + name;
    }
    if (word == "get") {
        std::string name;
        in >> name;
        const auto bytes = m_device->Sections().Get(name);
        return bytes ? ToHex(*bytes) : "ERR unknown section " + name;
    }
    if (word == "stream") {
        std::string rest;
        std::getline(in, rest);
        return m_device->Stream().Control(rest);
    }
    if (word == "log")
        return m_device->ServerLog().Control(line);
    if (word == "search" || word == "backup")
        return m_device->Backup().Control(line);
    if (word == "picture") {
        std::string rest;
        std::getline(in, rest);
        return m_device->Picture().Control(rest);
    }
    if (word == "keys") {
        std::string rest;
        std::getline(in, rest);
        return m_device->Keys().Control(rest);
    }
    if (word == "login") {
        std::string rest;
        std::getline(in, rest);
        return m_device->Login().Control(*m_device, rest);
    }
    if (word == "firmware") {
        std::string rest;
        std::getline(in, rest);
        return m_device->Firmware().Control(rest);
    }
    if (word == "listen")
        return "127.0.0.1 " + std::to_string(m_wPort.load());
    if (word == "dvr") {
        std::string rest;
        std::getline(in, rest);
        return m_device->DvrKeys().Control(rest);
    }
    if (word == "reboots")
        return std::to_string(m_device->m_iReboots.load());
    if (word == "refresh")
        return m_device->LastDnsRefresh();
    return "ERR unknown command " + word;
}

} // namespace devicesim
