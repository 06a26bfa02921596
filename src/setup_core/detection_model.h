// The Detection page's decisions, as plain data: rows per model, the texts of a
// row, what the motion-area editor is handed and what its result changes, the
// rows read from and written into DVRLIVE and ALARM, and how the live view is
// switched to the edited channel.
#pragma once

#include "net/sys_cfg_sections.h"
#include "setup_core/dvr_channel_rows.h"
#include "setup_core/motion_area_model.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexlo {

// Feature bit 128: "N.O.", "N.C." in place of "LOW", "HIGH".
inline constexpr uint32_t kAlarmInputNoNcFeature = 128;
// The alarm-input texts in list order: 0, 1, 2 ("OFF").
std::array<std::string_view, 3> AlarmInputTexts(bool noNc);
// A stored type above 2 reads "OFF".
std::string_view AlarmInputText(uint8_t type, bool noNc);
// "ON" for 1, "OFF" for anything else.
std::string_view DetectText(uint8_t detect);

// One channel as the page holds it (index i is channel i + 1). A stored
// alarm-input type or detection byte outside the choices is kept as it came.
struct DetectionRow {
    uint8_t detect = 0;
    uint8_t ls = 0, ss = 0, ts = 0, re = 0;
    uint8_t alarmInput = 0;
    MotionAreaMask mask{};
    bool operator==(const DetectionRow &) const = default;
};
using DetectionRows = std::array<DetectionRow, SysCfgDVRLIVE::kChannels>;
DetectionRows ReadDetectionRows(const SysCfgDVRLIVE &live, const SysCfgALARM &alarm);
// Row `i`'s detection values and mask into the model (its other fields, the
// Camera page's among them, stay as they are).
void WriteDetectionLive(SysCfgDVRLIVE &live, int i, const DetectionRow &row);
void WriteDetectionAlarm(SysCfgALARM &alarm, int i, const DetectionRow &row);

// What the editor shows and gives back: list indexes (-1 none) and numbers.
struct MotionEditValues {
    int32_t detectIndex = -1;
    int32_t alarmIndex = -1;
    int32_t ls = 0, ss = 0, ts = 0, re = 0;
    MotionAreaMask mask{};
};
// The row as the editor shows it: a detection byte other than 0/1 has no
// choice; an alarm-input type above 2 shows "OFF".
MotionEditValues EditorValuesOf(const DetectionRow &row);

struct DetectionEditChange {
    bool live = false;  // detection, LS, SS, TS, RE or the mask changed
    bool alarm = false; // the alarm-input type changed
};
// The editor ended with OK: a list left at what it was handed (or without a
// choice) keeps the stored byte; each number that differs is stored as a byte;
// a mask with any byte different is copied whole.
DetectionEditChange ApplyMotionEdit(DetectionRow &row, const MotionEditValues &handed,
                                    const MotionEditValues &result);

// How the live view follows an edited row.
enum class ChannelSwitch {
    None,          // the current attached device is no channel device, or the product is none of the three
    DeviceKey,     // the device's remote key for the channel (key number = row)
    SelectChannel, // the channel strip asks for channel row + 1
};
ChannelSwitch PlanChannelSwitch(bool currentIsChannelDevice, std::string_view productId, bool multiChannel,
                                uint8_t stripChannel);

} // namespace vexlo
