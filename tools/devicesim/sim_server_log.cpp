/*
 * Serves the device's event log through /Getlog.cgi and /ClearLog.cgi and lets the control port
 * replace it. One mutex guards the records, the read cursor and the counters. GetLog walks the
 * cursor from the newest record one page at a time. Control either wakes a stalled page or builds
 * a new log from MakeRecord, which resets the cursor, the fault settings and the counters. A
 * stalled page waits on the condition variable until "release" or a new log's generation wakes it.
 */
#include "sim_server_log.h"

#include "sim_device.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace devicesim {

ServerLogState::ServerLogState() = default;

ServerLogState::ServerLogState(Family family) : m_records(DefaultRecords(family)) {}

std::vector<vexlo::ServerLogRecord> ServerLogState::DefaultRecords(Family family)
{
    struct Kind {
        uint32_t id;
        bool user;   // the record names the user
        bool number; // family A: a channel; others: an alarm input bit
    };
    // A day of the device's life, round and round.
    static const Kind dvr[] = {{0x1, false, false}, {0x100, true, false}, {0x2, false, true}, {0x4000, false, false},
        {0x20, false, false}, {0x40, false, false}, {0x100, true, false}, {0x8, false, false}, {0x10000, false, false},
        {0x2, false, true}};
    static const Kind server[] = {{0x1, false, false}, {0x10, true, false}, {0x4, false, true}, {0x100, false, false},
        {0x20, true, false}, {0x1000, false, false}, {0x4, false, true}, {0x200, false, false}, {0x10000, false, false},
        {0x10, true, false}, {0x20, true, false}};
    const bool isDvr = family == Family::A;
    const size_t kinds = isDvr ? std::size(dvr) : std::size(server);
    std::vector<vexlo::ServerLogRecord> records;
    // newest is (3*24+12)*60 = 5040 minutes, so i = 0 lands on day 1+5040/1440 = 4 at 720 minutes
    // (12:00), and i = 119 lands at 5040-4403 = 637 minutes, day 1 at 10:37.
    constexpr int kRecords = 120; // 120 x 37 minutes fit within March
    // Minutes since 2026-03-01 00:00 of the newest record (2026-03-04 12:00).
    const int newest = (3 * 24 + 12) * 60;
    for (int i = 0; i < kRecords; ++i) {
        // The kinds repeat in a cycle: ten for family A and eleven for the others, so record i
        // takes entry i % 10 or i % 11.
        const Kind &k = isDvr ? dvr[static_cast<size_t>(i) % kinds] : server[static_cast<size_t>(i) % kinds];
        const int at = newest - 37 * i; // the oldest on 2026-03-01
        const int day = 1 + at / 1440;
        const int minuteOfDay = at % 1440;
        vexlo::ServerLogRecord r;
        r.eventId = k.id;
        r.date = {26, 3, static_cast<uint8_t>(day)};
        r.hour = static_cast<uint8_t>(minuteOfDay / 60);
        r.minute = static_cast<uint8_t>(minuteOfDay % 60);
        r.second = static_cast<uint8_t>((i * 13) % 60);
        if (k.number)
            r.number = isDvr ? static_cast<uint8_t>(1 + i % 4) : static_cast<uint8_t>(1u << (i % 4));
        if (k.user)
            std::copy_n("admin", 5, r.text.begin());
        // Only id 0x4000 carries a result: for family A, i = 3 gives 0 and i = 13 gives 1.
        r.result = k.id == 0x4000 ? static_cast<uint8_t>(i % 3 != 0) : 0;
        records.push_back(r);
    }
    return records;
}

vexlo::ServerLogRecord ServerLogState::MakeRecord(size_t i, uint32_t kind)
{
    vexlo::ServerLogRecord r;
    r.eventId = kind;
    // For i = 30 this gives month 2, day 3, 06:30:30, number 0, result 0 and the text "user30"
    // (cut to the text field's size).
    r.date = {26, static_cast<uint8_t>(1 + (i / 28) % 12), static_cast<uint8_t>(1 + i % 28)};
    r.hour = static_cast<uint8_t>(i % 24);
    r.minute = static_cast<uint8_t>(i % 60);
    r.second = static_cast<uint8_t>((i * 7) % 60);
    r.number = static_cast<uint8_t>(i % 5);
    r.result = static_cast<uint8_t>(i % 2);
    const std::string name = "user" + std::to_string(i);
    std::copy(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(std::min(name.size(), r.text.size())),
              r.text.begin());
    return r;
}

