/*
 * Simulates a recording device's backup service: a paged event search, a streamed download made of
 * 8-byte block headers and data, a cancel request, and a word-based control channel that sets all
 * of these up. BackupState keeps its settings and records under m_mutex. Control fills the event
 * list and picks the stream script. SearchList pages through the events from a cursor. NetworkBk
 * takes a snapshot of the script, then sends generated bytes, set bytes, recorded frames or a
 * scripted series of headers. While it sends, it keeps a count and a hash of what went out, which
 * SentData and "backup sent" report. RegisterBackupCommands binds the three request paths to the
 * device's BackupState.
 */
#include "sim_backup.h"

#include "sim_device.h"

#include "liveview/frame_header_encoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace devicesim {

namespace {

// Little-endian: 0x01020304 becomes the bytes 04 03 02 01.
std::string Le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A block header is length then type, each four bytes. In this file type 3 carries data, the "end"
// item sends type 1 and the "abort" item sends type 6.
std::string Header(uint32_t length, uint32_t type)
{
    return Le32(length) + Le32(type);
}

// Fills `d` with the generated data from `offset` on (BackupState::DataByte),
// copied from a table: within one 2,048-byte segment (offset >> 11 fixed)
// the byte is (k * 131 + c) & 0xFF with k = offset & 2047 and c made of the
// segment number, so each c has a row of 2,048 bytes.
void FillGeneratedData(uint64_t offset, char *d, uint64_t n)
{
    // Built once, on first use, as 256 rows of 2,048 bytes (512 KiB); each later call only copies
    // from it.
    static const std::vector<char> rows = [] {
        std::vector<char> t(256 * 2048);
        for (unsigned c = 0; c < 256; ++c)
            for (unsigned k = 0; k < 2048; ++k)
                t[c * 2048 + k] = static_cast<char>((k * 131 + c) & 0xFF);
        return t;
    }();
    while (n > 0) {
        const uint64_t at = offset & 2047;
        // A piece never crosses a segment edge: offset 2000 with n 100 copies 48 bytes, then 52
        // from the start of the next segment's row.
        const uint64_t take = std::min<uint64_t>(n, 2048 - at);
        // Segment 2 (offset 4096) uses row 2; offset 524288 is segment 256 with offset >> 19 equal
        // to 1, so it uses row (256 + 1) & 0xFF = 1.
        const unsigned c = static_cast<unsigned>(((offset >> 11) + (offset >> 19)) & 0xFF);
        std::memcpy(d, rows.data() + c * 2048 + at, take);
        d += take;
        offset += take;
        n -= take;
    }
}

constexpr uint64_t kFnvBasis = 1469598103934665603ull;

// FNV-1a 64 of `bytes` continued from `hash`.
uint64_t Fnv1aMore(uint64_t hash, std::string_view bytes)
{
    for (const char c : bytes) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// No TYPE (-1) and type 8 match every code; 3 matches only 48, 15 only 240, 0 codes 0 to 15, 1
// codes 16 to 31; any other type matches nothing.
bool TypeMatches(uint8_t code, int type)
{
    switch (type) {
    case -1:
    case 8: return true;
    case 3: return code == 48;
    case 15: return code == 240;
    case 0: return code <= 15;
    case 1: return code >= 16 && code <= 31;
    default: return false;
    }
}

} // namespace

BackupState::BackupState(const ModelProfile &profile) : m_profile(profile)
{
    // Every kind of event: manual, timer, system, and alarm and motion on
    // the device's first channels (at most four).
    std::string codes = "48:32:240";
    // With two channels the codes are "48:32:240:0:16:1:17", and the 60 events take them in turn.
    for (int c = 0; c < std::min(profile.channels, 4); ++c)
        codes.append(":").append(std::to_string(c)).append(":").append(std::to_string(16 + c));
    Control("search events=60 codes=" + codes);
}

const std::string &BackupState::RecordedFrames()
{
    // call_once builds the frames a single time; a caller that arrives while they are built waits,
    // and every caller gets the same string.
    std::call_once(m_framesBuilt, [this] {
        constexpr int kFrames = 250; // 10 s at 25 a second
        // 50 pictures (two seconds of the moving pattern) go round: making
        // them all would keep a first download waiting for seconds.
        constexpr int kPictures = 50;
        const PictureSize size = StreamPictureSize(m_profile.family, 0, 0); // the live picture's size
        const bool newForm = UsesNewHeader(m_profile);
        std::vector<std::string> pictures;
        for (int n = 0; n < kPictures; ++n)
            pictures.push_back(MakeTestPicture(size.width, size.height, 1, n, 12, 0, n / 25, 70));
        for (int n = 0; n < kFrames; ++n) {
            // Frame n shows picture n % 50, so frames 0, 50, 100, and so on repeat one picture.
            const std::string &picture = pictures[static_cast<size_t>(n % kPictures)];
            const uint32_t length = static_cast<uint32_t>(picture.size());
            // 8 units of 5 ms are 40 ms per frame, 25 frames a second.
            const uint32_t time = static_cast<uint32_t>(n * 8); // the time value counts 5 ms
            std::vector<uint8_t> header;
            if (newForm) {
                vexlo::NewHeaderFields f;
                f.dwFrameLength = length;
                f.bLengthCountsHeader = m_profile.family == Family::C;
                f.dwTimeValue = time;
                header = vexlo::EncodeRtphNewHeader(f);
            } else {
                vexlo::FlagHeaderFields f;
                f.dwFrameLength = length;
                f.dwTimeValue = time;
                f.byChannel = 0;
                header = vexlo::EncodeRtphFlagHeader(f);
            }
            m_strFrames.append(header.begin(), header.end());
            m_strFrames += picture;
        }
    });
    return m_strFrames;
}

// STATE=LAST restarts at the newest event and PREV continues from the cursor; any other state gets
// 400. Events that don't match TYPE still move the cursor, so one page may cover more than m_uPage
// events.
HttpReply BackupState::SearchList(const HttpRequest &request)
{
    std::lock_guard lock(m_mutex);
    ++m_iSearchRequests;
    m_strLastSearch = request.target;
    const std::string state = request.Param("STATE").value_or("");
    const auto typeText = request.Param("TYPE");
    const int type = typeText ? std::atoi(typeText->c_str()) : -1;
    if (state == "LAST")
        m_uCursor = 0;
    else if (state != "PREV")
        return HttpReply{400, "", "text/plain"};
    std::string records;
    size_t count = 0;
    while (m_uCursor < m_events.size() && count < m_uPage) {
        const SimRecordEvent &e = m_events[m_uCursor++];
        if (!TypeMatches(e.code, type))
            continue;
        // A 16-byte record: the event code at byte 7 and year through second at bytes 8 to 13; all
        // other bytes are zero.
        std::string r(16, '\0');
        r[7] = static_cast<char>(e.code);
        r[8] = static_cast<char>(e.year);
        r[9] = static_cast<char>(e.month);
        r[10] = static_cast<char>(e.day);
        r[11] = static_cast<char>(e.hour);
        r[12] = static_cast<char>(e.minute);
        r[13] = static_cast<char>(e.second);
        records += r;
        ++count;
    }
    // A "declare" value from Control replaces the real count in the size. Three records give 3 <<
    // 4 = 48, sent as 0x30 0x00 after two zero bytes.
    const size_t declared = m_iDeclare >= 0 ? static_cast<size_t>(m_iDeclare) : count;
    const uint16_t size = static_cast<uint16_t>(declared << 4);
    std::string body(2, '\0');
    body += static_cast<char>(size & 0xFF);
    body += static_cast<char>(size >> 8);
    body += records;
    return HttpReply{200, body, "application/octet-stream"};
}

void BackupState::SetData(std::string bytes)
{
    std::lock_guard lock(m_mutex);
    m_strData = std::move(bytes);
}

HttpReply BackupState::CancelNB()
{
    // Only the flag is set here; the "endless" item checks it between blocks.
    ++m_iCancels;
    m_bCancel = true;
    return HttpReply{200, "", "text/plain"};
}

void BackupState::NetworkBk(const HttpRequest &, StreamIo &io)
{
    std::string script;
    uint64_t bytes = 0;
    uint32_t blockSize = 2048;
    int trickle = -1;
    std::string source;
    {
        // The settings are copied out so that the long send below runs without holding the lock.
        std::lock_guard lock(m_mutex);
        source = m_strData;
        script = m_strScript;
        bytes = m_uBytes;
    }
    if (script == "frames") {
        source = RecordedFrames(); // outside the lock: the first call makes them
        bytes = source.size();
        script = "bytes";
    }
    uint64_t stream = 0;
    {
        std::lock_guard lock(m_mutex);
        blockSize = m_uBlock == 0 ? 2048 : m_uBlock;
        trickle = m_iTrickleMs;
        m_strSentSource = source;
        m_uSentBytes = 0;
        m_uSentHash = kFnvBasis;
        // A new stream number and a cleared count and hash, so that "backup sent" describes only
        // this download.
        stream = ++m_uStreams;
    }
    // Cleared at the start, so a cancel sent before this stream does not end it.
    m_bCancel = false;
    uint64_t offset = 0;
    uint64_t hash = kFnvBasis;
    // With a trickle, each byte goes alone, followed by a pause of that many milliseconds; the
    // first failed send or pause stops it.
    auto send = [&](const std::string &out) {
        if (trickle < 0)
            return io.send(out);
        for (char c : out)
            if (!io.send(std::string_view(&c, 1)) || !io.pause(trickle))
                return false;
        return true;
    };
    // Appends the next n data bytes to `out`, made in place; only the count
    // and the hash so far are recorded (SentData makes the bytes again), and
    // only while this is the last stream (one that the client left may still
    // be sending). Unpaced, the client and not the simulator's copies set the
    // speed.
    auto fill = [&](std::string &out, uint64_t n) {
        const size_t at = out.size();
        out.resize(at + n);
        char *d = out.data() + at;
        // An empty source means the generated table data; otherwise each byte comes from
        // StreamByte over the set data or the frames.
        if (source.empty())
            FillGeneratedData(offset, d, n);
        else
            for (uint64_t i = 0; i < n; ++i)
                d[i] = StreamByte(source, offset + i);
        offset += n;
        hash = Fnv1aMore(hash, std::string_view(d, n));
        std::lock_guard lock(m_mutex);
        if (stream == m_uStreams) {
            m_uSentBytes += n;
            m_uSentHash = hash;
        }
    };
    auto block = [&](std::string &out, uint32_t length, uint64_t n) {
        out += Header(length, 3); // a data block: its header, n bytes
        fill(out, n);
    };
    auto data = [&](uint32_t length, uint64_t n) {
        std::string out;
        block(out, length, n);
        return out;
    };
    // Each block's header length equals its data: bytes=5000 with block=2048 gives blocks of 2048,
    // 2048 and 904, then an end header. Output is flushed once 256 KiB gather.
    if (script == "bytes") {
        // Built in pieces so a large stream is never held whole.
        std::string out;
        out.reserve(256 * 1024 + blockSize + 16);
        for (uint64_t left = bytes; left > 0;) {
            const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, blockSize));
            block(out, n, n);
            left -= n;
            if (out.size() >= 256 * 1024) {
                if (!send(out))
                    return;
                out.clear();
            }
        }
        out += Header(0, 1);
        send(out);
        return;
    }
    // A script is comma-separated items: end, abort, drop, endless, pauseN, cutN, dN, rawN and
    // tTYPE:LEN. Empty or unknown items are skipped. Nothing is sent after the last item, so a
    // script without "end" leaves the stream unfinished.
    std::istringstream items(script);
    std::string item;
    while (std::getline(items, item, ',')) {
        bool ok = true;
        if (item == "end") {
            ok = send(Header(0, 1));
        } else if (item == "abort") {
            ok = send(Header(0, 6));
        } else if (item == "drop") {
            return;
        } else if (item == "endless") {
            while (ok && !m_bCancel)
                ok = send(data(2048, 2048));
            return;
        } else if (item.rfind("pause", 0) == 0) {
            ok = io.pause(std::atoi(item.c_str() + 5));
        } else if (item.rfind("cut", 0) == 0) {
            // The header promises n bytes, but only n / 2 follow before the stream stops.
            const uint32_t n = static_cast<uint32_t>(std::strtoul(item.c_str() + 3, nullptr, 10));
            send(data(n, n / 2));
            return;
        } else if (item[0] == 'd') {
            const uint32_t n = static_cast<uint32_t>(std::strtoul(item.c_str() + 1, nullptr, 10));
            ok = send(data(n, n));
        } else if (item.rfind("raw", 0) == 0) {
            std::string out;
            fill(out, std::strtoull(item.c_str() + 3, nullptr, 10));
            ok = send(out);
        } else if (item[0] == 't') {
            unsigned type = 0, len = 0;
            std::sscanf(item.c_str() + 1, "%u:%u", &type, &len);
            ok = send(Header(len, type));
        }
        if (!ok)
            return;
    }
}

