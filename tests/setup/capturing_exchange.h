// A command exchange that answers every request with one result and keeps
// each request's text and body, for page tests that check what a page sends.
#pragma once

#include "setup_core/page_context.h"

#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace vexlo::test {

struct Sent {
    std::string request;
    std::vector<uint8_t> body;
};

class CapturingExchange final : public CommandExchange {
public:
    std::string SessionId() const override { return "S1D"; }
    int Send(const CgiRequest &request, std::span<const uint8_t> body, std::span<uint8_t>, size_t *length,
             std::stop_token) override
    {
        m_Sent.push_back({request.GetRequestBuffer(), {body.begin(), body.end()}});
        if (length)
            *length = 0;
        return m_iResult;
    }
    std::vector<Sent> m_Sent;
    int m_iResult = 1;
};

} // namespace vexlo::test
