// The pages of the device setup sheet: the 24 page objects in the order the
// sheet constructs them, and the page set each model family gets, in the order
// the sheet adds them. Plain data; the sheet's widgets apply it.
#pragma once

#include "core/helpers.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace vexlo {

enum class SetupPage : uint8_t {
    Network,        // "Network"
    Mail,           // "Mail"
    Ftp,            // "FTP"
    Account,        // "Account"
    Peripheral,     // "Peripheral"
    General,        // "General"
    FilePath,       // "File Path"
    Alarm,          // "Alarm"
    K7zPeripheral,  // "Peripheral" (constructed, in no page set)
    AlarmTrigger,   // "R.E.T.R." (constructed, in no page set)
    OnlineUser,     // "Online User Info"
    ScheduleRecord, // "Schedule Record" (constructed, in no page set)
    AlarmList,      // "Alarm List"
    VideoSetting,   // "Video Setting" (constructed, in no page set)
    ServerTime,     // "Server Time Config"
    Ddns,           // "DDNS"
    Device,         // "Device"
    Detection,      // "Detection"
    Dvr,            // "DVR"
    NetworkBackup,  // "Network Backup"
    SearchList,     // "Search List"
    TimerRecord,    // "Timer Record"
    Date,           // "Date"
    RecordSetting,  // "Record Setting"
};
inline constexpr int kSetupPageCount = 24;

// The page's caption (its entry in the page tree).
std::string_view SetupPageCaption(SetupPage page);

// The pages a device of `family` gets, in the order they are added: family A
// 17 pages, 18 with "Alarm List" after "Alarm" when `hasPeripheralDvr`
// (CAttachedDeviceList::HasPeripheralDvr); B 12; C 11; D 8; no family none.
std::vector<SetupPage> SetupPageSet(ModelFamily family, bool hasPeripheralDvr);

} // namespace vexlo
