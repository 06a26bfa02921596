// Fuzz target: the command channel's whole reply handling (TruneSendCommand)
// against a device on a loopback listener (127.0.0.1 only) that answers with
// the input. The first byte chooses the caller's reply buffer, the second how
// many pieces the reply is sent in; the rest is the reply, header and body.
#include "fuzz_check.h"

#include "core/app_state.h"
#include "net/cgi_channel.h"
#include "net/cgi_reply.h"
#include "net/cgi_request.h"
#include "net/loopback.h"

#include <netinet/tcp.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace vexlo;

namespace {

constexpr int kPeerWaitMs = 5000; // a bound for the device's waits; never reached when the channel works

bool WaitReadable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, kPeerWaitMs) == 1;
}

// The device's side of one exchange: reads the request to its blank line,
// sends the reply in `pieces` writes and ends the connection with a reset, so
// that neither end is left in TIME_WAIT (thousands of exchanges a second
// would otherwise tie up the machine's local ports). The channel reads what
// came before the reset as it reads what comes before a close.
void ServeOnce(int listener, const std::vector<uint8_t> &reply, size_t pieces)
{
    if (!WaitReadable(listener))
        return;
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos && WaitReadable(fd)) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, static_cast<size_t>(n));
    }
    const size_t piece = std::max<size_t>(1, (reply.size() + pieces - 1) / pieces);
    for (size_t at = 0; at < reply.size();) {
        const ssize_t n = ::send(fd, reply.data() + at, std::min(piece, reply.size() - at), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        at += static_cast<size_t>(n);
    }
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
}

struct Device {
    test::LoopbackListener listener;
    AppState app;

    Device()
    {
        app.m_Setting.m_strDeviceAddress = "127.0.0.1";
        app.m_Setting.m_wWebPort = listener.Port();
        g_lpApp = &app;
        g_strLocalAddress.Set("127.0.0.1");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static Device device;
    static constexpr size_t kCapacities[] = {0, 1, 16, 100, 1460, 4095, 4096, 8192};
    const size_t capacity = kCapacities[data[0] % std::size(kCapacities)];
    const size_t pieces = 1 + data[1] % 4;
    const std::vector<uint8_t> replyBytes(data + 2, data + size);

    std::thread peer(ServeOnce, device.listener.Fd(), std::cref(replyBytes), pieces);
    // The caller's buffer on a heap block of its own size.
    std::vector<uint8_t> body(capacity);
    int status = -1;
    size_t length = 777;
    const int result = TruneSendCommand(kCgiGetVersion, "/GetVersion.cgi", nullptr, 0, &status,
                                        std::span<uint8_t>(body.data(), body.size()), &length, 2000, 2000);
    peer.join();

    // What the channel must have made of the reply.
    const ReplyHeaderParse header = ParseReplyHeader(replyBytes, kCommandBufferBytes);
    if (header.result != ParseResult::Ok) {
        FUZZ_CHECK(result == 0 && status == -1 && length == 777);
        return 0;
    }
    if (header.value.status != 200) {
        FUZZ_CHECK(result == 0 && status == header.value.status && length == 777);
        return 0;
    }
    FUZZ_CHECK(status == -1);
    const size_t announced = header.value.contentLength.value_or(0);
    if (announced == 0 || capacity == 0) {
        FUZZ_CHECK(result == 1 && length == 0);
        return 0;
    }
    if (announced > std::min(capacity, kCommandBufferBytes)) {
        FUZZ_CHECK(result == 0 && length == 777);
        return 0;
    }
    // A body that stops early still counts; what came is in the buffer.
    const size_t expected = std::min(announced, replyBytes.size() - header.consumed);
    FUZZ_CHECK(result == 1 && length == expected);
    FUZZ_CHECK(std::equal(body.begin(), body.begin() + static_cast<long>(expected),
                          replyBytes.begin() + static_cast<long>(header.consumed)));
    return 0;
}
