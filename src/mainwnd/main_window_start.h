// The start of the main window after a successful login: the device's
// capabilities (/Getdeviceinfo.cgi), the attached-device list, the tables and
// settings adapted to the model and firmware, the section reads and fixes, the
// window's controls with the channel strip and the function panel, and at the
// end the release of the live receive thread and the session's life-time count,
// followed by the device configuration read.
//
// Split in two: StartQuery (the exchanges with the device and the decisions
// over plain data; no window) and BuildUi (the window, UI thread), so that the
// device side runs against the simulator without a window. Both run on the UI
// thread before the window is shown.
#pragma once

#include "core/attached_device_list.h"
#include "core/helpers.h"
#include "core/sys_cfg_copies.h"
#include "mainwnd/strip_buttons.h"
#include "mainwnd/vexlo_dlg.h"
#include "net/login_exchange.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo {

inline constexpr int kStartMsgConfigFailed = 4029; // "Get config Error!! Please Try again!!"
inline constexpr const char *kStartStatusText = "Start to get image!!";
inline constexpr const char *kWindowTitlePrefix = "Ostrevane : ";

// ---- Decisions over plain data ----

// "Selected Channel" made valid for the product at the window's start: the
// re-login's clamp, and "K7Z3", "K7Z5", "K7Z7" and "K5L1" always channel 2.
uint8_t StartSelectedChannel(std::string_view product, uint8_t channel);

// The attached devices the device info describes: the linked device or the
// masters (family A: master type 1 is 11), then, when R.E.T.R. applies, the
// list is started anew with the recorder of a multi-channel DVR ("K9P2" type
// 19, "K9P4" 22, "K9P6" 23), then the slaves (channel devices on a
// multi-channel device, else RS485 devices). `retr` is the R.E.T.R. value the
// start keeps for later (0 when it does not apply).
struct StartDevices {
    std::vector<AttachedDeviceEntry> entries;
    uint8_t retr = 0;
};
StartDevices StartAttachedDevices(const DeviceInfoValues &values, std::string_view product, bool retrApplies,
                                  bool multiChannel);

// The channel device made current: family A multi-channel the entry of
// "Selected Channel", family A otherwise and family D entry 0, family C entry 0
// only for channel 2, family B entry 0 for channel 1 else entry 1; nullopt
// keeps the current entry.
std::optional<uint8_t> StartCurrentEntry(ModelFamily family, bool multiChannel, uint8_t selectedChannel);

// The user class of a device user level: 30 SUPERVISOR (0), 20 HIGH USER (1),
// 0 GUEST (2), any other NORMAL USER (3).
uint8_t UserClassOfLevel(uint16_t level);

// The device name: the SYSTEM section's title (16 bytes, up to the first zero).
std::string SystemDeviceName(std::span<const uint8_t, kSysCfgSYSTEMBytes> system);

// The INF section's model text begins "LMT-816": its 8 bytes become "LMT-816"
// and a zero byte. False (and nothing changed) for any other text.
bool FixLmt816Model(std::array<uint8_t, kSysCfgINFBytes> &inf);

// Whether the SECURE section has `user` start a manual recording when it logs
// in: the first user of that name in the section's user list (the maximum of
// accounts counts it, clamped to the 11 names the section holds) with its bit
// set in the login-record flags (users 0-7 only).
bool SecureUserStartsRecording(std::span<const uint8_t, kSysCfgSECUREBytes> secure, std::string_view user);

// ---- The start ----

// What the start reaches beyond the window and the state object.
struct MainWindowStartLinks {
    // The device configuration read (1 every section read); LoadDeviceConfig
    // when empty.
    std::function<int()> loadDeviceConfig;
    // Family C: the camera control bar, created and shown beside the window;
    // when empty the window has none (written to the debug trace).
    std::function<void(CVexloDlg &window)> createCameraBar;
};

class CMainWindowStart {
public:
    explicit CMainWindowStart(MainWindowStartLinks links = {});
    ~CMainWindowStart();
    CMainWindowStart(const CMainWindowStart &) = delete;
    CMainWindowStart &operator=(const CMainWindowStart &) = delete;

    // The device side: 1 when the window may be built; 0 when the device info
    // could not be read or the product is of no known family.
    int StartQuery(std::stop_token stop = {});
    // The window's controls and the session's start. 1.
    int BuildUi(CVexloDlg &window);
    // Both, as the window's initialisation: 0 stops after the device side (the
    // window stays empty and the live threads wait).
    int Run(CVexloDlg &window);
    // Before the window goes: no strip, panel, R.E.T.R. button or layout call
    // reaches it any more.
    void Detach();

private:
    MainWindowStartLinks m_links;
    uint8_t m_byRetr = 0;
    std::unique_ptr<CChannelStripButtons> m_pStripView;
    std::unique_ptr<CFunctionPanelButtons> m_pPanelView;
};

// The window's links to the device-type table, the channel strip and the
// function panel.
MainWindowLinks StartWindowLinks();

} // namespace vexlo
