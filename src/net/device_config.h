// Reading the device's whole system configuration into the state object's
// section copies before the setup sheet is built, and at the main window's
// start.
//
// The reads run on the calling thread and block it while the device answers
// (the setup command runs them on a worker of the main window, which a stop
// ends at its next wait); each read has the configuration-read time-outs of
// the system-config exchange. The copies are written under AppState::m_csSysCfg.
#pragma once

#include "core/helpers.h"

#include <cstdint>
#include <stop_token>
#include <string_view>
#include <vector>

namespace vexlo {

// One read of LoadDeviceConfig: a section, and for PPPOE whether it lands in
// the older layout's copy (m_SysCfgPPPOEOld).
struct DeviceConfigRead {
    uint8_t section = 0; // SysCfgSectionNumber
    bool oldPppoe = false;
};

// The reads, in order, for a device of `family` with firmware text `firmware`:
// one ALL read unless the firmware is older than the family's threshold
// ("0003" for B, C and D; "1024" for A and any other product), else section by
// section. A firmware text that is not four characters counts as not older.
std::vector<DeviceConfigRead> DeviceConfigReads(ModelFamily family, std::string_view firmware);

// Reads the logged-in device's configuration into g_lpApp's section copies
// (ONLINE cleared first). 1 when every read succeeded; 0 at the first failure,
// which ends the reads.
int LoadDeviceConfig(std::stop_token stop = {});

} // namespace vexlo
