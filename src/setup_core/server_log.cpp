/*
 * Reads the device's event log and turns it into list rows. FetchServerLog asks for the record
 * COUNT, then requests pages with STATE=LAST first and STATE=PRE after. It parses each page into
 * fixed-size records and appends them to a mutex-guarded ServerLogBuffer capped at
 * kServerLogMaxRecords, reporting through the progress callback and clearing the bar on every
 * return once it has started. The Dvr style and the other style each have their own event texts,
 * filter boxes and initial mask, and ServerLogRows filters records by a mask and formats them.
 */
#include "setup_core/server_log.h"

#include "platform/bytes.h"
#include "setup_core/sheet_progress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace vexlo {
namespace {

CgiRequest LogRequest(CommandExchange &commands, uint8_t command, const char *state)
{
    CgiRequest request(command);
    if (const std::string id = commands.SessionId(); !id.empty())
        request.AddParam("Cookie", id);
    if (state)
        request.AddParam("STATE", state);
    return request;
}

// The page buffer of one request: room for the whole log, so that a page
// longer than the room left is read whole and its extra records ignored.
constexpr size_t kPageReplyBytes = kServerLogMaxRecords * kServerLogRecordSize;

std::string Format(const char *format, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The bit values match the Dvr event ids in ServerLogEventText; 0x800 (USB_ERROR) has no box.
constexpr ServerLogFilterBox kDvrBoxes[] = {
    {1442, "POWER ON", 0x1, 235, 6, 69, 9, true},
    {1443, "VIDEO LOSS", 0x2, 235, 17, 69, 9, true},
    {1444, "REMOTE LOGIN", 0x100, 235, 28, 69, 9, true},
    {1445, "HDD FULL", 0x4, 235, 39, 69, 9, true},
    {1446, "KEY LOCK", 0x20, 235, 50, 69, 9, true},
    {1447, "KEY UNLOCK", 0x40, 235, 61, 69, 9, true},
    {1448, "RESET DEFAULT", 0x80, 235, 72, 69, 9, true},
    {1449, "EMAIL FAILED", 0x8, 235, 83, 69, 9, true},
    {1450, "FTP FAILED", 0x10, 235, 94, 69, 9, true},
    {1451, "HDD ERROR", 0x200, 235, 105, 69, 9, true},
    // One row lower than the device's layout, which lays it over "HDD ERROR".
    {1452, "HDD DMA ERROR", 0x400, 235, 116, 72, 9, true},
    {1453, "DDNS", 0x4000, 235, 127, 69, 9, true},
    {1454, "PPPOE", 0x8000, 235, 138, 69, 9, true},
    {1455, "DHCP", 0x10000, 235, 149, 69, 9, true},
};

// The bit values follow the other style's ids; 0x40000 (SNTP FAILED) has no box.
constexpr ServerLogFilterBox kClearBoxes[] = {
    {1442, "POWER ON", 0x1, 264, 11, 65, 11, true},
    {1448, "RESET DEFAULT", 0x2, 264, 25, 74, 11, true},
    {1462, "ALARM", 0x4, 264, 39, 65, 11, true},
    {1444, "REMOTE LOGIN", 0x10, 264, 53, 65, 11, true},
    {1445, "REMOTE LOGOUT", 0x20, 264, 67, 74, 11, true},
    {1451, "PPPOE SUCCESS", 0x1000, 264, 81, 74, 11, true},
    {1452, "PPPOE FAILED", 0x100000, 264, 95, 74, 11, true},
    {1449, "MAIL FAILED", 0x10000, 264, 109, 74, 11, true},
    {1450, "FTP FAILED", 0x20000, 264, 123, 74, 11, true},
    {1446, "MAIL SUCCESS", 0x100, 189, 185, 74, 11, false},
    {1447, "FTP_SUCCESS", 0x200, 268, 184, 74, 11, false},
};

std::string WithName(const char *event, const ServerLogRecord &record)
{
    return std::string(event) + " ( " + record.Name() + " )";
}

} // namespace

// The wire layout is 32 bytes: the event id little-endian at 0, three date bytes at 4, hour,
// minute and second at 7 to 9, number at 10, 16 text bytes at 11, result at 27 and four more bytes
// at 28. Unpack reads the same offsets.
void ServerLogRecord::Pack(uint8_t *out) const
{
    PutLe32(out, eventId);
    std::memcpy(out + 4, date.data(), 3);
    out[7] = hour;
    out[8] = minute;
    out[9] = second;
    out[10] = number;
    std::memcpy(out + 11, text.data(), 16);
    out[27] = result;
    std::memcpy(out + 28, unused.data(), 4);
}

ServerLogRecord ServerLogRecord::Unpack(const uint8_t *in)
{
    ServerLogRecord r;
    r.eventId = GetLe32(in);
    std::memcpy(r.date.data(), in + 4, 3);
    r.hour = in[7];
    r.minute = in[8];
    r.second = in[9];
    r.number = in[10];
    std::memcpy(r.text.data(), in + 11, 16);
    r.result = in[27];
    std::memcpy(r.unused.data(), in + 28, 4);
    return r;
}

std::string ServerLogRecord::Name() const
{
    // The name stops at the first NUL, or takes all 16 bytes when there is none.
    return std::string(text.data(), strnlen(text.data(), text.size()));
}

std::optional<uint32_t> ParseServerLogCount(std::span<const uint8_t> reply)
{
    // Only the first kServerLogCountReplySize bytes, up to any NUL, are searched.
    const size_t bounded = std::min(reply.size(), kServerLogCountReplySize);
    std::string_view text(reinterpret_cast<const char *>(reply.data()), bounded);
    text = text.substr(0, text.find('\0'));
    constexpr std::string_view kKey = "COUNT=";
    const size_t at = text.find(kKey);
    if (at == std::string_view::npos)
        return std::nullopt;
    const size_t from = at + kKey.size();
    const size_t end = text.find(';', from);
    if (end == std::string_view::npos || end == from)
        return std::nullopt;
    uint64_t value = 0;
    // The value must be digits only, ended by ';'. "COUNT=42;" gives 42, while "COUNT=;",
    // "COUNT=4x;", a missing ';' or a value above 4294967295 give nothing.
    for (const char c : text.substr(from, end - from)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

ServerLogPage ParseServerLogPage(std::span<const uint8_t> body, size_t room)
{
    ServerLogPage page;
    // A body of 3.5 records reports 3 records in the reply and is not well formed. Only `room` of
    // them are unpacked, so recordsInReply can exceed records.size().
    page.recordsInReply = body.size() / kServerLogRecordSize;
    page.wellFormed = body.size() % kServerLogRecordSize == 0;
    const size_t keep = std::min(page.recordsInReply, room);
    page.records.reserve(keep);
    for (size_t i = 0; i < keep; ++i)
        page.records.push_back(ServerLogRecord::Unpack(body.data() + i * kServerLogRecordSize));
    return page;
}

void ServerLogBuffer::Clear()
{
    std::lock_guard lock(m_mutex);
    m_records.clear();
}

void ServerLogBuffer::Append(const std::vector<ServerLogRecord> &records)
{
    std::lock_guard lock(m_mutex);
    // This is the room left under the cap. With 5 free and 8 offered, only the first 5 are kept,
    // and a full buffer drops every later record.
    const size_t room = kServerLogMaxRecords - std::min<size_t>(m_records.size(), kServerLogMaxRecords);
    m_records.insert(m_records.end(), records.begin(), records.begin() + static_cast<std::ptrdiff_t>(std::min(room, records.size())));
}

std::vector<ServerLogRecord> ServerLogBuffer::Records() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}

size_t ServerLogBuffer::Size() const
{
    std::lock_guard lock(m_mutex);
    return m_records.size();
}

ServerLogFetchResult FetchServerLog(CommandExchange &commands, int32_t maxLogList, ServerLogBuffer &buffer,
                                    std::stop_token stop, const ServerLogProgress &progress)
{
    // The bar is cleared whatever the stop says.
    const auto clearBar = [&] { progress(kProgressClear, 0); };

    std::array<uint8_t, kServerLogCountReplySize> countReply{};
    size_t countLength = 0;
    const int sent = commands.Send(LogRequest(commands, kCgiGetlog, "COUNT"), {}, countReply, &countLength, stop);
    // Stop is tested before the send's result, so a stop during the COUNT request reports Stopped
    // even after a 200 reply. The bar has not been started yet.
    if (stop.stop_requested())
        return {kServerLogStopped, 0};
    if (!sent)
        return {kServerLogFailed, 0};
    const std::optional<uint32_t> parsed =
        ParseServerLogCount(std::span<const uint8_t>(countReply.data(), std::min(countLength, countReply.size())));
    if (!parsed)
        return {kServerLogFailed, 0};
    uint32_t count = *parsed;
    // An empty log leaves the progress bar untouched.
    if (count == 0)
        return {kServerLogEmpty, 0};
    count = std::min(count, static_cast<uint32_t>(maxLogList));

    progress(kProgressStart, 0);
    progress(kProgressSetRange, static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX)));

