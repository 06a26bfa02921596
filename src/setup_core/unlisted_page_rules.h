// The rules of the setup pages that no page set adds ("Peripheral" of the K7Z
// box, "Video Setting", "R.E.T.R.", "Schedule Record") and of the FTP page's
// site list, as pure functions over plain values; the pages apply them.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexlo {

// The model text of the K7Z peripheral page for attached-device type `type`;
// empty for a type it does not name.
std::string_view K7zModelText(uint8_t type);

// The video fields "Video Setting" edits.
struct VideoSettingFields {
    uint8_t quality = 0;     // 30, 50 or 70 when written here
    uint8_t bitRateCode = 0; // 17, 21, 34, 51, 68, 102 or 153
    uint8_t videoType = 0;   // 0 JPEG, 4 MPEG4
    uint8_t widthCode = 0;   // 0 720/704, 1 640, 2 352, 3 320, 4 176
    uint8_t width16 = 0;     // the width in units of 16 pixels
    uint8_t narrow = 0;      // 1 only for a width of 176
    uint8_t fieldFlag = 0;   // 0 frame heights (576, 480), 1 field heights
    uint8_t height16 = 0;    // the height in units of 16 lines
};

// The page's list indexes; -1 for none.
struct VideoSettingIndexes {
    int32_t resolution = -1;
    int32_t videoType = -1;
    int32_t quality = -1;
    int32_t bitRate = -1;
};

// 0 for 704 wide with 480 or 576 high, 1 for 352 with 240 or 288, 2 for 176
// with 112 or 144; -1 otherwise.
int32_t VideoResolutionIndexOf(uint16_t width, uint16_t height);
// Quality 1-49: 0, 50-69: 1, 70-100: 2; -1 otherwise.
int32_t VideoQualityIndexOf(uint8_t quality);
// Bit-rate code up to 20: 0, 21-33: 1, 34-50: 2, 51-67: 3, 68-101: 4, 102-152: 5, 153 and above: 6.
int32_t VideoBitRateIndexOf(uint8_t code);
// Video type 0: 0, 4: 1; -1 otherwise (the lists stay as the template has them).
int32_t VideoTypeIndexOf(uint8_t videoType);
// The indexes the page opens with, from the fields and the decoded live frame size.
VideoSettingIndexes VideoSettingIndexesOf(const VideoSettingFields &fields, uint16_t width, uint16_t height);

// The frame size of resolution index 0..2 in video mode 0 (480 lines) or 1 (576 lines).
struct FrameSize {
    uint16_t width = 0;
    uint16_t height = 0;
};
FrameSize VideoResolutionSize(int32_t index, uint8_t videoMode);

// Writes each index that differs from `opened` into `fields` (a new width or
// height also into the decoded size, which takes 320 or 240 for a size the
// codes do not name). True when the width, the height or the video type
// changed: the live stream must be started again.
bool WriteVideoSetting(const VideoSettingIndexes &now, const VideoSettingIndexes &opened, uint8_t videoMode,
                       VideoSettingFields &fields, FrameSize &decoded);

// "R.E.T.R."'s hour and minute edits: only the digits of `text` are kept; their
// number is limited to `max`. False (nothing changes) when no digit is left.
bool LimitedTimeField(const std::string &text, int32_t max, std::string &digits, int32_t &value);

// A local time of the schedule, to the second.
struct ScheduleTime {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    auto operator<=>(const ScheduleTime &) const = default;
};
// "%.4d.%.2d.%.2d %.2d:%.2d:%.2d"
std::string ScheduleTimeText(const ScheduleTime &t);

struct SchedulePeriod {
    ScheduleTime start;
    ScheduleTime end;
    bool used = false;
};

inline constexpr int kSchedulePeriods = 10;

struct SchedulePeriods {
    std::array<SchedulePeriod, kSchedulePeriods> entries{};
    int32_t count = 0;
};

enum class ScheduleResult {
    Done,
    WrongTime, // "Time setting is wrong"
    Covered,   // "Time setting is covered with other setting"
    TooMany,   // "Schedule record setting is too many,you could not add any more."
    NoRow,     // no such row
};
// The message of a refusal; empty for Done and NoRow.
std::string_view ScheduleResultText(ScheduleResult result);

// Orders the used periods by start (earlier first) into the first entries; row i
// of the list is slot i afterwards.
void SortSchedulePeriods(SchedulePeriods &periods);
// A new period into the first free slot, unless its start is not before its
// end, it overlaps a used period, or no slot is free.
ScheduleResult AddSchedulePeriod(SchedulePeriods &periods, const ScheduleTime &start, const ScheduleTime &end);
// Row `row` (slot `row` of sorted periods) becomes start..end: checked against
// every other used period, then removed and stored anew in the first free slot.
ScheduleResult EditSchedulePeriod(SchedulePeriods &periods, int32_t row, const ScheduleTime &start,
                                  const ScheduleTime &end);
// Removes row `row`, moving the later periods up one slot.
ScheduleResult DeleteSchedulePeriod(SchedulePeriods &periods, int32_t row);

} // namespace vexlo
