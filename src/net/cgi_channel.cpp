#include "net/cgi_channel.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "net/blocking_socket.h"
#include "net/cgi_reply.h"
#include "net/cgi_request.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vexlo {

SharedText g_szSessionID(kSessionIdMaxLength);
SharedText g_strLocalAddress;
PendingNetworkChange g_PendingNetworkChange;

namespace {

// The longest host name m_szTypedHost keeps.
constexpr size_t kTypedHostMaxLength = 255;

// A request target goes into the request line as it is: no blank, control
// byte or DEL may end the line early or add header lines.
bool IsRequestTarget(std::string_view request)
{
    if (request.empty() || request.front() != '/')
        return false;
    return std::none_of(request.begin(), request.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b <= 0x20 || b == 0x7F;
    });
}

} // namespace

std::string SharedText::Get() const
{
    std::lock_guard lock(m_mutex);
    return m_text;
}

void SharedText::Set(std::string_view text)
{
    std::lock_guard lock(m_mutex);
    m_text.assign(text.substr(0, std::min(text.size(), m_maxLength)));
}

bool SharedText::IsEmpty() const
{
    std::lock_guard lock(m_mutex);
    return m_text.empty();
}

void PendingNetworkChange::Clear()
{
    std::lock_guard lock(m_mutex);
    m_bPortPending = false;
    m_bAddressPending = false;
}

void PendingNetworkChange::SetPort(uint16_t port)
{
    std::lock_guard lock(m_mutex);
    m_wWebPort = port;
    m_bPortPending = true;
}

void PendingNetworkChange::SetAddress(std::string_view address)
{
    std::lock_guard lock(m_mutex);
    m_strAddress.assign(address);
    m_bAddressPending = true;
}

std::optional<uint16_t> PendingNetworkChange::Port() const
{
    std::lock_guard lock(m_mutex);
    return m_bPortPending ? std::optional<uint16_t>(m_wWebPort) : std::nullopt;
}

std::optional<std::string> PendingNetworkChange::Address() const
{
    std::lock_guard lock(m_mutex);
    return m_bAddressPending ? std::optional<std::string>(m_strAddress) : std::nullopt;
}

void PendingNetworkChange::ApplyLocked(CSettingINI &settings)
{
    std::lock_guard lock(m_mutex);
    if (m_bPortPending) {
        settings.m_wWebPort = m_wWebPort;
        m_bPortPending = false;
    }
    if (m_bAddressPending) {
        settings.m_strDeviceAddress = m_strAddress;
        m_bAddressPending = false;
    }
}

std::string BuildRequestHeader(std::string_view target, std::optional<size_t> bodyLength, std::string_view host)
{
    std::string h;
    h.reserve(256 + target.size());
    h.append("GET ").append(target).append(" HTTP/1.1\r\n");
    h.append("Accept: */* \r\n");
    h.append("Accept-Language: zh-tw\r\n");
    if (bodyLength)
        h.append("Content-Length: ").append(std::to_string(*bodyLength)).append("\r\n");
    h.append("Accept-Encoding: gzip, deflate\r\n");
    h.append("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)\r\n");
    h.append("Host: ").append(host).append("\r\n");
    h.append("Connection: Keep-Alive\r\n");
    h.append("\r\n");
    return h;
}