// Rebuilds the bytes of the last stream from its saved source and count, so the stream never has
// to keep a copy of what it sent.
std::string BackupState::SentData() const
{
    std::lock_guard lock(m_mutex);
    std::string sent(m_uSentBytes, '\0');
    for (uint64_t i = 0; i < m_uSentBytes; ++i)
        sent[i] = StreamByte(m_strSentSource, i);
    return sent;
}

int BackupState::SearchRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_iSearchRequests;
}

// "search" with no words answers with the request count and the last search target. "search
// events=N ..." rebuilds the event list, and "page", "declare" and "codes" change paging and
// content. "backup sent" answers "bytes hash cancels"; other "backup" words set the next stream's
// script.
std::string BackupState::Control(std::string_view words)
{
    std::istringstream in{std::string(words)};
    std::string what;
    in >> what;
    std::lock_guard lock(m_mutex);
    std::string word;
    if (what == "search") {
        bool any = false;
        int events = -1;
        std::vector<uint8_t> codes{48};
        while (in >> word) {
            any = true;
            const auto eq = word.find('=');
            const std::string key = word.substr(0, eq);
            const std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
            if (key == "events")
                events = std::atoi(value.c_str());
            else if (key == "page")
                m_uPage = static_cast<size_t>(std::atoi(value.c_str()));
            else if (key == "declare")
                m_iDeclare = std::atoi(value.c_str());
            else if (key == "codes") {
                codes.clear();
                std::istringstream c(value);
                std::string code;
                while (std::getline(c, code, ':'))
                    codes.push_back(static_cast<uint8_t>(std::atoi(code.c_str())));
                // "codes=" with an empty value leaves no codes and is refused, so the modulo below
                // never divides by zero.
                if (codes.empty())
                    return "ERR no codes";
            } else
                return "ERR unknown word " + key;
        }
        if (!any)
            return std::to_string(m_iSearchRequests) + " " + m_strLastSearch;
        // Without events=N the list stays as it was, even if codes changed.
        if (events >= 0) {
            m_events.clear();
            for (int i = 0; i < events; ++i) {
                SimRecordEvent e;
                e.code = codes[static_cast<size_t>(i) % codes.size()];
                // Newest first: one event a minute back from 2026-03-04 12:00,
                // round within March 1 to 4.
                constexpr int kCycle = 4 * 1440;
                // i = 0 gives minute 5040 of the cycle, March 4 12:00; i = 1 gives 11:59. i = 5041
                // gives -1, which the double modulo turns into 5759, March 4 23:59.
                const int minutes = ((3 * 1440 + 12 * 60 - i) % kCycle + kCycle) % kCycle;
                e.year = 26;
                e.month = 3;
                e.day = static_cast<uint8_t>(1 + minutes / 1440);
                e.hour = static_cast<uint8_t>(minutes % 1440 / 60);
                e.minute = static_cast<uint8_t>(minutes % 60);
                e.second = static_cast<uint8_t>(i % 60);
                m_events.push_back(e);
            }
        }
        return "OK";
    }
    if (what == "backup") {
        if (!(in >> word))
            return "ERR backup needs words";
        if (word == "sent") {
            // Kept as the stream went: an endless stream's gigabytes are never
            // hashed again here, under the lock the stream needs.
            char text[64];
            std::snprintf(text, sizeof text, "%llu %016llx %d", static_cast<unsigned long long>(m_uSentBytes),
                          static_cast<unsigned long long>(m_uSentHash), m_iCancels.load());
            return text;
        }
        // Each backup setting puts the trickle back to unpaced unless that same line sets it.
        m_iTrickleMs = -1;
        do {
            const auto eq = word.find('=');
            const std::string key = word.substr(0, eq);
            const std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
            if (key == "bytes") {
                m_strScript = "bytes";
                m_uBytes = std::strtoull(value.c_str(), nullptr, 10);
            } else if (key == "frames") {
                m_strScript = "frames";
            } else if (key == "block")
                m_uBlock = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
            else if (key == "script")
                m_strScript = value;
            else if (key == "trickle")
                m_iTrickleMs = std::atoi(value.c_str());
            else
                return "ERR unknown word " + key;
        } while (in >> word);
        return "OK";
    }
    return "ERR unknown";
}

// The search and cancel paths reply once; the download path gets the stream so it can send in
// pieces.
void RegisterBackupCommands(Device &device)
{
    device.Register("/GetSearchList.cgi", [](Device &d, const HttpRequest &r) { return d.Backup().SearchList(r); });
    device.Register("/CancelNB.cgi", [](Device &d, const HttpRequest &) { return d.Backup().CancelNB(); });
    device.RegisterStream("/NetworkBk.cgi",
                          [](Device &d, const HttpRequest &r, StreamIo &io) { d.Backup().NetworkBk(r, io); });
}

} // namespace devicesim
