// The common form of a device command after the login: the request starts with
// "Cookie" = the session id when there is one, goes out without a body, and
// waits the command channel's usual time-out in each direction.
#pragma once

#include "net/cgi_request.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string_view>

namespace vexlo {

// A request of `command` whose first pair is "Cookie" = `sessionId`, or no pair
// when `sessionId` is empty. A session id that cannot stand in a request line
// makes the request invalid, so that it is never sent.
CgiRequest SessionCgiRequest(uint8_t command, std::string_view sessionId);

// Sends `request` without a body, both time-outs Timing::CommandTimeout. The
// body of a 200 reply goes to `reply` (empty: not read) and its length to
// `*replyLength`. 1 when the device answered 200, else 0.
int SendSessionCommand(const CgiRequest &request, std::span<uint8_t> reply = {}, size_t *replyLength = nullptr,
                       std::stop_token stop = {});

} // namespace vexlo
