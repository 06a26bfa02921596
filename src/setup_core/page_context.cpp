/*
 * Binds the command exchange to the process's login. The session id comes from the global cookie
 * holder, and each send goes through TruneSendCommand with the command time-out for both
 * time-outs.
 */
#include "setup_core/page_context.h"

#include "net/cgi_channel.h"
#include "platform/timings.h"

namespace vexlo {

std::string ChannelCommandExchange::SessionId() const
{
    return g_szSessionID.Get();
}

int ChannelCommandExchange::Send(const CgiRequest &request, std::span<const uint8_t> body, std::span<uint8_t> reply,
                                 size_t *replyLength, std::stop_token stop)
{
    // An invalid request sends nothing and counts as failed.
    if (!request.IsValid())
        return 0;
    const uint32_t timeoutMs = Ms(Timing::CommandTimeout);
    return TruneSendCommand(request.GetCommand(), request.GetRequestBuffer(), body.empty() ? nullptr : body.data(),
                            body.size(), nullptr, reply, replyLength, timeoutMs, timeoutMs, stop);
}

} // namespace vexlo
