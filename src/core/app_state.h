// The process-wide state object behind g_lpApp. It grows member group by member
// group as the client's parts are built; each group names its owner.
#pragma once

#include "core/attached_device_list.h"
#include "core/settings.h"
#include "core/sys_cfg_copies.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace vexlo {

// The system-configuration section copies (m_SysCfgINF ... m_SysCfgPERI) come
// from SysCfgCopies, so that a whole-configuration read can unpack them in one step.
struct AppState : SysCfgCopies {
    // Device identity from the login and the device info (login and session).
    std::string m_strProductID;
    uint8_t m_bMultiChannel = 0;
    uint32_t m_dwFeatureMask = 0;
    std::string str_FWVersion;
    // The devices behind the logged-in device (logins, main window, setup sheet).
    CAttachedDeviceList C_ControlD;

    // Local settings (Setting.ini) and the turbo repeat step loaded and saved with them.
    CSettingINI m_Setting;
    uint8_t m_byTurboStep = 5;

    // Guards the SysCfgCopies members: the system-config exchange writes them on
    // the calling thread (login, main window, setup pages); readers take it too.
    std::mutex m_csSysCfg;
};

// The one state object; null before start-up creates it and after exit deletes it.
extern AppState *g_lpApp;

} // namespace vexlo
