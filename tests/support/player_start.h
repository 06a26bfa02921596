// Starts a player link with the timings table unscaled. Tests scale the table
// for their lock and receive waits, but a new program can take seconds to
// start and report on a busy machine (sanitizer builds, parallel tests), so
// the hello wait of a start that must succeed is never scaled down.
#pragma once

#include "backup/core/player_link.h"
#include "support/time_scale.h"

#include <string>

namespace vexlo::test {

inline PlayerLinkStart StartWithRealWaits(CPlayerLink &link, const std::string &target)
{
    ScopedTimeScale real(1.0);
    return link.Start(true, target, {});
}

} // namespace vexlo::test
