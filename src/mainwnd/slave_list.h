// The slave refresh of a multi-channel recorder: /PTZReset.cgi answers the PTZ
// cameras on the recorder's bus as "SLAVENUM=<n>;" followed, per camera, by
// "SID=<id>;STYPE=<t>;SPROTOCOL=<p>;", and the attached-device list is rebuilt
// as the recorder itself followed by those cameras. The reply is device input:
// it is read with bounds, and a reply that does not read as a report is
// refused whole.
#pragma once

#include "core/attached_device_list.h"
#include "net/login_exchange.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo {

inline constexpr int kSlaveMsgSendFailed = 4065; // "Send command to device is failed !!"

// Slaves a report can name: the attached-device list holds 30 entries, the
// recorder itself among them.
inline constexpr int kSlaveReportMax = 29;

// The cameras of a report, in order: STYPE 1 is a PTZ slave (type 11), any
// other STYPE the device type itself; a type 11 with SPROTOCOL 1 is PELCO (18).
// No "SLAVENUM" reads as no camera. The count is taken as at most 29; the
// records are searched forward, SID, STYPE and SPROTOCOL each after the one
// before, and the first record that lacks one of them ends the list (it is not
// added). nullopt (a malformed report) when SLAVENUM, SID, STYPE or SPROTOCOL
// holds no plain decimal number, a SID is above 255, or a type is outside the
// device types.
std::optional<std::vector<AttachedSlave>> ParseSlaveReport(std::string_view reply);

// Sends /PTZReset.cgi (Cookie when there is a session), time-outs
// Timing::CommandTimeout; the reply text, nullopt when the exchange failed.
std::optional<std::string> SendPtzReset(std::stop_token stop = {});
// Both: the cameras, nullopt when the exchange failed or the report is malformed.
std::optional<std::vector<AttachedSlave>> RequestSlaveReport(std::stop_token stop = {});

// The list after a refresh: the device itself (type `deviceType`), then each
// camera as a channel device at 2400 baud.
std::vector<AttachedDeviceEntry> SlaveListEntries(uint8_t deviceType, const std::vector<AttachedSlave> &slaves);

// Family A multi-channel devices only (1 at once for any other). Sends
// /PTZReset.cgi and rebuilds the list in one step (the R.E.T.R. state is
// cleared and the device becomes current, as a reset does). 1 done; 0 when
// the request failed or the report is malformed: message 4065 and the list
// stays.
int RefreshSlaveList(std::stop_token stop = {});

} // namespace vexlo