    std::vector<uint8_t> page(kPageReplyBytes);
    size_t received = 0;
    for (bool first = true;; first = false) {
        if (stop.stop_requested()) {
            clearBar();
            return {kServerLogStopped, static_cast<uint32_t>(received)};
        }
        size_t length = 0;
        const int ok = commands.Send(LogRequest(commands, kCgiGetlog, first ? "LAST" : "PRE"), {}, page, &length, stop);
        // A stop during a page request discards that reply before it reaches the buffer.
        if (stop.stop_requested()) {
            clearBar();
            return {kServerLogStopped, static_cast<uint32_t>(received)};
        }
        if (!ok) {
            clearBar();
            return {kServerLogFailed, static_cast<uint32_t>(received)};
        }
        const ServerLogPage got = ParseServerLogPage(
            std::span<const uint8_t>(page.data(), std::min(length, page.size())), kServerLogMaxRecords - received);
        buffer.Append(got.records);
        received += got.records.size();
        // A malformed page still keeps its whole records, and they are counted in the failure
        // result.
        if (!got.wellFormed) {
            clearBar();
            return {kServerLogFailed, static_cast<uint32_t>(received)};
        }
        // A page with fewer than kServerLogFullPage records is the last one.
        if (got.recordsInReply == 0 || got.recordsInReply < kServerLogFullPage)
            break;
        progress(kProgressSetPos, static_cast<int32_t>(received));
        if (received >= kServerLogMaxRecords || received >= count)
            break;
    }
    clearBar();
    // The result is capped at count even though the buffer can hold more. With count 25 and full
    // pages of 20 records, the buffer keeps 40 and 25 is reported.
    return {kServerLogFetched, static_cast<uint32_t>(std::min<size_t>(received, count))};
}

