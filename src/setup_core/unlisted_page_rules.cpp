/*
 * Pure rules behind several setup pages: model text for attached-device type codes, translation
 * between the raw video fields and the page's list indexes in both directions, digit filtering for
 * time edits, and a fixed table of schedule periods. When a page opens, VideoSettingIndexesOf
 * turns the fields into indexes, and WriteVideoSetting later writes back only the indexes that
 * differ from those opened ones. Every schedule add or edit passes CheckPeriod before a slot is
 * written. SortSchedulePeriods moves the used entries to the front so that row numbers match
 * slots.
 */
#include "setup_core/unlisted_page_rules.h"

#include <algorithm>
#include <cstdio>

namespace vexlo {

// Several type codes share one text; any other code yields an empty view.
std::string_view K7zModelText(uint8_t type)
{
    switch (type) {
    case 113:
    case 114: return "4CH NETWORK DVR (BASIC)";
    case 115: return "4CH NETWORK DVR (FULL)";
    case 118: return "9CH NETWORK DMR";
    case 119: return "16CH NETWORK DMR";
    case 132:
    case 138: return "4CH NETWORK MEPG2 DVR";
    default: return {};
    }
}

int32_t VideoResolutionIndexOf(uint16_t width, uint16_t height)
{
    // Each index accepts both the 480-line and the 576-line height for its width, so the index
    // does not depend on the video mode; VideoResolutionSize turns it back into a size for a given
    // mode.
    if (width == 704 && (height == 480 || height == 576))
        return 0;
    if (width == 352 && (height == 240 || height == 288))
        return 1;
    if (width == 176 && (height == 112 || height == 144))
        return 2;
    return -1;
}

int32_t VideoQualityIndexOf(uint8_t quality)
{
    // The ranges cover 1..100, so 0 and anything above 100 give -1; the values WriteVideoSetting
    // writes (30, 50, 70) map back to 0, 1 and 2.
    if (quality >= 1 && quality <= 49)
        return 0;
    if (quality >= 50 && quality <= 69)
        return 1;
    if (quality >= 70 && quality <= 100)
        return 2;
    return -1;
}

int32_t VideoBitRateIndexOf(uint8_t code)
{
    // Counts the thresholds the code reaches, so the index is the number of entries at or below
    // it: code 60 passes 21, 34 and 51 and gives 3, and 17 gives 0. The result is never -1.
    static constexpr uint8_t kFirstOf[] = {21, 34, 51, 68, 102, 153};
    int32_t index = 0;
    for (uint8_t first : kFirstOf)
        index += code >= first ? 1 : 0;
    return index;
}

int32_t VideoTypeIndexOf(uint8_t videoType)
{
    // 0 and 4 are the two stored type values; WriteVideoSetting writes 0 for index 0 and 4 for
    // index 1.
    return videoType == 0 ? 0 : videoType == 4 ? 1 : -1;
}

VideoSettingIndexes VideoSettingIndexesOf(const VideoSettingFields &fields, uint16_t width, uint16_t height)
{
    return {VideoResolutionIndexOf(width, height), VideoTypeIndexOf(fields.videoType),
            VideoQualityIndexOf(fields.quality), VideoBitRateIndexOf(fields.bitRateCode)};
}

FrameSize VideoResolutionSize(int32_t index, uint8_t videoMode)
{
    static constexpr FrameSize kMode0[] = {{704, 480}, {352, 240}, {176, 112}};
    static constexpr FrameSize kMode1[] = {{704, 576}, {352, 288}, {176, 144}};
    // An index outside 0..2, including -1 for an unknown resolution, yields a 0 by 0 size.
    if (index < 0 || index > 2)
        return {};
    // Any mode other than 1 uses the 480-line table.
    return videoMode == 1 ? kMode1[index] : kMode0[index];
}

namespace {

// Width code and units of 16 pixels; a width the codes do not name is 320.
void WriteWidth(uint16_t width, VideoSettingFields &fields, FrameSize &decoded)
{
    struct Row {
        uint16_t width;
        uint8_t code, units;
    };
    // 704 and 720 share code 0 and differ only in units (44 against 45); a width that is not
    // listed, such as 0, takes the 320 values.
    static constexpr Row kRows[] = {{720, 0, 45}, {704, 0, 44}, {640, 1, 40}, {352, 2, 22}, {320, 3, 20}, {176, 4, 11}};
    const Row *row = std::find_if(std::begin(kRows), std::end(kRows), [&](const Row &r) { return r.width == width; });
    if (row == std::end(kRows)) {
        fields.widthCode = 3;
        fields.width16 = 20;
        decoded.width = 320;
    } else {
        fields.widthCode = row->code;
        fields.width16 = row->units;
        decoded.width = width;
    }
    // Set on every call, the fallback included, so it always matches the width just written.
    fields.narrow = width == 176 ? 1 : 0;
}

// Field flag and units of 16 lines; a height the codes do not name is 240.
void WriteHeight(uint16_t height, VideoSettingFields &fields, FrameSize &decoded)
{
    struct Row {
        uint16_t height;
        uint8_t field, units;
    };
    // Frame heights carry flag 0 and field heights flag 1; the units are the height over 16, e.g.
    // 480 / 16 = 30.
    static constexpr Row kRows[] = {{576, 0, 36}, {480, 0, 30}, {288, 1, 18}, {240, 1, 15}, {144, 1, 9}, {112, 1, 7}};
    const Row *row =
        std::find_if(std::begin(kRows), std::end(kRows), [&](const Row &r) { return r.height == height; });
    if (row == std::end(kRows)) {
        fields.fieldFlag = 1;
        fields.height16 = 15;
        decoded.height = 240;
    } else {
        fields.fieldFlag = row->field;
        fields.height16 = row->units;
        decoded.height = height;
    }
}

} // namespace

bool WriteVideoSetting(const VideoSettingIndexes &now, const VideoSettingIndexes &opened, uint8_t videoMode,
                       VideoSettingFields &fields, FrameSize &decoded)
{
    bool restart = false;
    // Width and height are compared separately: going from index 0 to 1 in mode 0 turns 704x480
    // into 352x240, so both are rewritten. An opened index of -1 gives a 0x0 size, which any valid
    // size differs from.
    if (now.resolution != opened.resolution) {
        const FrameSize size = VideoResolutionSize(now.resolution, videoMode);
        const FrameSize before = VideoResolutionSize(opened.resolution, videoMode);
        if (size.width != before.width) {
            WriteWidth(size.width, fields, decoded);
            restart = true;
        }
        if (size.height != before.height) {
            WriteHeight(size.height, fields, decoded);
            restart = true;
        }
    }
    // Index i writes the lowest code that VideoBitRateIndexOf maps back to i, e.g. index 3 writes
    // 51.
    static constexpr uint8_t kBitRateCodes[] = {17, 21, 34, 51, 68, 102, 153};
    // Bit-rate and quality changes do not set restart; only a size or type change does.
    if (now.bitRate != opened.bitRate && now.bitRate >= 0 && now.bitRate < 7)
        fields.bitRateCode = kBitRateCodes[now.bitRate];
    if (now.videoType != opened.videoType && (now.videoType == 0 || now.videoType == 1)) {
        fields.videoType = now.videoType == 0 ? 0 : 4;
        restart = true;
    }
    static constexpr uint8_t kQualities[] = {30, 50, 70};
    if (now.quality != opened.quality && now.quality >= 0 && now.quality < 3)
        fields.quality = kQualities[now.quality];
    return restart;
}

bool LimitedTimeField(const std::string &text, int32_t max, std::string &digits, int32_t &value)
{
    // Cleared first, so on false the caller gets an empty string and value is left untouched.
    digits.clear();
    for (char c : text)
        if (c >= '0' && c <= '9')
            digits += c;
    if (digits.empty())
        return false;
    // Leading digits beyond what the limit needs cannot lower the number.
    int64_t n = 0;
    for (char c : digits) {
        // Stopping once n passes max keeps n at most max*10+9, so a long digit string cannot
        // overflow. For example, "1a23" with max 59 gives digits "123", stops at 123 and yields
        // 59.
        n = n * 10 + (c - '0');
        if (n > max)
            break;
    }
    value = static_cast<int32_t>(std::min<int64_t>(n, max));
    return true;
}

std::string ScheduleTimeText(const ScheduleTime &t)
{
    char text[64];
    // The precision pads with zeros, so year 5 and month 3 print as "0005.03".
    std::snprintf(text, sizeof text, "%.4d.%.2d.%.2d %.2d:%.2d:%.2d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

std::string_view ScheduleResultText(ScheduleResult result)
{
    switch (result) {
    case ScheduleResult::WrongTime: return "Time setting is wrong";
    case ScheduleResult::Covered: return "Time setting is covered with other setting";
    case ScheduleResult::TooMany: return "Schedule record setting is too many,you could not add any more.";
    default: return {};
    }
}

void SortSchedulePeriods(SchedulePeriods &periods)
{
    // Used entries sort before unused ones, and used ones sort by start. Unused entries compare
    // equal, so stable_sort keeps them in their current order.
    std::stable_sort(periods.entries.begin(), periods.entries.end(), [](const SchedulePeriod &a, const SchedulePeriod &b) {
        if (a.used != b.used)
            return a.used;
        return a.used && a.start < b.start;
    });
}

namespace {

// Start before end, and wholly before or wholly after every used period but `skip`.
ScheduleResult CheckPeriod(const SchedulePeriods &periods, const ScheduleTime &start, const ScheduleTime &end,
                           int32_t skip)
{
    // Equal start and end is refused as well.
    if (!(start < end))
        return ScheduleResult::WrongTime;
    for (int32_t i = 0; i < kSchedulePeriods; ++i) {
        const SchedulePeriod &p = periods.entries[static_cast<size_t>(i)];
        if (!p.used || i == skip)
            continue;
        // The comparisons are strict, so touching periods count as overlapping: a start equal to
        // another period's end is Covered. Because both ends must lie on the same side, a new
        // period that encloses an existing one is rejected too.
        const bool after = start > p.end && end > p.end;
        const bool before = start < p.start && end < p.start;
        if (!after && !before)
            return ScheduleResult::Covered;
    }
    return ScheduleResult::Done;
}

ScheduleResult StoreInFreeSlot(SchedulePeriods &periods, const ScheduleTime &start, const ScheduleTime &end)
{
    for (SchedulePeriod &p : periods.entries) {
        if (!p.used) {
            // The first unused slot wins wherever it lies, so row order holds only after sorting
            // again.
            p = {start, end, true};
            ++periods.count;
            return ScheduleResult::Done;
        }
    }
    return ScheduleResult::TooMany;
}

} // namespace

ScheduleResult AddSchedulePeriod(SchedulePeriods &periods, const ScheduleTime &start, const ScheduleTime &end)
{
    if (const ScheduleResult r = CheckPeriod(periods, start, end, -1); r != ScheduleResult::Done)
        return r;
    return StoreInFreeSlot(periods, start, end);
}

ScheduleResult DeleteSchedulePeriod(SchedulePeriods &periods, int32_t row)
{
    if (row < 0 || row >= kSchedulePeriods || !periods.entries[static_cast<size_t>(row)].used)
        return ScheduleResult::NoRow;
    // Shifting the later entries up keeps the used entries contiguous when the table was sorted,
    // and the cleared last slot becomes free.
    for (int32_t i = row; i + 1 < kSchedulePeriods; ++i)
        periods.entries[static_cast<size_t>(i)] = periods.entries[static_cast<size_t>(i + 1)];
    periods.entries[kSchedulePeriods - 1] = {};
    --periods.count;
    return ScheduleResult::Done;
}

ScheduleResult EditSchedulePeriod(SchedulePeriods &periods, int32_t row, const ScheduleTime &start,
                                  const ScheduleTime &end)
{
    if (row < 0 || row >= kSchedulePeriods || !periods.entries[static_cast<size_t>(row)].used)
        return ScheduleResult::NoRow;
    // Passing row as the skip lets the new times overlap the period they replace.
    if (const ScheduleResult r = CheckPeriod(periods, start, end, row); r != ScheduleResult::Done)
        return r;
    // The row is freed before storing, so StoreInFreeSlot always finds a slot and cannot return
    // TooMany. The period may land in an earlier free slot instead of row, and count ends where it
    // started.
    periods.entries[static_cast<size_t>(row)] = {};
    --periods.count;
    return StoreInFreeSlot(periods, start, end);
}

} // namespace vexlo
