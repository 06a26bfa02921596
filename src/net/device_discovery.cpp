/*
 * Finds devices on the local network by UDP broadcast and sends them set-address and reset
 * requests, and checks the texts a user types for those requests. CDeviceDiscovery works through
 * an IDiscoveryTransport. Each exchange opens the answer socket, broadcasts one encoded packet and
 * waits for answer datagrams until its time runs out, and a guard object closes the socket on
 * every return. The UDP transport keeps the stop token given at opening, so a failed receive after
 * a stop reads as Stopped. The free functions turn answers and result codes into entries and text
 * ids without using the network.
 */
#include "net/device_discovery.h"

#include "core/notifier.h"
#include "net/blocking_socket.h"
#include "platform/timings.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace vexlo {
namespace {

using Clock = std::chrono::steady_clock;

// Room for any datagram a device could send by mistake, so that one longer than
// an answer is seen as such instead of being cut to 76 bytes.
constexpr int kDatagramCapacity = 2048;

class UdpDiscoveryTransport final : public IDiscoveryTransport {
public:
    // The namespace guard can refuse before any socket is made. A failure while creating or
    // binding closes the socket again and gives false.
    bool OpenAnswerSocket(std::stop_token stop) override
    {
        if (!DiscoveryNetworkAllowed())
            return false;
        m_stop = stop;
        try {
            m_answerSocket.Create(SocketType::Datagram);
            m_answerSocket.SetStopToken(stop);
            m_answerSocket.Bind(SocketAddress(0u, kDiscoveryAnswerPort));
            return true;
        } catch (const CBlockingSocketException &) {
            m_answerSocket.CloseNoThrow();
            return false;
        }
    }

    DiscoveryWait ReceiveAnswer(std::vector<uint8_t> &datagram, uint32_t timeoutMs) override
    {
        // The buffer grows before each receive and is cut to the received size afterwards, so the
        // caller sees the datagram's real length.
        datagram.resize(kDatagramCapacity);
        bool timedOut = false;
        const int n = m_answerSocket.ReceiveDatagram(datagram.data(), kDatagramCapacity, timeoutMs, &timedOut);
        if (n >= 0) {
            datagram.resize(static_cast<size_t>(n));
            return DiscoveryWait::Datagram;
        }
        datagram.clear();
        // The stop is checked first because a receive ended by the stop token also fails; only
        // after that are time-outs told apart from other errors.
        if (m_stop.stop_requested())
            return DiscoveryWait::Stopped;
        return timedOut ? DiscoveryWait::Timeout : DiscoveryWait::Error;
    }

    void CloseAnswerSocket() override
    {
        m_answerSocket.CloseNoThrow();
        // Dropping the token keeps the last exchange's stop away from the next opening.
        m_answerSocket.SetStopToken({});
    }

    BroadcastResult Broadcast(std::span<const uint8_t> datagram, const std::string &localAddress) override
    {
        if (!DiscoveryNetworkAllowed())
            return BroadcastResult::NotSent;
        // A fresh socket per datagram, as the devices expect it: from port 3333.
        // Its destructor closes it on every path.
        CBlockingSocket socket;
        // The all-ones address is the limited broadcast, sent to the devices' port.
        socket.m_saTarget = SocketAddress(0xFFFFFFFFu, kDiscoveryDevicePort);
        BroadcastResult result = BroadcastResult::NotSent;
        try {
            socket.Create(SocketType::Datagram);
            socket.SetSockOpt();
            socket.Bind(SocketAddress(localAddress.c_str(), kDiscoveryClientPort));
            // The result shows where an exception came from. One during creation, options or
            // binding leaves NotSent; one during Sendto leaves SendFailed, which is the only case
            // the caller reports.
            result = BroadcastResult::SendFailed;
            socket.Sendto(datagram.data(), static_cast<int>(datagram.size()));
            result = BroadcastResult::Sent;
        } catch (const CBlockingSocketException &) {
        }
        return result;
    }

private:
    CBlockingSocket m_answerSocket;
    std::stop_token m_stop;
};

// Closes the answer socket on every path out of an exchange.
class AnswerSocketCloser {
public:
    explicit AnswerSocketCloser(IDiscoveryTransport &t) : m_transport(t) {}
    ~AnswerSocketCloser() { m_transport.CloseAnswerSocket(); }
    AnswerSocketCloser(const AnswerSocketCloser &) = delete;
    AnswerSocketCloser &operator=(const AnswerSocketCloser &) = delete;

private:
    IDiscoveryTransport &m_transport;
};

// Empty text means the address was parsed into `out`; otherwise the message names the field and
// repeats the text.
std::string CheckedAddress(const std::string &text, const char *field, Ipv4Bytes &out)
{
    if (ParseDottedText(text, out))
        return {};
    return std::string(field) + " \"" + text + "\" is not a valid address: give four numbers from 0 to 255 "
                                               "separated by dots.";
}

} // namespace

