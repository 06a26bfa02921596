// The device's own event log (power on, logins, disk and network failures,
// alarms): its 32-byte record, the count and page replies of /Getlog.cgi, the
// fetch that reads it page by page, and the rows and event texts of the two
// log windows (the DVR family's, and the other families' with clearing).
//
// Device side: "/Getlog.cgi?[Cookie=<sid>&]STATE=COUNT" answers "COUNT=<n>;";
// "STATE=LAST" gives the newest page and "STATE=PRE" each further one, a body
// of whole 32-byte records; "/ClearLog.cgi[?Cookie=<sid>]" empties the log.
#pragma once

#include "setup_core/page_context.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace vexlo {

inline constexpr size_t kServerLogRecordSize = 32;
inline constexpr uint32_t kServerLogMaxRecords = 2048; // the page's buffer: 65,536 bytes
inline constexpr size_t kServerLogCountReplySize = 256;
inline constexpr uint32_t kServerLogNeverListed = 0xFFFF;
// A page of fewer records than this is the last one.
inline constexpr size_t kServerLogFullPage = 30;

// One log record, little-endian as the device sends it.
struct ServerLogRecord {
    uint32_t eventId = 0;             // 0-3: one bit per event
    std::array<uint8_t, 3> date{};    // 4-6: shown in stored order
    uint8_t hour = 0, minute = 0, second = 0; // 7-9
    uint8_t number = 0;               // 10: DVR family: channel (0 none); others: alarm inputs, bit k = input k+1
    std::array<char, 16> text{};      // 11-26: user name; ends at its first NUL or after 16 bytes
    uint8_t result = 0;               // 27: DVR family DDNS update: non-zero = success
    std::array<uint8_t, 4> unused{};  // 28-31

    void Pack(uint8_t *out) const;
    static ServerLogRecord Unpack(const uint8_t *in);
    // The user name: the text up to its first NUL, at most 16 bytes.
    std::string Name() const;
    bool operator==(const ServerLogRecord &) const = default;
};

// The number of a count reply: the digits between "COUNT=" and the first ";"
// after it, read within the reply's first 256 bytes and up to its first NUL.
// Nothing when either mark is missing, or the text between is not a number
// that fits 32 bits.
std::optional<uint32_t> ParseServerLogCount(std::span<const uint8_t> reply);

// A page reply: its whole records, at most `room` of them (the rest are
// ignored). `wellFormed` is false when the body ends inside a record.
struct ServerLogPage {
    std::vector<ServerLogRecord> records;
    size_t recordsInReply = 0; // whole records the body holds, kept or not
    bool wellFormed = true;
};
ServerLogPage ParseServerLogPage(std::span<const uint8_t> body, size_t room);

// What a fetch ends with (the page's result handler).
enum ServerLogResult : int {
    kServerLogStopped = 0, // a stop was asked; nothing is reported
    kServerLogFetched = 1, // the records are in the buffer
    kServerLogEmpty = 2,   // the device holds no records
    kServerLogFailed = 4,  // a request failed or a reply broke its form; what was read stays
};

struct ServerLogFetchResult {
    int result = kServerLogStopped;
    uint32_t count = 0; // records to list
    bool operator==(const ServerLogFetchResult &) const = default;
};

// The records a fetch has read so far, shared by the fetch thread (which
// appends) and the page (which reads after the fetch or its stop).
class ServerLogBuffer {
public:
    void Clear();
    void Append(const std::vector<ServerLogRecord> &records);
    std::vector<ServerLogRecord> Records() const;
    size_t Size() const;

private:
    mutable std::mutex m_mutex;
    std::vector<ServerLogRecord> m_records; // guarded by m_mutex; at most kServerLogMaxRecords
};

// Sends one command to the sheet's progress bar (SheetProgressCommand values).
using ServerLogProgress = std::function<void(int32_t command, int32_t value)>;

// The fetch: the count, then pages into `buffer` until a short page, the
// count (capped by `maxLogList`, compared as unsigned) or the buffer's 2048
// records is reached, driving the progress bar (start, range, a position after
// each full page, clear at every end; nothing when the log is empty). A stop
// ends every wait at once, clears the bar and gives kServerLogStopped with the
// records read so far left in `buffer`.
ServerLogFetchResult FetchServerLog(CommandExchange &commands, int32_t maxLogList, ServerLogBuffer &buffer,
                                    std::stop_token stop, const ServerLogProgress &progress);

// Clears the device's log; 1 when it answered 200 (no body is read).
int ClearServerLog(CommandExchange &commands, std::stop_token stop = {});

// The two log windows: the DVR family's and the other families' (which can clear).
enum class ServerLogStyle { Dvr, Clear };

inline constexpr uint32_t kServerLogDvrMask = 0x1CFFF;
inline constexpr uint32_t kServerLogClearMask = 0x7F7F37;

// One filter check box: its text, its event bit and where it stands (dialog units).
struct ServerLogFilterBox {
    int id;
    const char *text;
    uint32_t bit;
    int left, top, width, height;
    bool visible;
};
std::span<const ServerLogFilterBox> ServerLogFilterBoxes(ServerLogStyle style);
uint32_t ServerLogInitialMask(ServerLogStyle style);

std::string ServerLogEventText(ServerLogStyle style, const ServerLogRecord &record);

struct ServerLogRow {
    std::string no, event, time, ch;
    bool operator==(const ServerLogRow &) const = default;
};
// The rows of the records listed under `mask`, numbered from 1.
std::vector<ServerLogRow> ServerLogRows(ServerLogStyle style, std::span<const ServerLogRecord> records, uint32_t mask);

} // namespace vexlo