int ClearServerLog(CommandExchange &commands, std::stop_token stop)
{
    // The request has no body, no reply and no STATE parameter. The result is 1 on a 200 reply.
    return commands.Send(LogRequest(commands, kCgiClearLog, nullptr), {}, {}, nullptr, std::move(stop));
}

std::span<const ServerLogFilterBox> ServerLogFilterBoxes(ServerLogStyle style)
{
    if (style == ServerLogStyle::Dvr)
        return kDvrBoxes;
    return kClearBoxes;
}

uint32_t ServerLogInitialMask(ServerLogStyle style)
{
    return style == ServerLogStyle::Dvr ? kServerLogDvrMask : kServerLogClearMask;
}

std::string ServerLogEventText(ServerLogStyle style, const ServerLogRecord &r)
{
    if (style == ServerLogStyle::Dvr) {
        switch (r.eventId) {
        case 0x1: return "POWER ON";
        case 0x2: return "VIDEO LOSS";
        case 0x4: return "HDD FULL";
        case 0x8: return "EMAIL FAILED";
        case 0x10: return "FTP FAILED";
        case 0x20: return "KEY LOCK";
        case 0x40: return "KEY UNLOCK";
        case 0x80: return "RESET DEFAULT";
        case 0x100: return WithName("REMOTE LOGIN", r);
        case 0x200: return "HDD ERROR";
        case 0x400: return "HDD DMA ERROR";
        case 0x800: return "USB_ERROR";
        // A non-zero result byte gives the success text.
        case 0x4000: return r.result ? "DDNS UPDATE SUCCESS" : "DDNS UPDATE FAIL";
        case 0x8000: return "PPPOE SUCCESS";
        case 0x10000: return "DHCP SUCCESS";
        default: return "NO EVENT";
        }
    }
    switch (r.eventId) {
    case 0x1: return "POWER ON";
    case 0x2: return "RESET DEFAULT";
    case 0x4:
        // The text names the lowest set bit of number: 0x06 has bit 1 lowest, giving "ALARM (2)".
        // A number of 0 gives plain "ALARM".
        for (int k = 0; k < 8; ++k)
            if (r.number & (1u << k))
                return Format("ALARM (%.1d)", k + 1);
        return "ALARM";
    case 0x10: return WithName("REMOTE LOGIN", r);
    case 0x20: return WithName("REMOTE LOGOUT", r);
    case 0x100: return "EMAIL SUCCESS";
    case 0x200: return "FTP SUCCESS";
    case 0x1000: return "PPPOE SUCCESS";
    case 0x10000: return "EMAIL FAILED";
    case 0x20000: return "FTP FAILED";
    case 0x40000: return "SNTP FAILED";
    case 0x100000: return "PPPOE FAILED";
    default: return "NO EVENT";
    }
}

std::vector<ServerLogRow> ServerLogRows(ServerLogStyle style, std::span<const ServerLogRecord> records, uint32_t mask)
{
    std::vector<ServerLogRow> rows;
    for (const ServerLogRecord &r : records) {
        // A record is kept when any bit of eventId is in mask, except the never-listed id.
        if (!(r.eventId & mask) || r.eventId == kServerLogNeverListed)
            continue;
        ServerLogRow row;
        // Only kept rows are numbered, two wide, so the first is " 1".
        row.no = Format("%2d", static_cast<int>(rows.size() + 1));
        row.event = ServerLogEventText(style, r);
        // The other style gives no time to ids with bit 0x1 set, such as POWER ON. Each time field
        // prints at least two digits.
        if (style == ServerLogStyle::Dvr || !(r.eventId & 0x1)) {
            char time[40];
            std::snprintf(time, sizeof time, "%.2d-%.2d-%.2d %.2d:%.2d:%.2d", r.date[0], r.date[1], r.date[2], r.hour,
                          r.minute, r.second);
            row.time = time;
        }
        if (style == ServerLogStyle::Dvr)
            row.ch = r.number ? Format("%d", r.number) : "NO";
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace vexlo
