// The device's own event log. A device of a model starts with a log of 120
// records of its family's kinds (DefaultRecords); the control port replaces it.
// - /Getlog.cgi?STATE=COUNT answers "COUNT=<n>;"; STATE=LAST gives the newest
//   page of whole 32-byte records, STATE=PRE each further one (an empty body
//   past the oldest record); any other STATE answers 400.
// - /ClearLog.cgi empties the log.
//
// Control port:
//   log records=<n> [kinds=<hex1:hex2:...>] [page=<n>] [stall=<k>] [bad=<k>]
//       n records, newest first, their event ids taken round from the kinds
//       (default 1:2:4:10:20), page records per reply (default 32); stall: the
//       k-th page request (from 1, counted since this line) waits for
//       "log release" (at most 5 s) before it answers; bad: the k-th page ends
//       with 5 bytes of a record cut off; a page still held when the next
//       such line comes answers at once with an empty body
//   log release                 -> OK (a stalled page answers)
//   log                         -> "<records> <page requests> <count requests> <clears>"
#pragma once

#include "sim_http.h"
#include "sim_profiles.h"

#include "setup_core/server_log.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace devicesim {

class ServerLogState {
public:
    ServerLogState(); // an empty log
    explicit ServerLogState(Family family);

    HttpReply GetLog(const HttpRequest &request);
    HttpReply ClearLog();
    std::string Control(std::string_view words);

    // Record i of a log made with `kinds` (i = 0 is the newest).
    static vexlo::ServerLogRecord MakeRecord(size_t i, uint32_t kind);
    // The log a device of `family` comes with, newest first: power-ons,
    // logins of "admin", video losses or alarms, mail, DDNS and network
    // events, one every 37 minutes back from 2026-03-04 12:00.
    static std::vector<vexlo::ServerLogRecord> DefaultRecords(Family family);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::vector<vexlo::ServerLogRecord> m_records; // newest first
    size_t m_uPage = 32;
    size_t m_uCursor = 0;
    int m_iStallPage = 0;
    int m_iBadPage = 0;
    bool m_bRelease = false;
    int m_iPageRequests = 0;
    int m_iCountRequests = 0;
    int m_iClears = 0;
    uint64_t m_uGeneration = 0; // counts the log lines; a held page of an older one answers nothing
};

} // namespace devicesim
