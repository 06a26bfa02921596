/*
 * Keeps the alarm event file: the current event is built in memory across three calls
 * (AlarmDB_BeginRecord resets it and names the file, AlarmDB_SetAlarmTime stamps it,
 * AlarmDB_AppendRecord completes and stores it). Every append reads the whole file, places the
 * packed record after the records the file really holds (or shifts out the oldest at the cap) and
 * writes the whole file back through WriteFileAtomic. AlarmDB_Save rewrites the file without the
 * records whose recording file matches a deleted entry in the loaded table. The current event, the
 * header counter and the table are guarded by m_hAlarmDBSemaphore, which each of these methods
 * takes itself.
 */
#include "recording/system_config.h"

#include "core/trace_log.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace vexlo {
namespace {

// Copies at most size - 1 characters of `text` into a zero-filled field.
template <size_t N>
void CopyCut(char (&field)[N], std::string_view text)
{
    // Zero-filling first and copying at most N - 1 bytes keeps the last byte zero; e.g. N = 32 and
    // a 40-character text copies 31 characters and byte 31 stays 0.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

template <size_t N>
std::string_view FieldText(const char (&field)[N])
{
    // strnlen is bounded by N because Unpack copies fields raw from the file, so a field may have
    // no terminating zero; such a field yields all N characters and nothing past it is read.
    return {field, strnlen(field, N)};
}

// Only the first four bytes are overwritten and any records after them stay. Save calls it once
// with count 0 to reserve the slot and again with the final count.
void PutHeader(std::string &bytes, uint16_t magic, uint16_t count)
{
    if (bytes.size() < kAlarmDBHeaderSize)
        bytes.resize(kAlarmDBHeaderSize);
    auto *p = reinterpret_cast<uint8_t *>(bytes.data());
    PutLe16(p, magic);
    PutLe16(p + 2, count);
}

void AppendItem(std::string &bytes, const AlarmDBItem_Struct &item)
{
    uint8_t packed[kAlarmDBItemSize];
    item.Pack(packed);
    bytes.append(reinterpret_cast<const char *>(packed), sizeof packed);
}

// Records that the file really holds: its count, bounded by its size.
size_t RecordsInFile(const std::string &bytes, uint16_t count)
{
    // Integer division drops a partial record; e.g. 1,052 bytes give (1,052 - 4) / 316 = 3
    // records, so a header count of 5 yields 3. A file shorter than the header holds 0.
    const size_t available = bytes.size() < kAlarmDBHeaderSize ? 0 : (bytes.size() - kAlarmDBHeaderSize) / kAlarmDBItemSize;
    return std::min<size_t>(count, available);
}

bool WriteAlarmDB(const std::string &path, const std::string &bytes, const char *who,
                  AtLink atLink = AtLink::Follow)
{
    const FileResult r = WriteFileAtomic(path, bytes, atLink);
    if (!r.ok)
        DebugTraceLine(std::string("SystemConfig::") + who + ": " + r.error);
    return r.ok;
}

} // namespace

// Layout: sequence at 0, reserved at 2, flags at 3, time at 4 to 19, record file at 20 to 279,
// frame count at 280, source at 284 to 315, which is 316 bytes. The memset zero-fills the buffer
// before any field is written.
void AlarmDBItem_Struct::Pack(uint8_t *out) const
{
    std::memset(out, 0, kAlarmDBItemSize);
    PutLe16(out, wSequence);
    out[2] = byReserved;
    out[3] = byFlags;
    PutSystemTime(out + 4, stAlarmTime);
    std::memcpy(out + 20, szRecordFile, sizeof szRecordFile);
    PutLe32(out + 280, dwFrameCount);
    std::memcpy(out + 284, szSourceIP, sizeof szSourceIP);
}

// The text fields are copied as they lie in the file, so they may lack a terminating zero; readers
// go through FieldText.
AlarmDBItem_Struct AlarmDBItem_Struct::Unpack(const uint8_t *in)
{
    AlarmDBItem_Struct item;
    item.wSequence = GetLe16(in);
    item.byReserved = in[2];
    item.byFlags = in[3];
    item.stAlarmTime = GetSystemTime(in + 4);
    std::memcpy(item.szRecordFile, in + 20, sizeof item.szRecordFile);
    item.dwFrameCount = GetLe32(in + 280);
    std::memcpy(item.szSourceIP, in + 284, sizeof item.szSourceIP);
    return item;
}

bool AlarmDBLinksToAnotherFile(const std::string &path, std::string_view bytes)
{
    struct stat st {};
    // A failed lstat or a path that is not a link counts as no link, so the write follows the path
    // as usual.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    // Fewer than two bytes cannot hold the magic, so an empty or one-byte target counts as not
    // ours.
    return bytes.size() < 2 || GetLe16(reinterpret_cast<const uint8_t *>(bytes.data())) != kAlarmDBMagic;
}

SystemConfig::SystemConfig(std::string programFolder) : m_strProgramFolder(std::move(programFolder)) {}

std::string SystemConfig::AlarmDBPath() const
{
    // An empty folder falls back to ProgramFolder() at each call. A slash is added only when
    // missing, e.g. "/opt/x" gives "/opt/x/AlarmData.dat".
    std::string folder = m_strProgramFolder.empty() ? ProgramFolder() : m_strProgramFolder;
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    return folder + "AlarmData.dat";
}

int SystemConfig::AlarmDB_BeginRecord(std::string_view recordFile)
{
    std::lock_guard lock(m_hAlarmDBSemaphore);
    // Resetting drops the time, frame count, source and flags left from the previous event.
    m_CurrentAlarmItem = AlarmDBItem_Struct{};
    // The field holds 260 bytes, so a path of 260 characters or more is logged here and cut to 259
    // by CopyCut.
    if (recordFile.size() >= sizeof m_CurrentAlarmItem.szRecordFile)
        DebugTraceLine("SystemConfig::AlarmDB_BeginRecord: recording path longer than 259 characters; the alarm list "
                       "keeps it cut");
    CopyCut(m_CurrentAlarmItem.szRecordFile, recordFile);
    return 1;
}

void SystemConfig::AlarmDB_SetAlarmTime(const SystemTime &t)
{
    std::lock_guard lock(m_hAlarmDBSemaphore);
    m_CurrentAlarmItem.stAlarmTime = t;
}

AlarmDBItem_Struct SystemConfig::CurrentAlarmItem() const
{
    std::lock_guard lock(m_hAlarmDBSemaphore);
    return m_CurrentAlarmItem;
}

int SystemConfig::AlarmDB_AppendRecord(uint32_t frameCount, std::string_view sourceIp)
{
    std::lock_guard lock(m_hAlarmDBSemaphore);
    // The sequence is the in-memory counter before the increment. It is not read from the file, so
    // it counts appends in this process unless a missing file resets it to 1 below.
    m_CurrentAlarmItem.wSequence = m_AlarmDBHeader.wCount;
    ++m_AlarmDBHeader.wCount;
    m_CurrentAlarmItem.dwFrameCount = frameCount;
    CopyCut(m_CurrentAlarmItem.szSourceIP, sourceIp);
    // The path is computed again at each append and kept for AlarmDB_Save.
    m_strAlarmDBPath = AlarmDBPath();

    std::string bytes;
    const FileResult read = ReadWholeFile(m_strAlarmDBPath, bytes);
    // A missing file is created holding just this record, and the in-memory header restarts at
    // count 1.
    if (!read.ok && read.missing) {
        m_AlarmDBHeader = {kAlarmDBMagic, 1};
        bytes.clear();
        PutHeader(bytes, kAlarmDBMagic, 1);
        AppendItem(bytes, m_CurrentAlarmItem);
        return WriteAlarmDB(m_strAlarmDBPath, bytes, "AlarmDB_AppendRecord") ? 1 : 0;
    }
    // Any other read failure leaves the file untouched and returns 0. The in-memory counter has
    // already been incremented.
    if (!read.ok) {
        DebugTraceLine("SystemConfig::AlarmDB_AppendRecord: " + read.error);
        return 0;
    }
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
    if (bytes.size() < kAlarmDBHeaderSize || GetLe16(p) != kAlarmDBMagic) {
        DebugTraceLine("SystemConfig::AlarmDB_AppendRecord: " + m_strAlarmDBPath +
                       " is not an alarm event file; left unchanged, the event is lost");
        return 0;
    }
    const uint16_t fileCount = GetLe16(p + 2);
    // A header count larger than the bytes support is cut to the whole records present, so later
    // offsets never pass the end of the string.
    const size_t n = RecordsInFile(bytes, fileCount);
    if (n < fileCount)
        DebugTraceLine("SystemConfig::AlarmDB_AppendRecord: record count " + std::to_string(fileCount) +
                       " larger than the file; " + std::to_string(n) + " records kept");

    uint8_t packed[kAlarmDBItemSize];
    m_CurrentAlarmItem.Pack(packed);
    // E.g. n = 3 gives at = 4 + 948 = 952; the string grows to 1,268 bytes when shorter, and the
    // header count becomes 4.
    if (n < kAlarmDBMaxRecords) {
        // The new record goes right after the n records; bytes after it stay.
        const size_t at = kAlarmDBHeaderSize + kAlarmDBItemSize * n;
        if (bytes.size() < at + kAlarmDBItemSize)
            bytes.resize(at + kAlarmDBItemSize);
        std::memcpy(bytes.data() + at, packed, kAlarmDBItemSize);
        PutHeader(bytes, kAlarmDBMagic, static_cast<uint16_t>(n + 1));
    } else {
        // Full: the oldest record is dropped, the others move up one place and
        // the new one is last.
        char *records = bytes.data() + kAlarmDBHeaderSize;
        // E.g. at n = 1,024, records 1 to 1,023 move down one slot and the new record lands at
        // offset 4 + 1,023 * 316. The header is left alone unless the file claimed more records
        // than it held.
        std::memmove(records, records + kAlarmDBItemSize, (n - 1) * kAlarmDBItemSize);
        std::memcpy(records + (n - 1) * kAlarmDBItemSize, packed, kAlarmDBItemSize);
        if (n < fileCount)
            PutHeader(bytes, kAlarmDBMagic, static_cast<uint16_t>(n));
    }
    return WriteAlarmDB(m_strAlarmDBPath, bytes, "AlarmDB_AppendRecord") ? 1 : 0;
}

int SystemConfig::CloseFile()
{
    // Resetting after close releases the QFile; the method returns 1 in either case.
    if (m_hAlarmDBFile)
        m_hAlarmDBFile->close();
    m_hAlarmDBFile.reset();
    return 1;
}

int SystemConfig::AlarmDB_FreeBuffer()
{
    std::lock_guard lock(m_hAlarmDBSemaphore);
    // shrink_to_fit after clear releases the table's memory, not just its size.
    m_lpAlarmDBItem_Struct.clear();
    m_lpAlarmDBItem_Struct.shrink_to_fit();
    return 1;
}

int SystemConfig::AlarmDB_AllocateBuffer()
{
    std::lock_guard lock(m_hAlarmDBSemaphore);
    // Any earlier table is replaced by wCount zeroed records, which the alarm list fills.
    m_lpAlarmDBItem_Struct.assign(m_AlarmDBHeader.wCount, AlarmDBItem_Struct{});
    return 1;
}

int SystemConfig::AlarmDB_Save()
{
    std::lock_guard lock(m_hAlarmDBSemaphore);
    // With no deletions marked, nothing is read or written and the table is kept.
    if (!m_bAlarmDBModified)
        return 1;
    if (m_strAlarmDBPath.empty())
        m_strAlarmDBPath = AlarmDBPath();

    std::string bytes;
    const FileResult read = ReadWholeFile(m_strAlarmDBPath, bytes);
    std::string out;
    // A zero count holds the header slot; the real count is written at the end once the records
    // are counted.
    PutHeader(out, kAlarmDBMagic, 0);
    uint16_t written = 0;
    bool ok = true;
    // A link to a file that is not ours is replaced, as a missing file is made.
    const AtLink atLink =
        read.ok && AlarmDBLinksToAnotherFile(m_strAlarmDBPath, bytes) ? AtLink::Replace : AtLink::Follow;
    // The unreadable file stays as it was, but the modified flag and the table are still cleared
    // below.
    if (!read.ok && !read.missing) {
        // An unreadable file is not replaced: its events would be lost.
        DebugTraceLine("SystemConfig::AlarmDB_Save: " + read.error);
        ok = false;
    } else if (read.missing || atLink == AtLink::Replace) {
        for (const AlarmDBItem_Struct &item : m_lpAlarmDBItem_Struct) {
            if (!(item.byFlags & kAlarmDBDeleted)) {
                AppendItem(out, item);
                ++written;
            }
        }
    } else {
        // The file's own records: events appended since the table was loaded
        // are kept, and a deletion removes every record naming that file.
        const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
        // The count is bounded by the bytes present, and a file shorter than its header gives 0
        // records.
        const size_t n = RecordsInFile(bytes, bytes.size() < kAlarmDBHeaderSize ? 0 : GetLe16(p + 2));
        for (size_t i = 0; i < n; ++i) {
            const uint8_t *record = p + kAlarmDBHeaderSize + i * kAlarmDBItemSize;
            const AlarmDBItem_Struct item = AlarmDBItem_Struct::Unpack(record);
            // Matching is by recording file, so one deleted entry removes every file record naming
            // that path, including records appended after the table was loaded.
            const bool deleted = std::any_of(
                m_lpAlarmDBItem_Struct.begin(), m_lpAlarmDBItem_Struct.end(), [&](const AlarmDBItem_Struct &t) {
                    return (t.byFlags & kAlarmDBDeleted) && FieldText(t.szRecordFile) == FieldText(item.szRecordFile);
                });
            if (!deleted) {
                // Kept records are copied raw from the file, so their bytes stay exactly as they
                // were.
                out.append(reinterpret_cast<const char *>(record), kAlarmDBItemSize);
                ++written;
            }
        }
    }
    if (ok) {
        PutHeader(out, kAlarmDBMagic, written);
        ok = WriteAlarmDB(m_strAlarmDBPath, out, "AlarmDB_Save", atLink);
    }
    // The flag and the table are cleared whether or not the write succeeded.
    m_bAlarmDBModified = false;
    m_lpAlarmDBItem_Struct.clear();
    m_lpAlarmDBItem_Struct.shrink_to_fit();
    return ok ? 1 : 0;
}

SystemConfig &TheSystemConfig()
{
    // A function-local static is built on first use, and C++ makes that first initialisation
    // thread-safe. Its empty folder means AlarmDBPath uses ProgramFolder().
    static SystemConfig config;
    return config;
}

} // namespace vexlo
