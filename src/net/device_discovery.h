// Device discovery and remote network setting by UDP broadcast: the search
// (collect answers for a window of time), the set-address and the reset
// requests, and the checks that run before anything is sent.
//
// Order of every exchange: the answer socket is bound to port 3332 first, then
// the request is broadcast, so that a fast answer is never lost.
//
// The sockets sit behind IDiscoveryTransport, so that the engine runs in tests
// without a network; the UDP form refuses to send while a test guard says the
// process is not inside a test's own network namespace (see
// DiscoveryNetworkAllowed).
#pragma once

#include "net/search_packet.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo {

enum class DiscoveryWait { Datagram, Timeout, Error, Stopped };
enum class BroadcastResult { Sent, NotSent, SendFailed };

class IDiscoveryTransport {
public:
    virtual ~IDiscoveryTransport() = default;
    // Opens the answer socket on 0.0.0.0:3332; every later wait also ends when
    // `stop` is requested. False when it cannot be created or bound.
    virtual bool OpenAnswerSocket(std::stop_token stop) = 0;
    // Waits up to `timeoutMs` for one datagram on the answer socket and returns
    // it whole (an empty datagram too; a datagram longer than a few kilobytes
    // may be cut, which no valid answer is).
    virtual DiscoveryWait ReceiveAnswer(std::vector<uint8_t> &datagram, uint32_t timeoutMs) = 0;
    virtual void CloseAnswerSocket() = 0;
    // One datagram from `localAddress`:3333 to 255.255.255.255:7777. NotSent when
    // the socket could not be created, configured or bound (or the guard refused);
    // SendFailed when the send itself failed.
    virtual BroadcastResult Broadcast(std::span<const uint8_t> datagram, const std::string &localAddress) = 0;
};

// The UDP form over CBlockingSocket.
std::unique_ptr<IDiscoveryTransport> MakeUdpDiscoveryTransport();

// The guard of the UDP form. Without the environment variable
// VEXLO_DISCOVERY_GUARD it is always true (the client's own use). With it (test
// programs set it) discovery sockets may be used only inside a network
// namespace other than the one named by VEXLO_OUTER_NETNS (the text of
// /proc/self/ns/net of the process that created the namespace).
bool DiscoveryNetworkAllowed();

// A search answer as the dialog lists it.
struct SearchEntry {
    int nNumber = 0; // 0 for the first answer, counting up
    std::string strIP;
    std::string strMac; // lower-case "xx:xx:xx:xx:xx:xx"
    uint32_t nPort = 0;
    uint8_t byType = kDeviceTypeVideoServer; // normalised (NormalizeDeviceType)
    std::string strMask;
    std::string strGateway;
    std::string strDns;
    bool bPrevious = false; // the MAC's fifth and sixth bytes are the last connection's
};

// The entry of a search answer; "PREVIOUS" when the answer's fifth and sixth
// MAC bytes equal the settings "Last Connection MAC1" and "Last Connection MAC2".
SearchEntry MakeSearchEntry(const SearchPacket &answer, int number, uint16_t lastMac1, uint16_t lastMac2);

// A search keeps at most this many answers; later ones are not listed.
inline constexpr int kMaxSearchEntries = 256;

// The detail fields of the dialog as typed.
struct DetailTexts {
    std::string strIP;
    std::string strMac;
    std::string strPort;
    std::string strMask;
    std::string strGateway;
    std::string strDns;
};
// Empty when every field is valid (`out` filled), else a message naming the
// first bad field. The web port must be 1 to `maxPort` (9999 for typed values,
// the edit's limit).
std::string CheckDetailTexts(const DetailTexts &texts, uint16_t maxPort, DeviceNetworkSettings &out);
// The web port alone: empty with `port` set, or the message.
std::string CheckWebPortText(std::string_view text, uint16_t maxPort, uint16_t &port);

// 0 when user name and password are each 1 to 15 bytes, else the message id:
// 4080 for the user name, 4049 for the password.
int CheckCredentials(std::string_view user, std::string_view password);

// The message id of a set-address (4005, 4081, 4102, 4004) or reset (4062,
// 4081, 4102, 4061) result code.
int SetAddressResultTextId(uint8_t result);
int ResetResultTextId(uint8_t result);

class CDeviceDiscovery {
public:
    explicit CDeviceDiscovery(std::shared_ptr<IDiscoveryTransport> transport);

    enum class SearchEnd { Finished, BindFailed, Stopped };
    // One search on the calling thread: bind 3332, broadcast the search request
    // from `localAddress`, then while less than the search window has passed wait
    // up to the answer wait for a datagram; a time-out or a receive error ends
    // it. Every 76-byte datagram is an answer and goes to `onAnswer` (at most
    // kMaxSearchEntries); other datagrams are ignored. A failed send shows
    // "SendBroadCast is wrong" and the search goes on (it gets no answer).
    SearchEnd Search(const std::string &localAddress, std::stop_token stop,
                     const std::function<void(const SearchPacket &answer)> &onAnswer);

    enum class RequestEnd { Answered, SocketFailed, Timeout, ReceiveError, Stopped };
    struct RequestResult {
        RequestEnd end = RequestEnd::Timeout;
        uint8_t byResult = 0; // the answer's result code when Answered
    };
    // Binds 3332, broadcasts a set-address or reset request from `localAddress`
    // and waits up to `waitMs` for the answer of the target device: only a
    // 76-byte datagram whose MAC is the request's counts; anything else is
    // ignored and the wait goes on for the rest of the time. The request's bytes
    // are wiped after the send.
    RequestResult SendRequest(const SearchPacket &request, const std::string &localAddress, uint32_t waitMs,
                              std::stop_token stop);

private:
    void BroadcastPacket(const SearchPacket &packet, const std::string &localAddress);

    std::shared_ptr<IDiscoveryTransport> m_transport;
};

} // namespace vexlo