std::unique_ptr<IDiscoveryTransport> MakeUdpDiscoveryTransport()
{
    return std::make_unique<UdpDiscoveryTransport>();
}

bool DiscoveryNetworkAllowed()
{
    // Without the guard variable the network is always allowed. With it, an unset or empty outer
    // namespace refuses.
    if (!std::getenv("VEXLO_DISCOVERY_GUARD"))
        return true;
    const char *outer = std::getenv("VEXLO_OUTER_NETNS");
    if (!outer || !*outer)
        return false;
    // Sockets belong to the namespace of the thread that creates them.
    char current[128];
    // readlink writes no terminating zero, so the length bounds the compare. A link that fills the
    // whole buffer may be cut off, so it is refused.
    const ssize_t n = ::readlink("/proc/thread-self/ns/net", current, sizeof current);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof current)
        return false;
    // Allowed only when this thread's network namespace differs from the one named in
    // VEXLO_OUTER_NETNS.
    return std::string_view(current, static_cast<size_t>(n)) != outer;
}

SearchEntry MakeSearchEntry(const SearchPacket &answer, int number, uint16_t lastMac1, uint16_t lastMac2)
{
    SearchEntry e;
    e.nNumber = number;
    e.strIP = FormatDottedText(answer.byIP);
    e.strMac = FormatMacText(answer.byMac);
    e.nPort = answer.wPort;
    e.byType = NormalizeDeviceType(answer.byType);
    e.strMask = FormatDottedText(answer.byMask);
    e.strGateway = FormatDottedText(answer.byGateway);
    e.strDns = FormatDottedText(answer.byDns);
    // The entry is flagged when its last two MAC bytes equal the two values given.
    e.bPrevious = answer.byMac[4] == lastMac1 && answer.byMac[5] == lastMac2;
    return e;
}

std::string CheckWebPortText(std::string_view text, uint16_t maxPort, uint16_t &port)
{
    // The five-digit limit keeps stol in range. "", "0", "80a" and any value above maxPort all
    // give the message, and `port` is written only on success.
    const bool digits = !text.empty() && text.size() <= 5 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const long value = digits ? std::stol(std::string(text)) : 0;
    if (value < 1 || value > maxPort)
        return "Web Port \"" + std::string(text) + "\" is not valid: give a number from 1 to " + std::to_string(maxPort) +
               ".";
    port = static_cast<uint16_t>(value);
    return {};
}

std::string CheckDetailTexts(const DetailTexts &texts, uint16_t maxPort, DeviceNetworkSettings &out)
{
    // The fields are checked as IP, MAC, port, mask, gateway, DNS, and the first failure's message
    // is returned. `out` is written only when all six pass.
    DeviceNetworkSettings s;
    if (std::string e = CheckedAddress(texts.strIP, "Server IP", s.byIP); !e.empty())
        return e;
    if (!ParseMacText(texts.strMac, s.byMac))
        return "Mac Address \"" + texts.strMac + "\" is not valid: give six pairs of hexadecimal digits "
                                                 "separated by colons.";
    if (std::string e = CheckWebPortText(texts.strPort, maxPort, s.wPort); !e.empty())
        return e;
    if (std::string e = CheckedAddress(texts.strMask, "Net Mask", s.byMask); !e.empty())
        return e;
    if (std::string e = CheckedAddress(texts.strGateway, "Gateway", s.byGateway); !e.empty())
        return e;
    if (std::string e = CheckedAddress(texts.strDns, "DNS Server", s.byDns); !e.empty())
        return e;
    out = s;
    return {};
}

int CheckCredentials(std::string_view user, std::string_view password)
{
    // User and password must each have 1 to 15 characters, the user checked first. Each failure
    // has its own id, and 0 means both fit.
    if (user.empty() || user.size() > 15)
        return 4080;
    if (password.empty() || password.size() > 15)
        return 4049;
    return 0;
}

int SetAddressResultTextId(uint8_t result)
{
    // Any result code other than the three named ones falls to the default text id.
    switch (result) {
    case kDiscoveryResultSuccess:
        return 4005;
    case kDiscoveryResultWrongAccount:
        return 4081;
    case kDiscoveryResultNotStatic:
        return 4102;
    default:
        return 4004;
    }
}

