/*
 * Answers UDP discovery datagrams for a list of simulated devices on one background thread. Start
 * refuses outside a test's network namespace, binds port 7777, copies the device list twice (live
 * and starting values), then starts Loop. Loop polls the socket and a wake descriptor; each
 * datagram goes to Handle, which records it and lets Answer queue a built reply with a due time.
 * SendDue then broadcasts the due replies to port 3332 out of the arrival interface. Stop signals
 * the wake descriptor, joins, and only then closes the descriptors.
 */
#include "sim_discovery.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace devicesim {
namespace {

using Clock = std::chrono::steady_clock;

// Only datagrams of exactly this length are acted on; others are still recorded.
constexpr size_t kPacketSize = 76;
constexpr uint16_t kDevicePort = 7777;
constexpr uint16_t kAnswerPort = 3332;
// Also the receive buffer size, so a longer datagram is recorded cut to 2048 bytes.
constexpr int kMaxAnswerBytes = 2048;
// Past this count datagrams are no longer recorded but are still answered.
constexpr size_t kReceivedLimit = 1000;

// Byte offsets of the 76-byte datagram, written out here on their own so that
// the simulator checks the client's layout instead of sharing it.
constexpr size_t kOffCode = 16, kOffType = 17, kOffMac = 18, kOffUser = 24, kOffPassword = 40, kOffIP = 56,
                 kOffMask = 60, kOffGateway = 64, kOffDns = 68, kOffPort = 72;

// Digits only, no sign. At most six digits keep v far below the long range before the max check;
// "65536" with max 65535 fails, "0600" gives 600.
bool ParseUnsigned(std::string_view text, long max, long &out)
{
    if (text.empty() || text.size() > 6)
        return false;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v > max)
        return false;
    out = v;
    return true;
}

bool ParseIPv4(std::string_view text, std::array<uint8_t, 4> &out)
{
    const std::string s(text);
    in_addr a;
    if (::inet_pton(AF_INET, s.c_str(), &a) != 1)
        return false;
    std::memcpy(out.data(), &a.s_addr, 4);
    return true;
}

// Six two-digit hex pairs with a colon after each of the first five, 17 characters in all; either
// letter case is accepted, e.g. "0A:1b:...".
bool ParseMac(std::string_view text, std::array<uint8_t, 6> &out)
{
    if (text.size() != 17)
        return false;
    for (size_t i = 0; i < 6; ++i) {
        const char *pair = text.data() + i * 3;
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(pair, pair + 2, value, 16);
        if (ec != std::errc() || end != pair + 2 || (i < 5 && pair[2] != ':'))
            return false;
        out[i] = static_cast<uint8_t>(value);
    }
    return true;
}

// Up to 16 bytes, ending at the first NUL; a field with no NUL gives all 16 bytes.
std::string FieldText(const std::vector<uint8_t> &p, size_t offset)
{
    const auto *begin = reinterpret_cast<const char *>(p.data() + offset);
    return std::string(begin, strnlen(begin, 16));
}

// readlink does not append a NUL; a result that fills the buffer may be truncated and is rejected.
// Empty means unknown, which InsideTestNamespace treats as a refusal.
std::string CurrentNamespace()
{
    char text[128];
    const ssize_t n = ::readlink("/proc/thread-self/ns/net", text, sizeof text);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof text)
        return {};
    return std::string(text, static_cast<size_t>(n));
}

} // namespace

