/*
 * Implements the block parser's state machine, the progress percent, the request text and the
 * backup file naming. NetworkBkParser keeps a partial header across calls in m_abyHeader and
 * m_uHeaderHave. Once a type-3 header is complete, it switches to data mode, where m_dwDataLeft
 * counts down as pieces are handed out. A caller loops Next on the unconsumed rest until it
 * returns None, and asks Wanted for the size of the next receive. CreateBackupFile uses
 * BackupFileName and the same existence check as NextBackupFile, but lets O_EXCL settle each race
 * between the check and the create.
 */
#include "backup/core/backup_stream.h"

#include "platform/handle.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace vexlo {

namespace {

// Little-endian whatever the host's byte order: bytes 01 00 00 00 give 1, and bytes 00 10 00 00
// give 4096.
uint32_t ReadU32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

BlockEvent NetworkBkParser::Next(std::span<const uint8_t> input, size_t *consumed)
{
    *consumed = 0;
    BlockEvent event;
    if (m_bFinished)
        return event;
    // Once the countdown reaches 0, the block's completion is reported with nothing consumed; this
    // is how a zero-length block still yields BlockDone on the following call.
    if (m_bInData) {
        if (m_dwDataLeft == 0) {
            m_bInData = false;
            event.kind = BlockEvent::Kind::BlockDone;
            event.type = kBlockData;
            event.length = m_dwDataLength;
            return event;
        }
        // Pieces are capped at kBackupPieceSize: a 5000-byte block delivered whole after its
        // header comes out as 2048, 2048 and 904, then BlockDone.
        const size_t take = std::min({input.size(), static_cast<size_t>(m_dwDataLeft), kBackupPieceSize});
        // An empty slice in mid-block yields None and leaves the countdown unchanged.
        if (take == 0)
            return event;
        m_dwDataLeft -= static_cast<uint32_t>(take);
        *consumed = take;
        event.kind = BlockEvent::Kind::Data;
        event.data = input.first(take);
        return event;
    }
    // Header bytes may arrive split over several calls; they accumulate until all 8 are in, for
    // example 3 bytes and then 5.
    const size_t take = std::min(input.size(), kBlockHeaderSize - m_uHeaderHave);
    std::copy_n(input.begin(), take, m_abyHeader + m_uHeaderHave);
    m_uHeaderHave += take;
    *consumed = take;
    if (m_uHeaderHave < kBlockHeaderSize)
        return event;
    // Reset before decoding, so the next header starts empty whatever this block's type is.
    m_uHeaderHave = 0;
    event.length = ReadU32(m_abyHeader);
    event.type = ReadU32(m_abyHeader + 4);
    switch (event.type) {
    case kBlockData:
        m_bInData = true;
        m_dwDataLength = event.length;
        m_dwDataLeft = event.length;
        // The data (or, for an empty block, its completion) follows on the next call.
        event.kind = BlockEvent::Kind::None;
        // Recurses on the bytes after the header, so one call may consume the header plus the
        // first data piece, or return BlockDone at once for length 0.
        return Continue(input.subspan(take), consumed);
    case kBlockEnd:
        m_bFinished = true;
        event.kind = BlockEvent::Kind::End;
        return event;
    case kBlockAbort:
        m_bFinished = true;
        event.kind = BlockEvent::Kind::Abort;
        return event;
    // Any other type is only reported; its length is not skipped, so the bytes that follow are
    // read as the next header.
    default:
        event.kind = BlockEvent::Kind::Skipped;
        return event;
    }
}

BlockEvent NetworkBkParser::Continue(std::span<const uint8_t> rest, size_t *consumed)
{
    size_t more = 0;
    // The inner call zeroes its own counter; adding it keeps the header bytes already counted in
    // *consumed.
    BlockEvent event = Next(rest, &more);
    *consumed += more;
    return event;
}

size_t NetworkBkParser::Wanted() const
{
    if (m_bFinished)
        return 0;
    // A data block whose bytes are all in reports its completion without input:
    // what is wanted next is the following header.
    if (m_bInData)
        return m_dwDataLeft == 0 ? kBlockHeaderSize : std::min(static_cast<size_t>(m_dwDataLeft), kBackupPieceSize);
    // Between blocks this is the number of header bytes still missing, 8 at a fresh start.
    return kBlockHeaderSize - m_uHeaderHave;
}

uint8_t BackupPercent(uint64_t totalBytes, uint32_t sizeMB)
{
    if (sizeMB == 0)
        return 0;
    // Multiplying before the shift keeps precision: 52,428,800 bytes of a 100 MB backup give
    // 5,242,880,000 >> 20 = 5000, and 5000 / 100 = 50.
    return static_cast<uint8_t>(((totalBytes * 100) >> 20) / sizeMB);
}

std::string NetworkBkQueryText(const NetworkBkQuery &q)
{
    char numbers[256];
    std::snprintf(numbers, sizeof numbers, "&Year=%d&Month=%d&Day=%d&Hour=%d&Minute=%d&Second=%d&Num=%d&CH=%d&Size=%d",
                  q.year, q.month, q.day, q.hour, q.minute, q.second, q.diskNumber, q.channelIndex, q.sizeMB);
    // Only the numbers go through the fixed buffer; the session id is joined as a std::string, so
    // its length is not bounded by the 256 bytes.
    return "Cookie=" + q.sessionId + numbers;
}

std::string NetworkBkRequest(const NetworkBkQuery &query, std::string_view hostAddress)
{
    std::string r = "GET /NetworkBk.cgi?" + NetworkBkQueryText(query) + " HTTP/1.1\r\n";
    r += "Accept: */* \r\n";
    r += "Accept-Language: zh-tw\r\n";
    r += "Accept-Encoding: gzip, deflate\r\n";
    r += "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)\r\n";
    r += "Host: " + std::string(hostAddress) + "\r\n";
    r += "Connection: Keep-Alive\r\n\r\n";
    return r;
}

std::string BackupFileName(int channel, int n)
{
    char name[64];
    if (n == 0)
        std::snprintf(name, sizeof name, "CH%.2d_Temp.dvr", channel);
    else
        std::snprintf(name, sizeof name, "CH%.2d_%.4d.dvr", channel, n);
    return name;
}

namespace {

bool Exists(const std::function<bool(const std::filesystem::path &)> &exists, const std::filesystem::path &p)
{
    if (exists)
        return exists(p);
    std::error_code ec;
    // With symlink_status, a link counts as existing even when its target does not; an error
    // leaves a status that counts as not existing, so the name is taken as free.
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

} // namespace

std::filesystem::path NextBackupFile(const std::filesystem::path &folder, int channel,
                                     const std::function<bool(const std::filesystem::path &)> &exists)
{
    // This only checks and does not create, so the name it returns can be taken by someone else
    // before it is used.
    for (int n = 1; n <= 9999; ++n) {
        std::filesystem::path p = folder / BackupFileName(channel, n);
        if (!Exists(exists, p))
            return p;
    }
    return folder / BackupFileName(channel, 0);
}

CreatedBackupFile CreateBackupFile(const std::filesystem::path &folder, int channel,
                                   const std::function<bool(const std::filesystem::path &)> &exists)
{
    CreatedBackupFile result;
    // Numbered names 1..9999 come first; the 10000th pass maps to 0, the Temp name, which skips
    // the existence check and is left to the exclusive create alone.
    for (int n = 1; n <= 10000; ++n) {
        const int number = n == 10000 ? 0 : n;
        const std::filesystem::path p = folder / BackupFileName(channel, number);
        if (number != 0 && Exists(exists, p))
            continue;
        if (UniqueFd(::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644))) {
            result.ok = true;
            result.path = p;
            result.error = 0;
            return result;
        }
        result.error = errno;
        // EEXIST means the name appeared after the check, so the next number is tried.
        if (errno != EEXIST)
            return result; // the folder itself fails: no other name would do better
    }
    // All 9999 numbers and the Temp name are taken: ok stays false, with EEXIST in error.
    return result;
}

} // namespace vexlo
