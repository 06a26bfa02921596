/*
 * Turns the DVRLIVE and ALARM sections into one row per channel for the Detection page and back,
 * and works out how a motion-area editor result changes a row. EditorValuesOf gives the editor
 * list indexes, using -1 for bytes that have no matching choice. ApplyMotionEdit compares the
 * result with what was handed and with the stored row, and reports which of the two sections must
 * be written. PlanChannelSwitch picks how the live view moves to the edited channel.
 */
#include "setup_core/detection_model.h"

#include <algorithm>

namespace vexlo {

std::array<std::string_view, 3> AlarmInputTexts(bool noNc)
{
    if (noNc)
        return {"N.O.", "N.C.", "OFF"};
    return {"LOW", "HIGH", "OFF"};
}

std::string_view AlarmInputText(uint8_t type, bool noNc)
{
    // Types above 2 are clamped to the OFF entry, so 7 reads OFF.
    return AlarmInputTexts(noNc)[std::min<uint8_t>(type, 2)];
}

std::string_view DetectText(uint8_t detect)
{
    return detect == 1 ? "ON" : "OFF";
}

DetectionRows ReadDetectionRows(const SysCfgDVRLIVE &live, const SysCfgALARM &alarm)
{
    DetectionRows rows;
    for (size_t i = 0; i < rows.size(); ++i) {
        DetectionRow &r = rows[i];
        // Each row takes its detection values from DVRLIVE and its alarm type from ALARM at the
        // same index i.
        r.detect = live.motion[i];
        r.ls = live.ls[i];
        r.ss = live.ss[i];
        r.ts = live.ts[i];
        r.re = live.re[i];
        r.mask = live.masks[i];
        r.alarmInput = alarm.inputTypes[i];
    }
    return rows;
}

void WriteDetectionLive(SysCfgDVRLIVE &live, int i, const DetectionRow &row)
{
    const auto at = static_cast<size_t>(i);
    live.motion[at] = row.detect;
    live.ls[at] = row.ls;
    live.ss[at] = row.ss;
    live.ts[at] = row.ts;
    live.re[at] = row.re;
    live.masks[at] = row.mask;
}

void WriteDetectionAlarm(SysCfgALARM &alarm, int i, const DetectionRow &row)
{
    alarm.inputTypes[static_cast<size_t>(i)] = row.alarmInput;
}

MotionEditValues EditorValuesOf(const DetectionRow &row)
{
    MotionEditValues v;
    // A detect byte of 2 or more gets -1 (no choice), so the editor shows nothing selected.
    v.detectIndex = row.detect <= 1 ? row.detect : -1;
    v.alarmIndex = std::min<uint8_t>(row.alarmInput, 2);
    v.ls = row.ls;
    v.ss = row.ss;
    v.ts = row.ts;
    v.re = row.re;
    v.mask = row.mask;
    return v;
}

DetectionEditChange ApplyMotionEdit(DetectionRow &row, const MotionEditValues &handed,
                                    const MotionEditValues &result)
{
    DetectionEditChange change;
    // Three conditions must all hold: a choice was made, it moved away from what was handed, and
    // it differs from the stored type. A stored type of 5, shown as OFF (2) and left at OFF, keeps
    // 5.
    if (result.alarmIndex >= 0 && result.alarmIndex != handed.alarmIndex && result.alarmIndex != row.alarmInput) {
        row.alarmInput = static_cast<uint8_t>(result.alarmIndex);
        change.alarm = true;
    }
    // Numbers are compared as int32 and stored cut to a byte; any difference sets live.
    const auto take = [&](uint8_t &stored, int32_t value) {
        if (static_cast<int32_t>(stored) != value) {
            stored = static_cast<uint8_t>(value);
            change.live = true;
        }
    };
    // Same rule as the alarm list: a detect choice left at its handed value, or at -1, keeps a
    // stored byte above 1.
    if (result.detectIndex >= 0 && result.detectIndex != handed.detectIndex)
        take(row.detect, result.detectIndex);
    take(row.ls, result.ls);
    take(row.ss, result.ss);
    take(row.ts, result.ts);
    take(row.re, result.re);
    if (result.mask != row.mask) {
        row.mask = result.mask;
        change.live = true;
    }
    return change;
}

ChannelSwitch PlanChannelSwitch(bool currentIsChannelDevice, std::string_view productId, bool multiChannel,
                                uint8_t stripChannel)
{
    // Checked in order: no switch unless the device is a channel device with a known row count;
    // then the device key when the view is single-channel or the strip reports channel 0.
    if (!currentIsChannelDevice || DvrRowCount(productId) == 0)
        return ChannelSwitch::None;
    if (!multiChannel || stripChannel == 0)
        return ChannelSwitch::DeviceKey;
    return ChannelSwitch::SelectChannel;
}

} // namespace vexlo