int TruneSendCommand(uint8_t command, std::string_view request, const void *body, size_t bodyLength, int *status,
                     std::span<uint8_t> reply, size_t *replyLength, uint32_t sendTimeoutMs,
                     uint32_t receiveTimeoutMs, std::stop_token stop)
{
    if (command >= kCgiCommandCount || !IsRequestTarget(request) || !g_lpApp)
        return 0;

    // 1. The whole request in one buffer of at most 4096 bytes.
    std::vector<uint8_t> sendBuffer;
    {
        const std::string header = BuildRequestHeader(
            request, body ? std::optional<size_t>(bodyLength) : std::nullopt, g_strLocalAddress.Get());
        if (!body)
            bodyLength = 0;
        if (header.size() > kCommandBufferBytes || bodyLength > kCommandBufferBytes - header.size())
            return 0;
        sendBuffer.assign(header.begin(), header.end());
        const auto *b = static_cast<const uint8_t *>(body);
        sendBuffer.insert(sendBuffer.end(), b, b + bodyLength);
    }

    // Every exit of the exchange closes the socket: its destructor does.
    CBlockingSocket socket;
    try {
        socket.Create(SocketType::Stream);
        socket.SetStopToken(stop);

        // 2. The device's address and port.
        std::string address;
        uint16_t port = 0;
        {
            std::lock_guard lock(DeviceAddressMutex());
            CSettingINI &settings = g_lpApp->m_Setting;
            // A login starts without a host name from an earlier login, so that
            // a failed login by name is never saved after a login by address.
            if (command == kCgiLogin)
                settings.m_szTypedHost.clear();
            address = settings.m_strDeviceAddress;
            port = settings.m_wWebPort;
        }
        if (address.empty())
            return 0;
        SocketAddress target;
        if (IsDottedAddress(address) == 2) {
            target = SocketAddress(address.c_str(), port);
        } else {
            target = CBlockingSocket::GetHostByName(address, port);
            if (command == kCgiLogin) {
                // Later commands connect to the address without resolving again;
                // Save writes the typed name back as "Server Name".
                std::lock_guard lock(DeviceAddressMutex());
                CSettingINI &settings = g_lpApp->m_Setting;
                settings.m_szTypedHost = address.substr(0, kTypedHostMaxLength);
                settings.m_strDeviceAddress = target.ToText();
            }
        }

        // 3. Connect and send.
        socket.Connect(target);
        socket.Write(sendBuffer.data(), static_cast<int>(sendBuffer.size()), sendTimeoutMs);
        if (command == kCgiReboot)
            return 1; // the device reboots: nothing is read

        // 4. The reply header: at most 30 receives of at most 1460 bytes, all
        // within the 4096-byte receive buffer.
        std::array<uint8_t, kCommandBufferBytes> received;
        size_t count = 0;
        ReplyHeaderParse header;
        for (int i = 0;; ++i) {
            const size_t room = std::min(kReplyPieceBytes, received.size() - count);
            if (i == kReplyHeaderReceives || room == 0)
                return 0;
            const int n = socket.Receive(received.data() + count, static_cast<int>(room), receiveTimeoutMs);
            if (n < 0)
                return 0;
            count += static_cast<size_t>(n);
            header = ParseReplyHeader(std::span<const uint8_t>(received.data(), count), received.size());
            if (header.result == ParseResult::Ok)
                break;
            if (header.result == ParseResult::Bad)
                return 0;
        }

        // 5. Status.
        if (header.value.status != 200) {
            if (status)
                *status = header.value.status;
            return 0;
        }

        // 6. Every 200 reply applies a pending change of address or port.
        {
            std::lock_guard lock(DeviceAddressMutex());
            g_PendingNetworkChange.ApplyLocked(g_lpApp->m_Setting);
        }

        // 7. The body.
        const size_t announced = header.value.contentLength.value_or(0);
        if (announced == 0 || reply.empty()) {
            if (replyLength)
                *replyLength = 0;
            return 1;
        }
        if (announced > std::min(reply.size(), kCommandBufferBytes))
            return 0;
        size_t have = std::min(count - header.consumed, announced);
        std::memcpy(reply.data(), received.data() + header.consumed, have);
        if (replyLength)
            *replyLength = have;
        while (have < announced) {
            const int n = socket.Receive(reply.data() + have, static_cast<int>(announced - have), receiveTimeoutMs);
            if (n < 0) // what arrived stays; *replyLength tells how much
                return stop.stop_requested() ? 0 : 1;
            have += static_cast<size_t>(n);
            if (replyLength)
                *replyLength = have;
        }
        return 1;
    } catch (const CBlockingSocketException &) {
        return 0;
    }
}

} // namespace vexlo
