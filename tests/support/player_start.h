// The player link's waits for tests that need a player to start, follow and be
// told, and that test none of those waits: a new program can take many seconds
// to start and report on a busy machine (sanitizer builds, parallel tests), so
// they are fixed past any such pace.
#pragma once

#include "backup/core/player_link.h"
#include "support/time_scale.h"

#include <string>

namespace vexlo::test {

// A start that must succeed: the hello wait is not what is tested.
inline PlayerLinkStart StartWithUntestedHelloWait(CPlayerLink &link, const std::string &target)
{
    ScopedTiming hello(Timing::PlayerHelloWait);
    return link.Start(true, target, {});
}

// Every wait of the link on the player, for a test with the real player.
struct UntestedPlayerWaits {
    ScopedTiming hello {Timing::PlayerHelloWait};
    ScopedTiming lock {Timing::PlayerLockWait};
    ScopedTiming send {Timing::PlayerSendTimeout};
};

} // namespace vexlo::test
