// The process-wide state object behind g_lpApp. It grows member group by member
// group as the client's parts are built; each group names its owner.
#pragma once

#include <cstdint>
#include <string>

namespace vexlo {

struct AppState {
    // Device identity from the login and the device info (login and session).
    std::string m_strProductID;
    uint8_t m_bMultiChannel = 0;
    uint32_t m_dwFeatureMask = 0;
};

// The one state object; null before start-up creates it and after exit deletes it.
extern AppState *g_lpApp;

} // namespace vexlo
