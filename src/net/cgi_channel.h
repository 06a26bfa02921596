// The command channel: every CGI command goes to the device over a fresh TCP
// connection as one HTTP/1.1 GET (with an optional body), and the reply header is
// read to its blank line and, on status 200, the body into the caller's buffer.
// The channel also owns the session id, the local address sent as "Host:", and
// the pending change of the device's address or port that the next 200 reply
// applies.
#pragma once

#include "core/settings.h" // DeviceAddressMutex()

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

namespace vexlo {

class CSettingINI;

// The channel's fixed buffers: the whole request (header and body) and the
// reply header with the body must each fit 4096 bytes.
inline constexpr size_t kCommandBufferBytes = 4096;
// Each reply-header receive takes at most this many bytes, at most this often.
inline constexpr size_t kReplyPieceBytes = 1460;
inline constexpr int kReplyHeaderReceives = 30;
inline constexpr size_t kSessionIdMaxLength = 63;

// A text that several threads read and write.
class SharedText {
public:
    explicit SharedText(size_t maxLength = std::string::npos) : m_maxLength(maxLength) {}
    std::string Get() const;
    void Set(std::string_view text); // cut to the maximum length
    void Clear() { Set({}); }
    bool IsEmpty() const;

private:
    mutable std::mutex m_mutex;
    std::string m_text;
    size_t m_maxLength;
};

// The session id of the current login (at most 63 characters). Cleared before
// every login, filled from the login reply, sent as "Cookie" by later commands
// when not empty. Never written to a log.
extern SharedText g_szSessionID;
// This machine's IPv4 address as dotted text: the "Host:" header of every request.
extern SharedText g_strLocalAddress;

// A new web port or device address, set by the network settings page when it
// sends new settings; the next 200 reply of any command moves it into the
// settings and clears it.
class PendingNetworkChange {
public:
    void Clear();
    void SetPort(uint16_t port);
    void SetAddress(std::string_view address);
    std::optional<uint16_t> Port() const;
    std::optional<std::string> Address() const;
    // Moves what is pending into `settings` and clears it. The caller holds
    // DeviceAddressMutex().
    void ApplyLocked(CSettingINI &settings);

private:
    mutable std::mutex m_mutex;
    uint16_t m_wWebPort = 0;
    bool m_bPortPending = false;
    bool m_bAddressPending = false;
    std::string m_strAddress;
};

extern PendingNetworkChange g_PendingNetworkChange;

// The request header, line by line as the device expects it (each line ends CR LF):
// "GET <target> HTTP/1.1", "Accept: */* ", "Accept-Language: zh-tw",
// "Content-Length: <n>" (only with a body), "Accept-Encoding: gzip, deflate",
// the User-Agent line, "Host: <host>", "Connection: Keep-Alive", an empty line.
// Senders on their own sockets (stream, upload, download) pass no body length.
std::string BuildRequestHeader(std::string_view target, std::optional<size_t> bodyLength, std::string_view host);

// Sends command `command` with the request target `request` (from CgiRequest)
// and the optional body (`body` null: no body and no Content-Length line).
// Returns 1 when the device answered 200 (command 13: as soon as the request is
// sent; nothing is read), 0 otherwise. On a status other than 200 that status
// goes to `*status`; on any other failure `*status` is untouched.
// The body of a 200 reply goes to `reply` (empty: not read) and its length to
// `*replyLength`. A body that stops early (time-out, closed connection) still
// gives 1: `*replyLength` then is less than the announced length, and callers
// that need a whole body compare the length. A request over 4096 bytes, a reply
// header that does not end within 4096 bytes, and an announced body larger than
// `reply` (or 4096 bytes) give 0; nothing is written outside the buffers.
// Time-outs are per wait. A stop of `stop` ends every wait at once (result 0).
int TruneSendCommand(uint8_t command, std::string_view request, const void *body, size_t bodyLength, int *status,
                     std::span<uint8_t> reply, size_t *replyLength, uint32_t sendTimeoutMs,
                     uint32_t receiveTimeoutMs, std::stop_token stop = {});

} // namespace vexlo