// Items are split on commas; since the loop also runs at pos == size, a trailing comma or an empty
// definition yields an empty item that fails as "expected key=value". A repeated key keeps its
// last value.
std::optional<DiscoveryDevice> ParseDiscoveryDevice(std::string_view definition, std::string *error)
{
    auto fail = [&](const std::string &why) -> std::optional<DiscoveryDevice> {
        if (error)
            *error = "discovery device \"" + std::string(definition) + "\": " + why;
        return std::nullopt;
    };
    DiscoveryDevice d;
    bool haveMac = false, haveIP = false;
    size_t pos = 0;
    while (pos <= definition.size()) {
        // No further comma: find gives npos, clamped to the end, so the rest is the last item.
        const size_t comma = std::min(definition.find(',', pos), definition.size());
        const std::string_view item = definition.substr(pos, comma - pos);
        pos = comma + 1;
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            return fail("expected key=value, got \"" + std::string(item) + "\"");
        const std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
        long n = 0;
        bool ok = false;
        if (key == "mac") {
            // A later bad mac clears haveMac, but the item fails at once anyway.
            ok = haveMac = ParseMac(value, d.mac);
        } else if (key == "ip") {
            ok = haveIP = ParseIPv4(value, d.ip);
        } else if (key == "mask") {
            ok = ParseIPv4(value, d.mask);
        } else if (key == "gateway") {
            ok = ParseIPv4(value, d.gateway);
        } else if (key == "dns") {
            ok = ParseIPv4(value, d.dns);
        } else if (key == "user" || key == "password") {
            ok = !value.empty() && value.size() <= 15;
            (key == "user" ? d.user : d.password) = value;
        } else if (key == "port") {
            ok = ParseUnsigned(value, 65535, n);
            d.port = static_cast<uint16_t>(n);
        } else if (key == "type") {
            ok = ParseUnsigned(value, 255, n);
            d.type = static_cast<uint8_t>(n);
        } else if (key == "delay") {
            ok = ParseUnsigned(value, 600000, n);
            d.delayMs = static_cast<int>(n);
        } else if (key == "bytes") {
            ok = ParseUnsigned(value, kMaxAnswerBytes, n);
            d.answerBytes = static_cast<int>(n);
        } else if (key == "result") {
            ok = ParseUnsigned(value, 255, n);
            d.result = static_cast<int>(n);
        } else if (key == "dhcp" || key == "silent" || key == "wrongmac") {
            ok = ParseUnsigned(value, 1, n);
            (key == "dhcp" ? d.dhcp : key == "silent" ? d.silent : d.wrongMac) = n == 1;
        } else {
            return fail("unknown key \"" + std::string(key) + "\"");
        }
        if (!ok)
            return fail("bad value for \"" + std::string(key) + "\"");
    }
    // Checked after all items, so mac and ip may come in any order.
    if (!haveMac || !haveIP)
        return fail("mac and ip are required");
    return d;
}

bool InsideTestNamespace(std::string *why)
{
    const char *outer = std::getenv("VEXLO_OUTER_NETNS");
    const std::string current = CurrentNamespace();
    if (!outer || !*outer) {
        if (why)
            *why = "VEXLO_OUTER_NETNS is not set: discovery answers only inside a test's network namespace";
        return false;
    }
    if (current.empty() || current == outer) {
        if (why)
            *why = "still in the network namespace " + std::string(outer) + ": discovery refused";
        return false;
    }
    return true;
}

DiscoveryResponder::~DiscoveryResponder()
{
    Stop();
}

// The namespace check runs before any descriptor is opened; fail calls Stop, which closes
// whichever descriptor did open.
bool DiscoveryResponder::Start(std::vector<DiscoveryDevice> devices, std::string *error)
{
    auto fail = [&](const std::string &why) {
        if (error)
            *error = why;
        Stop();
        return false;
    };
    std::string why;
    if (!InsideTestNamespace(&why))
        return fail(why);
    m_hWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_hSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_hWake < 0 || m_hSocket < 0)
        return fail(std::string("socket: ") + std::strerror(errno));
    const int on = 1;
    ::setsockopt(m_hSocket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    ::setsockopt(m_hSocket, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(kDevicePort);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(m_hSocket, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0)
        return fail("port 7777: " + std::string(std::strerror(errno)));
    {
        std::lock_guard lock(m_mutex);
        // Two copies at the same indices: set-address changes m_devices, and reset restores from
        // m_startDevices.
        m_devices = devices;
        m_startDevices = std::move(devices);
        m_received.clear();
    }
    // Started last, so Loop sees the socket and both lists complete.
    m_thread = std::jthread([this](std::stop_token stop) { Loop(stop); });
    return true;
}

void DiscoveryResponder::Stop()
{
    if (m_thread.joinable()) {
        // request_stop alone does not wake a poll waiting forever; the eventfd write does, and the
        // join precedes close so the thread never polls a closed descriptor.
        m_thread.request_stop();
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_hWake, &one, sizeof one);
        m_thread.join();
    }
    // The thread is gone: the descriptors can go.
    if (m_hSocket >= 0)
        ::close(m_hSocket);
    if (m_hWake >= 0)
        ::close(m_hWake);
    m_hSocket = m_hWake = -1;
    // Unsent delayed answers are dropped; only the now-joined thread touches m_pending.
    m_pending.clear();
}

