// The attached-device list rebuilt after the setup sheet changed the devices
// behind the logged-in device: from PERI (the video server's two peripherals)
// or from RS485 (a recorder's per-channel devices). The main window calls
// these on the UI thread and then moves its panel items.
#pragma once

#include "core/attached_device_list.h"
#include "core/sys_cfg_copies.h"

#include <array>
#include <cstdint>

namespace vexlo {

// Device types the RS485 rows give.
inline constexpr uint8_t kTypeRs485Ptz = 11; // kind PTZ
inline constexpr uint8_t kTypeRs485PtzPelco = 18; // kind PTZ, protocol P-D

// The two peripherals of PERI as channel devices (baud, ID, model code);
// peripheral 1 current when `currentChannel` is 1, else peripheral 2.
void RefreshDevicesFromPeri(
    CAttachedDeviceList &list, const std::array<uint8_t, kSysCfgPERIBytes> &peri, uint8_t currentChannel);

// The 16 RS485 rows. A multi-channel recorder: the list becomes the recorder
// (keeping the type of its first channel device) and the 16 rows as channel
// devices, the current position kept. Otherwise the channel devices stay and
// the rows follow as RS485 devices; a current RS485 device stays current at
// its position when that row is a PTZ, else the first channel device becomes
// current. True when the main window's PTZ control button is to be reset
// (state 0, its "on" tool tip).
bool RefreshDevicesFromRs485(
    CAttachedDeviceList &list, const std::array<uint8_t, kSysCfgRS485Bytes> &rs485, bool multiChannel);

} // namespace vexlo
