// The slave refresh of a multi-channel recorder: /PTZReset.cgi answers the PTZ
// cameras on the recorder's bus (SLAVENUM with SID, STYPE and SPROTOCOL per
// camera), and the attached-device list is rebuilt as the recorder itself
// followed by those cameras.
#pragma once

#include "core/attached_device_list.h"

#include <cstdint>
#include <stop_token>
#include <string_view>
#include <vector>

namespace vexlo {

inline constexpr int kSlaveMsgSendFailed = 4065; // "Send command to device is failed !!"

// The list after a refresh: the device itself (type `deviceType`), then each
// slave of the reply (at most 30 in all) as a channel device at 2400 baud.
std::vector<AttachedDeviceEntry> SlaveListEntries(uint8_t deviceType, std::string_view reply);

// Family A multi-channel devices only (1 at once for any other). Sends
// /PTZReset.cgi and rebuilds the list in one step (the R.E.T.R. state is
// cleared and the device becomes current, as a reset does). 1 done; 0 when
// the request failed: message 4065 and the list stays.
int RefreshSlaveList(std::stop_token stop = {});

} // namespace vexlo