HttpReply ServerLogState::GetLog(const HttpRequest &request)
{
    std::unique_lock lock(m_mutex);
    // A missing STATE becomes "" and so falls through to the 400 reply.
    const std::string state = request.Param("STATE").value_or("");
    if (state == "COUNT") {
        ++m_iCountRequests;
        return HttpReply{200, "COUNT=" + std::to_string(m_records.size()) + ";", "text/plain"};
    }
    // LAST restarts at index 0, the newest record; PRE goes on from wherever the previous page
    // stopped.
    if (state == "LAST")
        m_uCursor = 0;
    else if (state != "PRE")
        return HttpReply{400, "", "text/plain"};
    // Only LAST and PRE are counted here, from 1 after each log line, so a stall or bad value of 0
    // never matches.
    const int number = ++m_iPageRequests;
    if (number == m_iStallPage) {
        const uint64_t generation = m_uGeneration;
        // wait_for drops the mutex while it waits, so Control can take it to release. After 5 s
        // without a wake, the page answers normally.
        m_released.wait_for(lock, std::chrono::seconds(5),
                            [&] { return m_bRelease || m_uGeneration != generation; });
        // A page held across a new log line is a page of the old log: it
        // answers nothing and leaves the new log's cursor alone.
        if (m_uGeneration != generation)
            return HttpReply{200, "", "application/octet-stream"};
        // Consumes the release so it cannot also free a later stall.
        m_bRelease = false;
    }
    std::string body;
    // At most m_uPage records per reply; once the cursor passes the oldest record, the body is
    // empty, and page=0 always gives an empty body.
    for (size_t n = 0; m_uCursor < m_records.size() && n < m_uPage; ++n) {
        uint8_t packed[vexlo::kServerLogRecordSize];
        m_records[m_uCursor++].Pack(packed);
        body.append(reinterpret_cast<const char *>(packed), sizeof packed);
    }
    // The cut applies only to a body of at least 5 bytes, so an empty page stays empty.
    if (number == m_iBadPage && body.size() >= 5)
        body.resize(body.size() - 5);
    return HttpReply{200, body, "application/octet-stream"};
}

HttpReply ServerLogState::ClearLog()
{
    std::lock_guard lock(m_mutex);
    ++m_iClears;
    m_records.clear();
    // With the cursor at 0 and no records, a following PRE answers an empty body.
    m_uCursor = 0;
    return HttpReply{200, "", "text/plain"};
}

std::string ServerLogState::Control(std::string_view words)
{
    std::istringstream in{std::string(words)};
    std::string word;
    in >> word; // "log"
    std::lock_guard lock(m_mutex);
    if (!(in >> word)) {
        return std::to_string(m_records.size()) + " " + std::to_string(m_iPageRequests) + " " +
               std::to_string(m_iCountRequests) + " " + std::to_string(m_iClears);
    }
    if (word == "release") {
        m_bRelease = true;
        m_released.notify_all();
        return "OK";
    }
    // Defaults for an arguments line; without records= the new log is empty.
    size_t records = 0;
    std::vector<uint32_t> kinds = {0x1, 0x2, 0x4, 0x10, 0x20};
    size_t page = 32;
    int stall = 0, bad = 0;
    // stoul and stoi throw on text that is not a number or is out of range. Every error returns
    // before the state below is touched, so a bad line leaves the old log in place.
    try {
    do {
        const size_t eq = word.find('=');
        if (eq == std::string::npos)
            return "ERR unknown word " + word;
        const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
        if (key == "records") {
            records = std::stoul(value);
        } else if (key == "kinds") {
            kinds.clear();
            std::istringstream list(value);
            for (std::string k; std::getline(list, k, ':');)
                kinds.push_back(static_cast<uint32_t>(std::stoul(k, nullptr, 16)));
            if (kinds.empty())
                return "ERR no kinds";
        } else if (key == "page") {
            page = std::stoul(value);
        } else if (key == "stall") {
            stall = std::stoi(value);
        } else if (key == "bad") {
            bad = std::stoi(value);
        } else {
            return "ERR unknown word " + key;
        }
    } while (in >> word);
    } catch (const std::exception &) {
        return "ERR bad value " + word;
    }
    // Bumping the generation and notifying lets a page that is still held return at once with an
    // empty body.
    m_records.clear();
    for (size_t i = 0; i < records; ++i)
        m_records.push_back(MakeRecord(i, kinds[i % kinds.size()]));
    m_uPage = page;
    m_uCursor = 0;
    m_iStallPage = stall;
    m_iBadPage = bad;
    m_bRelease = false;
    m_iPageRequests = 0;
    m_iCountRequests = 0;
    m_iClears = 0;
    ++m_uGeneration;
    m_released.notify_all();
    return "OK";
}

void RegisterServerLogCommands(Device &device)
{
    // The handlers reach the state through the Device passed to them, not through a captured
    // reference.
    device.Register("/Getlog.cgi", [](Device &d, const HttpRequest &r) { return d.ServerLog().GetLog(r); });
    device.Register("/ClearLog.cgi", [](Device &d, const HttpRequest &) { return d.ServerLog().ClearLog(); });
}

} // namespace devicesim
