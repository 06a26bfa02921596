/*
 * Chooses from the model family and the firmware which system-config sections to read. It then
 * fetches them one by one into the matching copies in the state object, stopping at the first
 * failed read.
 */
#include "net/device_config.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "net/sys_cfg.h"

#include <array>
#include <mutex>
#include <span>
#include <string>

namespace vexlo {
namespace {

// The copy that section `read` fills.
std::span<uint8_t> CopyOf(AppState &app, const DeviceConfigRead &read)
{
    // The span views the state object's own storage, so GetSysCfg writes straight into the copy.
    switch (read.section) {
    case kSysCfgIP: return app.m_SysCfgIP;
    case kSysCfgONLINE: return app.m_SysCfgONLINE;
    case kSysCfgALARM: return app.m_SysCfgALARM;
    case kSysCfgSECURE: return app.m_SysCfgSECURE;
    case kSysCfgSMTP: return app.m_SysCfgSMTP;
    case kSysCfgFTP: return app.m_SysCfgFTP;
    case kSysCfgRS485: return app.m_SysCfgRS485;
    case kSysCfgPERI: return app.m_SysCfgPERI;
    case kSysCfgSNTP: return app.m_SysCfgSNTP;
    case kSysCfgDVRLIVE: return app.m_SysCfgDVRLIVE;
    case kSysCfgDVRREC: return app.m_SysCfgDVRREC;
    case kSysCfgPPPOE: return read.oldPppoe ? app.m_SysCfgPPPOEOld : app.m_SysCfgPPPOE;
    case kSysCfgDNS: return app.m_SysCfgDNS;
    default: return {}; // ALL fills every copy itself
    }
}

} // namespace

std::vector<DeviceConfigRead> DeviceConfigReads(ModelFamily family, std::string_view firmware)
{
    const SysCfgLayout layout = SysCfgLayoutOf(family);
    const bool compact = layout == SysCfgLayout::Compact;
    // Newer firmware gets one ALL read. Older firmware gets eleven reads: seven common sections,
    // two that depend on the layout, then PPPOE and DNS.
    if (FirmwareAtLeast(firmware, compact ? "0003" : "1024"))
        return {{kSysCfgALL, false}};
    const bool oldPppoe = HasOldPppoe(layout, firmware);
    std::vector<DeviceConfigRead> reads = {{kSysCfgIP},   {kSysCfgONLINE}, {kSysCfgALARM},
                                           {kSysCfgSECURE}, {kSysCfgSMTP}, {kSysCfgFTP},
                                           {kSysCfgRS485}};
    if (compact) {
        reads.push_back({kSysCfgPERI});
        reads.push_back({kSysCfgSNTP});
    } else {
        reads.push_back({kSysCfgDVRLIVE});
        reads.push_back({kSysCfgDVRREC});
    }
    // A Compact-layout device with firmware "0002" gets PERI and SNTP before PPPOE, and
    // HasOldPppoe decides which PPPOE copy that read fills.
    reads.push_back({kSysCfgPPPOE, oldPppoe});
    reads.push_back({kSysCfgDNS});
    return reads;
}

int LoadDeviceConfig(std::stop_token stop)
{
    AppState *app = g_lpApp;
    if (!app)
        return 0;
    for (const DeviceConfigRead &read : DeviceConfigReads(CurrentModelFamily(), CurrentFirmware())) {
        if (read.section == kSysCfgONLINE) {
            // A shorter reply than the section leaves zeros behind it, not the last device's bytes.
            std::lock_guard lock(app->m_csSysCfg);
            app->m_SysCfgONLINE.fill(0);
        }
        // A failure returns at once, and copies read earlier keep their new contents.
        if (!GetSysCfg(read.section, CopyOf(*app, read), stop))
            return 0;
    }
    return 1;
}

} // namespace vexlo
