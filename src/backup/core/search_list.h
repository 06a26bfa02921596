// The recorded-event list's decisions as plain functions: the disk map of
// /GetDvrHDD.cgi, the /GetSearchList.cgi request and reply, the paging rule,
// the list filters, the row texts and the event a picked row hands to the
// network backup page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexlo {

// ---- disks (/GetDvrHDD.cgi: 32 bytes of disk bits, bit n%8 of byte n/8, then a flag byte)

inline constexpr size_t kDvrHddBuffer = 1024;

// 0 "MASTER1", 1 "SLAVE1", 2 "MASTER2", 3 "SLAVE2", n >= 4 "EXT-%.2d" of n - 3.
std::string BackupDiskName(int bit);
// The bit numbers of the set bits of the map, in order (at most 256).
std::vector<int> DiskBitsOf(std::span<const uint8_t> reply);

// ---- the search

inline constexpr size_t kSearchListBuffer = 2048;
inline constexpr size_t kSearchListHeadBytes = 4; // before the first record
inline constexpr size_t kSearchRecordSize = 16;
inline constexpr int kSearchPageSize = 10; // a reply with fewer records is the last page
inline constexpr int kSearchListMaxLimit = 2048;

// The list types in the order of the type list: ALL, MANUAL, SYSTEM, ALARM, MOTION.
enum class SearchListType : int { All = 0, Manual, System, Alarm, Motion, Count };
// The TYPE value of a list type: 8, 3, 15, 0, 1.
int SearchTypeValue(SearchListType type);
// The query after the cookie: "STATE=LAST|PREV&HDD=<disk>[&TYPE=<t>]".
std::string SearchListQuery(bool first, int diskBit, std::optional<SearchListType> type);

struct RecordEvent {
    uint8_t code = 0; // 0-15 alarm, 16-31 motion, 32 timer, 48 manual, 240 system
    uint8_t year = 0; // since 2000
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const RecordEvent &) const = default;
};

// The records of one reply: the count is bytes 2-3 (u16 LE) >> 4, bounded by
// what the reply holds (whole 16-byte records after the first 4 bytes) and by
// 127. A reply under 4 bytes holds none.
std::vector<RecordEvent> ParseSearchListReply(std::span<const uint8_t> reply);
// How many of `page` to append to a list of `have` toward `max`; and whether
// another page is asked for afterwards.
struct SearchPageStep {
    size_t take = 0;
    bool more = false;
};
SearchPageStep NextSearchPage(size_t have, size_t max, size_t pageCount);

// ---- the list

enum class EventKind { Alarm, Motion, Timer, Manual, System, Other };
EventKind KindOf(uint8_t code);
// The channel (1-based) of an alarm or motion event, else 0.
int EventChannel(uint8_t code);

// The type filters (alarm, motion, manual, system boxes).
struct SearchFilters {
    bool alarm = true, motion = true, manual = true, system = true;
};
// Timer events are shown only while all four filters are on.
bool EventShown(const RecordEvent &event, const SearchFilters &filters);
// Which boxes a list type enables: ALL enables all four; each other type only its own.
SearchFilters FiltersEnabledFor(SearchListType type);

// The row's type text ("ALARM", "MOTION", "TIMER", "MANUAL", "SYSTEM"), its
// channel text ("%2d", or "ALL") and its time text ("%.4d-%.2d-%.2d  %.2d:%.2d:%.2d").
std::string EventTypeText(const RecordEvent &event);
std::string EventChannelText(const RecordEvent &event);
std::string EventTimeText(const RecordEvent &event);
// The dialog's title for a list type: "Full Record List", ...
std::string SearchListTitle(SearchListType type);

// The picked event as the network backup page takes it.
struct JumpRecord {
    bool valid = false;
    uint8_t kind = 0; // 0 alarm (and timer), 1 motion, 3 manual, 15 system
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int diskPosition = 0; // index in the disk list
    int channel = 0;      // 1-based; 0 keeps the page's channel
};
// Kind and channel from the code: alarm kind 0 with its channel, motion kind 1
// with its channel, manual 3, system 15, timer 0, each of those with channel 0.
JumpRecord JumpOf(const RecordEvent &event, int diskPosition);

// The "Search List HDD" setting: its place in the disk list, or nullopt when
// the setting names no disk of the list (out of the table or absent).
std::optional<int> DiskPositionOfSetting(const std::vector<int> &diskBits, uint32_t setting);

} // namespace vexlo
