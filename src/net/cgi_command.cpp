/*
 * Puts the session id first as the "Cookie" pair, then sends the request without a body, with no
 * status output and one time-out for both directions.
 */
#include "net/cgi_command.h"

#include "net/cgi_channel.h"
#include "platform/timings.h"

namespace vexlo {

CgiRequest SessionCgiRequest(uint8_t command, std::string_view sessionId)
{
    CgiRequest request(command);
    if (!sessionId.empty())
        request.AddParam("Cookie", sessionId);
    return request;
}

int SendSessionCommand(const CgiRequest &request, std::span<uint8_t> reply, size_t *replyLength,
                       std::stop_token stop)
{
    // An invalid request (a command number out of range, or a refused pair) gives 0 before any
    // connection is made.
    if (!request.IsValid())
        return 0;
    const uint32_t timeoutMs = Ms(Timing::CommandTimeout);
    return TruneSendCommand(request.GetCommand(), request.GetRequestBuffer(), nullptr, 0, nullptr, reply,
                            replyLength, timeoutMs, timeoutMs, stop);
}

} // namespace vexlo
