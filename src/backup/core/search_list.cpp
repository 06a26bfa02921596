/*
 * Turns the device's disk map and search-list replies into plain values, and turns list events
 * into row texts and jump records, with no I/O. DiskBitsOf and BackupDiskName read and name the
 * disks. SearchListQuery, ParseSearchListReply and NextSearchPage build a page request, decode its
 * records and decide how many to keep and whether to ask again. KindOf classifies an event code,
 * and EventChannel, EventShown, the text functions and JumpOf all derive their answers from that
 * one classification, so changing a code range there changes all of them.
 */
#include "backup/core/search_list.h"

#include <algorithm>
#include <cstdio>

namespace vexlo {

std::string BackupDiskName(int bit)
{
    static const char *const kFirst[] = {"MASTER1", "SLAVE1", "MASTER2", "SLAVE2"};
    if (bit >= 0 && bit < 4)
        return kFirst[bit];
    char text[16];
    // Bits from 4 up are numbered from 1: bit 4 gives "EXT-01" and bit 13 gives "EXT-10".
    std::snprintf(text, sizeof text, "EXT-%.2d", bit - 3);
    return text;
}

std::vector<int> DiskBitsOf(std::span<const uint8_t> reply)
{
    std::vector<int> bits;
    // Scans all 256 bit numbers in rising order; bit n sits at bit n%8 of byte n/8, so byte 1 =
    // 0x05 yields 8 and 10. Bytes past the reply's end or past byte 31 count as clear, so a short
    // reply just yields fewer disks.
    for (int n = 0; n < 256; ++n) {
        const size_t byte = static_cast<size_t>(n) / 8;
        if (byte < reply.size() && byte < 32 && (reply[byte] >> (n % 8)) & 1)
            bits.push_back(n);
    }
    return bits;
}

int SearchTypeValue(SearchListType type)
{
    switch (type) {
    case SearchListType::All: return 8;
    case SearchListType::Manual: return 3;
    case SearchListType::System: return 15;
    case SearchListType::Alarm: return 0;
    case SearchListType::Motion: return 1;
    default: return 8;
    }
}

std::string SearchListQuery(bool first, int diskBit, std::optional<SearchListType> type)
{
    // The first page asks STATE=LAST and later pages STATE=PREV; first page, disk 2 and type Alarm
    // give "STATE=LAST&HDD=2&TYPE=0". With no type the TYPE parameter is left out entirely.
    std::string q = std::string("STATE=") + (first ? "LAST" : "PREV") + "&HDD=" + std::to_string(diskBit);
    if (type)
        q += "&TYPE=" + std::to_string(SearchTypeValue(*type));
    return q;
}

std::vector<RecordEvent> ParseSearchListReply(std::span<const uint8_t> reply)
{
    std::vector<RecordEvent> events;
    if (reply.size() < kSearchListHeadBytes)
        return events;
    // Bytes 0xA0 0x00 give 160 >> 4 = 10 declared records.
    const size_t declared = static_cast<size_t>(reply[2] | reply[3] << 8) >> 4;
    // Counts whole records after the head, with the reply first cut to kSearchListBuffer: a
    // 2048-byte reply holds (2048 - 4) / 16 = 127, the same as the cap below.
    const size_t held = (std::min(reply.size(), kSearchListBuffer) - kSearchListHeadBytes) / kSearchRecordSize;
    const size_t n = std::min({declared, held, static_cast<size_t>(127)});
    for (size_t i = 0; i < n; ++i) {
        const uint8_t *r = reply.data() + kSearchListHeadBytes + i * kSearchRecordSize;
        // Within each 16-byte record the code is at offset 7 and year through second at offsets
        // 8-13; the other bytes are not read.
        events.push_back(RecordEvent{r[7], r[8], r[9], r[10], r[11], r[12], r[13]});
    }
    return events;
}

SearchPageStep NextSearchPage(size_t have, size_t max, size_t pageCount)
{
    SearchPageStep step;
    // Takes the page up to the room left: have 95, max 100 and a page of 10 give take 5. A list
    // already at or past max takes 0.
    step.take = have >= max ? 0 : std::min(pageCount, max - have);
    // Asks again only when this page was full and the list is still under max after taking; in the
    // example above 95 + 5 reaches 100, so more is false.
    step.more = pageCount >= static_cast<size_t>(kSearchPageSize) && have + step.take < max;
    return step;
}

EventKind KindOf(uint8_t code)
{
    // The tests run in rising order, so none needs a lower bound; codes between the listed values,
    // such as 33-47 or 241-255, fall through to Other.
    if (code <= 15)
        return EventKind::Alarm;
    if (code <= 31)
        return EventKind::Motion;
    if (code == 32)
        return EventKind::Timer;
    if (code == 48)
        return EventKind::Manual;
    if (code == 240)
        return EventKind::System;
    return EventKind::Other;
}

int EventChannel(uint8_t code)
{
    switch (KindOf(code)) {
    case EventKind::Alarm: return code + 1;
    // Motion codes are offset by 16: code 16 is channel 1 and code 31 is channel 16, just as alarm
    // code 0 is channel 1.
    case EventKind::Motion: return code - 16 + 1;
    default: return 0;
    }
}

bool EventShown(const RecordEvent &event, const SearchFilters &f)
{
    switch (KindOf(event.code)) {
    case EventKind::Alarm: return f.alarm;
    case EventKind::Motion: return f.motion;
    case EventKind::Manual: return f.manual;
    case EventKind::System: return f.system;
    // Timer events have no box of their own, so clearing any one box hides them.
    case EventKind::Timer: return f.alarm && f.motion && f.manual && f.system;
    default: return false;
    }
}

SearchFilters FiltersEnabledFor(SearchListType type)
{
    switch (type) {
    case SearchListType::Manual: return {false, false, true, false};
    case SearchListType::System: return {false, false, false, true};
    case SearchListType::Alarm: return {true, false, false, false};
    case SearchListType::Motion: return {false, true, false, false};
    // All and Count land here; a default SearchFilters has every box on.
    default: return {};
    }
}

std::string EventTypeText(const RecordEvent &event)
{
    switch (KindOf(event.code)) {
    case EventKind::Alarm: return "ALARM";
    case EventKind::Motion: return "MOTION";
    case EventKind::Timer: return "TIMER";
    case EventKind::Manual: return "MANUAL";
    case EventKind::System: return "SYSTEM";
    default: return "";
    }
}

std::string EventChannelText(const RecordEvent &event)
{
    const int channel = EventChannel(event.code);
    // A timer, manual or system event has channel 0 and shows "ALL"; an Other code gets an empty
    // cell.
    if (channel == 0)
        return KindOf(event.code) == EventKind::Other ? "" : "ALL";
    char text[8];
    // %2d pads one digit with a leading space (" 7") and prints two digits as they are ("12").
    std::snprintf(text, sizeof text, "%2d", channel);
    return text;
}

std::string EventTimeText(const RecordEvent &e)
{
    char text[48];
    // year is an offset from 2000, so 24 prints as 2024; two spaces separate the date from the
    // time.
    std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d  %.2d:%.2d:%.2d", 2000 + e.year, e.month, e.day, e.hour,
                  e.minute, e.second);
    return text;
}