std::vector<DiscoveryDevice> DiscoveryResponder::Devices() const
{
    std::lock_guard lock(m_mutex);
    return m_devices;
}

std::vector<std::vector<uint8_t>> DiscoveryResponder::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

void DiscoveryResponder::Loop(std::stop_token stop)
{
    std::vector<uint8_t> buffer(kMaxAnswerBytes);
    while (!stop.stop_requested()) {
        // -1 waits forever when nothing is queued. Otherwise the wait runs to the earliest due
        // time, rounded up so poll does not return just before it: 2.3 ms left gives 3. Overdue
        // gives 0, and waits are capped at 60 s.
        int waitMs = -1;
        if (!m_pending.empty()) {
            const auto next = std::min_element(m_pending.begin(), m_pending.end(),
                                               [](const auto &a, const auto &b) { return a.due < b.due; })
                                  ->due;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
            waitMs = static_cast<int>(std::clamp<long long>(left, 0, 60000));
        }
        pollfd fds[2] = {{m_hWake, POLLIN, 0}, {m_hSocket, POLLIN, 0}};
        const int r = ::poll(fds, 2, waitMs);
        // An interrupted poll leaves revents at zero, so the pass only runs SendDue.
        if (r < 0 && errno != EINTR)
            return;
        if (fds[0].revents != 0)
            return;
        if (r > 0 && (fds[1].revents & POLLIN)) {
            iovec iov{buffer.data(), buffer.size()};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
            msghdr msg{};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(m_hSocket, &msg, 0);
            if (n >= 0) {
                // Stays 0 when no pktinfo arrived; the answer is then sent without an interface.
                int ifindex = 0;
                for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                        in_pktinfo info;
                        std::memcpy(&info, CMSG_DATA(c), sizeof info);
                        ifindex = info.ipi_ifindex;
                    }
                }
                // An empty datagram (n == 0) is still recorded.
                Handle(std::vector<uint8_t>(buffer.begin(), buffer.begin() + n), ifindex);
            }
        }
        SendDue();
    }
}

