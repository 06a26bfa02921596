// The per-channel rows of a recorder's Camera and Device setup pages: what
// each row holds, how it is read from and written into the section copies,
// how an edit pop-up's values change a row, and the filters of the pop-ups'
// edits. Pure functions over plain data; the pages apply them to their
// widgets. The caller holds the sections' lock around Read/Write.
#pragma once

#include "core/sys_cfg_copies.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexlo {

inline constexpr int kDvrChannels = 16;

// Rows a recorder's channel lists show by its product id: "K9P2" 16, "K9P4" 8,
// "K9P6" 4, any other 0.
int DvrRowCount(std::string_view productId);
// The number column's text of row `row` (0-based): "%2d" of row + 1.
std::string DvrRowNumber(int row);

// ---- Camera page ----

inline constexpr size_t kCameraTitleChars = 6;

struct CameraRow {
    std::string title; // at most 6 characters (to the first zero byte)
    uint8_t brightness = 0, contrast = 0, saturation = 0, hue = 0;
    uint8_t covert = 0; // 0 no, 1 yes
    uint8_t record = 0; // 0 no, 1 yes
};

// The 16 camera rows from DVRLIVE (titles, brightness, contrast, saturation,
// hue, covert) and DVRREC (record flags).
std::array<CameraRow, kDvrChannels> ReadCameraRows(const SysCfgCopies &images);
// Writes row `channel` (0-based) into DVRLIVE and DVRREC: only that channel's
// camera bytes; every other byte (other channels, the detection fields, the
// timer slots) stays as it is.
void WriteCameraRow(SysCfgCopies &images, int channel, const CameraRow &row);

// What the camera edit pop-up gives back on OK. A list index of -1 (nothing
// chosen) keeps the stored byte.
struct CameraEditValues {
    int32_t brightness = 0, contrast = 0, saturation = 0, hue = 0;
    std::string title;
    int32_t covertIndex = -1;
    int32_t recordIndex = -1;
};
struct CameraEditResult {
    bool liveChanged = false; // a DVRLIVE value of the row changed
    bool recChanged = false; // the record flag changed
};
CameraEditResult ApplyCameraEdit(CameraRow &row, const CameraEditValues &values);

// The title edit's filter: a text longer than 6 characters is cut to 6
// (`cut` set: the "limited to 6 characters" message is due); then only "0"-"9"
// and "A"-"Z" stay, "a"-"z" turned upper case.
struct TitleFilterResult {
    std::string text;
    bool cut = false;
};
TitleFilterResult FilterCameraTitle(std::string_view text);

// A number edit of a pop-up: its digits as a number clamped to 0..`max`;
// none when no digit is left (the edit keeps its previous value).
std::optional<int32_t> ClampedDigits(std::string_view text, int32_t max = 255);

// ---- Device page ----

struct DeviceRow {
    uint8_t kind = 0; // 0 camera, 1 PTZ
    uint8_t id = 0; // address on the RS485 line
    uint8_t protocol = 0; // 0 normal, 1 P-D
    uint32_t baud = 0;
};

std::array<DeviceRow, kDvrChannels> ReadDeviceRows(const SysCfgCopies &images);
// All 16 rows into RS485; every other byte stays.
void WriteDeviceRows(SysCfgCopies &images, const std::array<DeviceRow, kDvrChannels> &rows);

// The rate list's index of `baud` (2400 ... 115200); -1 for any other rate.
int DeviceRateIndex(uint32_t baud);

// What the device edit pop-up gives back on OK (the ID already checked to lie
// in 0..255). A list index of -1 keeps the stored value.
struct DeviceEditValues {
    int32_t kindIndex = -1;
    int32_t id = 0;
    int32_t protocolIndex = -1;
    int32_t rateIndex = -1;
};
// True when the row changed.
bool ApplyDeviceEdit(DeviceRow &row, const DeviceEditValues &values);

} // namespace vexlo
