// A command exchange that has no session and answers no command: for page tests
// whose pages must not reach the device.
#pragma once

#include "setup_core/page_context.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string>

namespace vexlo::test {

class NoExchange final : public CommandExchange {
public:
    std::string SessionId() const override { return {}; }
    int Send(const CgiRequest &, std::span<const uint8_t>, std::span<uint8_t>, size_t *, std::stop_token) override
    {
        return 0;
    }
};

} // namespace vexlo::test