void DiscoveryResponder::Handle(const std::vector<uint8_t> &request, int ifindex)
{
    // Devices and Received read these lists from other threads; Answer also runs under this lock.
    std::lock_guard lock(m_mutex);
    if (m_received.size() < kReceivedLimit)
        m_received.push_back(request);
    // A device reads only whole requests.
    if (request.size() != kPacketSize)
        return;
    const uint8_t code = request[kOffCode];
    // A search ignores the MAC field: every device answers with its type.
    if (code == 1) {
        for (const DiscoveryDevice &d : m_devices)
            Answer(d, request, d.type, ifindex);
        return;
    }
    if (code != 2 && code != 3)
        return;
    // Each device with a matching MAC answers, so duplicated MACs give several answers; index i
    // pairs it with its starting values.
    for (size_t i = 0; i < m_devices.size(); ++i) {
        DiscoveryDevice &d = m_devices[i];
        if (!std::equal(d.mac.begin(), d.mac.end(), request.begin() + kOffMac))
            continue;
        // Precedence: a forced result, then an account mismatch (0), then DHCP (2); only the
        // result-1 branches change settings.
        uint8_t result = 1;
        if (d.result >= 0) {
            result = static_cast<uint8_t>(d.result);
        } else if (FieldText(request, kOffUser) != d.user || FieldText(request, kOffPassword) != d.password) {
            result = 0;
        } else if (d.dhcp) {
            result = 2;
        } else if (code == 2) {
            std::copy_n(request.begin() + kOffIP, 4, d.ip.begin());
            std::copy_n(request.begin() + kOffMask, 4, d.mask.begin());
            std::copy_n(request.begin() + kOffGateway, 4, d.gateway.begin());
            std::copy_n(request.begin() + kOffDns, 4, d.dns.begin());
            // Little-endian: bytes 0x50, 0x00 give port 80.
            d.port = static_cast<uint16_t>(request[kOffPort] | (request[kOffPort + 1] << 8));
        } else {
            const DiscoveryDevice &start = m_startDevices[i];
            d.ip = start.ip;
            d.mask = start.mask;
            d.gateway = start.gateway;
            d.dns = start.dns;
            d.port = start.port;
        }
        // A copy, so the stored device keeps its real MAC; wrongMac flips the last byte, e.g. 0x12
        // becomes 0xED.
        DiscoveryDevice answering = d;
        if (d.wrongMac)
            answering.mac[5] ^= 0xFF;
        Answer(answering, request, result, ifindex);
    }
}

void DiscoveryResponder::Answer(const DiscoveryDevice &d, const std::vector<uint8_t> &request, uint8_t byte17,
                                int ifindex)
{
    // Silent devices queue nothing, not even search answers.
    if (d.silent)
        return;
    std::vector<uint8_t> p(kPacketSize, 0);
    // The command text and the code are the request's; the client does not read them.
    std::copy_n(request.begin(), kOffType, p.begin());
    p[kOffType] = byte17;
    std::copy(d.mac.begin(), d.mac.end(), p.begin() + kOffMac);
    std::copy(d.ip.begin(), d.ip.end(), p.begin() + kOffIP);
    std::copy(d.mask.begin(), d.mask.end(), p.begin() + kOffMask);
    std::copy(d.gateway.begin(), d.gateway.end(), p.begin() + kOffGateway);
    std::copy(d.dns.begin(), d.dns.end(), p.begin() + kOffDns);
    p[kOffPort] = static_cast<uint8_t>(d.port & 0xFF);
    p[kOffPort + 1] = static_cast<uint8_t>(d.port >> 8);
    // Cuts or zero-pads to answerBytes: 60 keeps everything through the IP at 56-59 and drops
    // mask, gateway, DNS and port.
    p.resize(static_cast<size_t>(d.answerBytes), 0);
    // Delay is measured from now; a delayed answer does not hold back other devices' answers.
    m_pending.push_back({Clock::now() + std::chrono::milliseconds(d.delayMs), std::move(p), ifindex});
}

void DiscoveryResponder::SendDue()
{
    const auto now = Clock::now();
    // Due answers leave in the order they were made.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(kAnswerPort);
        // Limited broadcast to port 3332.
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        iovec iov{it->bytes.data(), it->bytes.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        msghdr msg{};
        msg.msg_name = &to;
        msg.msg_namelen = sizeof to;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        // With ifindex 0 no control data is attached.
        if (it->ifindex > 0) {
            // Out of the interface the request came in on: a limited broadcast
            // has no route of its own.
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            cmsghdr *c = CMSG_FIRSTHDR(&msg);
            c->cmsg_level = IPPROTO_IP;
            c->cmsg_type = IP_PKTINFO;
            c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
            in_pktinfo info{};
            info.ipi_ifindex = it->ifindex;
            std::memcpy(CMSG_DATA(c), &info, sizeof info);
        }
        ::sendmsg(m_hSocket, &msg, MSG_NOSIGNAL);
        // Removed whether or not sendmsg succeeded; nothing is resent.
        it = m_pending.erase(it);
    }
}

} // namespace devicesim