int ResetResultTextId(uint8_t result)
{
    switch (result) {
    case kDiscoveryResultSuccess:
        return 4062;
    case kDiscoveryResultWrongAccount:
        return 4081;
    case kDiscoveryResultNotStatic:
        return 4102;
    default:
        return 4061;
    }
}

CDeviceDiscovery::CDeviceDiscovery(std::shared_ptr<IDiscoveryTransport> transport)
    : m_transport(std::move(transport))
{
}

void CDeviceDiscovery::BroadcastPacket(const SearchPacket &packet, const std::string &localAddress)
{
    SearchDatagram datagram = EncodeSearchPacket(packet);
    const BroadcastResult result = m_transport->Broadcast(datagram, localAddress);
    // The set-address and reset requests carry the device account in clear.
    ::explicit_bzero(datagram.data(), datagram.size());
    if (result == BroadcastResult::SendFailed)
        GetNotifier().ShowMessage("SendBroadCast is wrong");
}

CDeviceDiscovery::SearchEnd CDeviceDiscovery::Search(const std::string &localAddress, std::stop_token stop,
                                                     const std::function<void(const SearchPacket &)> &onAnswer)
{
    if (!m_transport->OpenAnswerSocket(stop))
        return SearchEnd::BindFailed;
    AnswerSocketCloser closer(*m_transport);

    Ipv4Bytes local{};
    ParseDottedText(localAddress, local);
    BroadcastPacket(MakeSearchRequest(local), localAddress);

    const auto window = std::chrono::milliseconds(Ms(Timing::DiscoverySearchWindow));
    const auto start = Clock::now();
    int answers = 0;
    std::vector<uint8_t> datagram;
    // The search lasts at most the search window. One wait of DiscoveryAnswerWait without a
    // datagram, or a receive error, ends it early as Finished.
    while (Clock::now() - start < window) {
        if (stop.stop_requested())
            return SearchEnd::Stopped;
        switch (m_transport->ReceiveAnswer(datagram, Ms(Timing::DiscoveryAnswerWait))) {
        case DiscoveryWait::Timeout:
        case DiscoveryWait::Error:
            return SearchEnd::Finished;
        case DiscoveryWait::Stopped:
            return SearchEnd::Stopped;
        case DiscoveryWait::Datagram:
            break;
        }
        const std::optional<SearchPacket> answer = DecodeSearchPacket(datagram);
        // Undecodable datagrams are skipped, and answers beyond kMaxSearchEntries are still read
        // but dropped until the window ends.
        if (answer && answers < kMaxSearchEntries) {
            ++answers;
            onAnswer(*answer);
        }
    }
    return SearchEnd::Finished;
}

CDeviceDiscovery::RequestResult CDeviceDiscovery::SendRequest(const SearchPacket &request,
                                                              const std::string &localAddress, uint32_t waitMs,
                                                              std::stop_token stop)
{
    RequestResult result;
    if (!m_transport->OpenAnswerSocket(stop)) {
        result.end = RequestEnd::SocketFailed;
        return result;
    }
    AnswerSocketCloser closer(*m_transport);
    BroadcastPacket(request, localAddress);

    // One deadline covers the whole wait, so stray datagrams cannot extend it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    std::vector<uint8_t> datagram;
    for (;;) {
        if (stop.stop_requested()) {
            result.end = RequestEnd::Stopped;
            return result;
        }
        // Rounding up keeps a fraction of a millisecond from becoming a zero wait. With waitMs
        // 3000 and 1200.4 ms gone, the next receive waits 1800 ms.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            result.end = RequestEnd::Timeout;
            return result;
        }
        switch (m_transport->ReceiveAnswer(datagram, static_cast<uint32_t>(left))) {
        case DiscoveryWait::Timeout:
            result.end = RequestEnd::Timeout;
            return result;
        case DiscoveryWait::Error:
            result.end = RequestEnd::ReceiveError;
            return result;
        case DiscoveryWait::Stopped:
            result.end = RequestEnd::Stopped;
            return result;
        case DiscoveryWait::Datagram:
            break;
        }
        // Another client's search answer or a stray datagram is not this
        // device's result: only the target's MAC counts.
        const std::optional<SearchPacket> answer = DecodeSearchPacket(datagram);
        if (answer && answer->byMac == request.byMac) {
            result.end = RequestEnd::Answered;
            // The answer's type byte carries the device's result code, which
            // SetAddressResultTextId and ResetResultTextId map to text ids.
            result.byResult = answer->byType;
            return result;
        }
    }
}

} // namespace vexlo
