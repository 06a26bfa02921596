/*
 * Converts between the DVRLIVE, DVRREC and RS485 section images and the per-channel rows of the
 * Camera and Device pages, and applies pop-up results to a row. Each write unpacks the section,
 * changes only the fields of the given channel or rows, and packs it back. The Apply functions
 * report whether a row changed, and ApplyCameraEdit also says which section changed. TakeIndex and
 * TakeByte are their shared compare-and-store step.
 */
#include "setup_core/dvr_channel_rows.h"

#include "core/helpers.h"
#include "net/sys_cfg_sections.h"
#include "setup_core/sys_cfg_apply.h"

#include <algorithm>
#include <cstdio>
#include <span>

namespace vexlo {
namespace {

// The number of entries in the baud rate list, indexes 0..6 of BaudOfIndex.
constexpr int kRateCount = 7;

uint8_t LowByte(int32_t v)
{
    return static_cast<uint8_t>(v & 0xFF);
}

// A list index of the pop-up against the stored byte: -1 keeps it.
bool TakeIndex(uint8_t &stored, int32_t index)
{
    // A negative index means nothing was chosen; otherwise only its low byte is compared and
    // stored.
    if (index < 0 || LowByte(index) == stored)
        return false;
    stored = LowByte(index);
    return true;
}

bool TakeByte(uint8_t &stored, int32_t value)
{
    // The full 32-bit value is compared with the stored byte, but only its low byte is stored.
    if (value == stored)
        return false;
    stored = LowByte(value);
    return true;
}

} // namespace

int DvrRowCount(std::string_view productId)
{
    if (productId == "K9P2")
        return 16;
    if (productId == "K9P4")
        return 8;
    if (productId == "K9P6")
        return 4;
    return 0;
}

std::string DvrRowNumber(int row)
{
    char text[16];
    // Right-aligned in two characters: row 0 gives " 1" and row 15 gives "16".
    std::snprintf(text, sizeof text, "%2d", row + 1);
    return text;
}

std::array<CameraRow, kDvrChannels> ReadCameraRows(const SysCfgCopies &images)
{
    const SysCfgDVRLIVE live = SysCfgDVRLIVE::Unpack(images.m_SysCfgDVRLIVE);
    const SysCfgDVRREC rec = SysCfgDVRREC::Unpack(images.m_SysCfgDVRREC);
    std::array<CameraRow, kDvrChannels> rows;
    // All 16 channels are read, whatever the product's row count.
    for (size_t i = 0; i < rows.size(); ++i) {
        CameraRow &r = rows[i];
        r.title = live.titles[i];
        r.brightness = live.brightness[i];
        r.contrast = live.contrast[i];
        r.saturation = live.saturation[i];
        r.hue = live.hue[i];
        r.covert = live.covert[i];
        r.record = rec.record[i];
    }
    return rows;
}

void WriteCameraRow(SysCfgCopies &images, int channel, const CameraRow &row)
{
    // A channel outside 0..15 writes nothing.
    if (channel < 0 || channel >= kDvrChannels)
        return;
    const auto i = static_cast<size_t>(channel);
    SysCfgDVRLIVE live = SysCfgDVRLIVE::Unpack(images.m_SysCfgDVRLIVE);
    live.brightness[i] = row.brightness;
    live.contrast[i] = row.contrast;
    live.saturation[i] = row.saturation;
    live.hue[i] = row.hue;
    live.covert[i] = row.covert;
    live.titles[i] = row.title;
    live.Rewrite(live.titles[i]); // cleared to its width, as the device's title ever is
    images.m_SysCfgDVRLIVE = live.Pack();
    SysCfgDVRREC rec = SysCfgDVRREC::Unpack(images.m_SysCfgDVRREC);
    rec.record[i] = row.record;
    images.m_SysCfgDVRREC = rec.Pack();
}

CameraEditResult ApplyCameraEdit(CameraRow &row, const CameraEditValues &values)
{
    CameraEditResult result;
    // The four picture levels share TakeByte; a change in any one of them sets liveChanged.
    for (auto [stored, value] : {std::pair {&row.brightness, values.brightness},
             {&row.contrast, values.contrast}, {&row.saturation, values.saturation}, {&row.hue, values.hue}})
        result.liveChanged |= TakeByte(*stored, value);
    if (values.title != row.title) {
        // The full title is compared first, then stored cut to six characters.
        row.title = values.title.substr(0, kCameraTitleChars);
        result.liveChanged = true;
    }
    result.liveChanged |= TakeIndex(row.covert, values.covertIndex);
    // Assigned rather than or-ed, because the record flag alone decides recChanged.
    result.recChanged = TakeIndex(row.record, values.recordIndex);
    return result;
}

TitleFilterResult FilterCameraTitle(std::string_view text)
{
    TitleFilterResult result;
    // The text is cut before it is filtered: "ab-cdefg" is cut to "ab-cde", filtered to "ABCDE"
    // (five characters), and cut is set.
    if (text.size() > kCameraTitleChars) {
        text = text.substr(0, kCameraTitleChars);
        result.cut = true;
    }
    for (char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
            result.text += c;
        else if (c >= 'a' && c <= 'z')
            result.text += static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

std::optional<int32_t> ClampedDigits(std::string_view text, int32_t max)
{
    std::string digits(text);
    // At most 255 characters are looked at.
    if (digits.size() > 255)
        digits.resize(255);
    FilterDigits(digits, 1);
    if (digits.empty())
        return std::nullopt;
    // Leading zeros do not count; more digits than the maximum has is above it.
    const size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    digits.erase(0, first);
    // Ten or more significant digits are above any int32 maximum and would overflow std::stoi, so
    // max is returned. For example, "000300" becomes "300", is read as 300, and is clamped to 255.
    if (digits.size() > 9)
        return max;
    const int32_t value = digits.empty() ? 0 : std::stoi(digits);
    return std::clamp(value, 0, max);
}

std::array<DeviceRow, kDvrChannels> ReadDeviceRows(const SysCfgCopies &images)
{
    const SysCfgRS485 rs = SysCfgRS485::Unpack(images.m_SysCfgRS485);
    std::array<DeviceRow, kDvrChannels> rows;
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = DeviceRow {rs.kinds[i], rs.ids[i], rs.protocols[i], rs.bauds[i]};
    return rows;
}

void WriteDeviceRows(SysCfgCopies &images, const std::array<DeviceRow, kDvrChannels> &rows)
{
    SysCfgRS485 rs = SysCfgRS485::Unpack(images.m_SysCfgRS485);
    for (size_t i = 0; i < rows.size(); ++i) {
        rs.kinds[i] = rows[i].kind;
        rs.ids[i] = rows[i].id;
        rs.protocols[i] = rows[i].protocol;
        rs.bauds[i] = rows[i].baud;
    }
    images.m_SysCfgRS485 = rs.Pack();
}

int DeviceRateIndex(uint32_t baud)
{
    // A linear search through the seven list rates, starting from index 0.
    for (int i = 0; i < kRateCount; ++i)
        if (BaudOfIndex(i) == baud)
            return i;
    return -1;
}

bool ApplyDeviceEdit(DeviceRow &row, const DeviceEditValues &values)
{
    bool changed = TakeByte(row.id, values.id);
    changed |= TakeIndex(row.kind, values.kindIndex);
    changed |= TakeIndex(row.protocol, values.protocolIndex);
    // A rate index outside 0..6, -1 included, keeps the stored baud.
    if (values.rateIndex >= 0 && values.rateIndex < kRateCount) {
        const uint32_t baud = BaudOfIndex(values.rateIndex);
        if (baud != row.baud) {
            row.baud = baud;
            changed = true;
        }
    }
    return changed;
}

} // namespace vexlo