std::string SearchListTitle(SearchListType type)
{
    switch (type) {
    case SearchListType::All: return "Full Record List";
    case SearchListType::Manual: return "Manual Record List";
    case SearchListType::System: return "System Record List";
    case SearchListType::Alarm: return "Alarm Record List";
    case SearchListType::Motion: return "Motion Record List";
    default: return "";
    }
}

JumpRecord JumpOf(const RecordEvent &event, int diskPosition)
{
    JumpRecord j;
    j.valid = true;
    switch (KindOf(event.code)) {
    case EventKind::Motion: j.kind = 1; break;
    case EventKind::Manual: j.kind = 3; break;
    case EventKind::System: j.kind = 15; break;
    // Alarm, Timer and Other all get kind 0; each kind equals the TYPE value SearchTypeValue gives
    // the list type of the same name.
    default: j.kind = 0; break;
    }
    j.channel = EventChannel(event.code);
    j.year = 2000 + event.year;
    j.month = event.month;
    j.day = event.day;
    j.hour = event.hour;
    j.minute = event.minute;
    j.second = event.second;
    j.diskPosition = diskPosition;
    return j;
}

std::optional<int> DiskPositionOfSetting(const std::vector<int> &diskBits, uint32_t setting)
{
    // Rejects values no disk bit can have, before the cast to int.
    if (setting > 255)
        return std::nullopt;
    const auto it = std::find(diskBits.begin(), diskBits.end(), static_cast<int>(setting));
    if (it == diskBits.end())
        return std::nullopt;
    // Gives the index of the first match: bits {0, 4, 9} and setting 9 give position 2.
    return static_cast<int>(it - diskBits.begin());
}

} // namespace vexlo
