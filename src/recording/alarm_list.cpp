#include "recording/alarm_list.h"

#include "core/trace_log.h"
#include "platform/bytes.h"
#include "platform/files.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace vexlo {

namespace {

// An alarm event file without records: the magic and a count of 0.
void WriteEmptyAlarmDB(const std::string &path, AtLink atLink = AtLink::Follow)
{
    std::string header(kAlarmDBHeaderSize, '\0');
    PutLe16(reinterpret_cast<uint8_t *>(header.data()), kAlarmDBMagic);
    if (const FileResult w = WriteFileAtomic(path, header, atLink); !w.ok)
        DebugTraceLine("LoadAlarmList: " + w.error);
}

// A damaged file (`bytes` as read) is deleted. Where AlarmData.dat is a
// symbolic link (the user keeps the file elsewhere) to a file with the magic,
// the link stays and its target becomes an empty event file, written through
// the link: the list and the recorder read that as they read no file (no
// records; the next event is the first), and the next write still reaches the
// kept file. A link to any other file is replaced by an empty event file, and
// its target, not ours, is left as it is.
void DiscardDamagedAlarmDB(const std::string &path, std::string_view bytes)
{
    if (AlarmDBLinksToAnotherFile(path, bytes)) {
        WriteEmptyAlarmDB(path, AtLink::Replace);
        return;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        WriteEmptyAlarmDB(path);
        return;
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace

bool RecordingFileExists(const std::string &path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string AlarmListRecordPath(const AlarmDBItem_Struct &item)
{
    return std::string(item.szRecordFile, strnlen(item.szRecordFile, sizeof item.szRecordFile));
}

bool AlarmListCheckRecording(AlarmDBItem_Struct &item)
{
    const bool there = RecordingFileExists(AlarmListRecordPath(item));
    if (there)
        item.byFlags &= static_cast<uint8_t>(~kAlarmDBFileMissing);
    else
        item.byFlags |= kAlarmDBFileMissing;
    return there;
}

AlarmListLoad LoadAlarmList(SystemConfig &config)
{
    std::lock_guard lock(config.m_hAlarmDBSemaphore);
    config.m_strAlarmDBPath = config.AlarmDBPath();
    const std::string &path = config.m_strAlarmDBPath;
    config.m_lpAlarmDBItem_Struct.clear();
    config.m_bAlarmDBModified = false;

    std::string bytes;
    const FileResult read = ReadWholeFile(path, bytes);
    if (!read.ok && read.missing) {
        config.m_AlarmDBHeader = {kAlarmDBMagic, 0};
        WriteEmptyAlarmDB(path);
        return AlarmListLoad::Created;
    }
    if (!read.ok) {
        DebugTraceLine("LoadAlarmList: " + read.error);
        config.m_AlarmDBHeader = {};
        return AlarmListLoad::ReadFailed;
    }
    if (bytes.size() < kAlarmDBHeaderSize) {
        config.m_AlarmDBHeader = {};
        DiscardDamagedAlarmDB(path, bytes);
        return AlarmListLoad::Unreadable;
    }
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
    if (GetLe16(p) != kAlarmDBMagic) {
        config.m_AlarmDBHeader = {};
        DiscardDamagedAlarmDB(path, bytes);
        return AlarmListLoad::WrongMagic;
    }
    config.m_AlarmDBHeader = {kAlarmDBMagic, GetLe16(p + 2)};
    const size_t available = (bytes.size() - kAlarmDBHeaderSize) / kAlarmDBItemSize;
    const size_t held = std::min<size_t>(config.m_AlarmDBHeader.wCount, available);
    config.m_lpAlarmDBItem_Struct.reserve(held);
    for (size_t i = 0; i < held; ++i) {
        AlarmDBItem_Struct item = AlarmDBItem_Struct::Unpack(p + kAlarmDBHeaderSize + i * kAlarmDBItemSize);
        item.byFlags = 0;
        AlarmListCheckRecording(item);
        config.m_lpAlarmDBItem_Struct.push_back(item);
    }
    return AlarmListLoad::Loaded;
}

std::vector<AlarmListRow> AlarmListRows(const std::vector<AlarmDBItem_Struct> &table)
{
    std::vector<AlarmListRow> rows;
    for (const AlarmDBItem_Struct &item : table) {
        if (item.byFlags & kAlarmDBDeleted)
            continue;
        AlarmListRow row;
        row.no = std::to_string(rows.size() + 1);
        row.ip = std::string(item.szSourceIP, strnlen(item.szSourceIP, sizeof item.szSourceIP));
        const SystemTime &t = item.stAlarmTime;
        char time[64];
        std::snprintf(time, sizeof time, "%.4d.%.2d.%.2d %.2d:%.2d:%.2d", t.wYear, t.wMonth, t.wDay, t.wHour,
                      t.wMinute, t.wSecond);
        row.time = time;
        row.frames = std::to_string(item.dwFrameCount);
        rows.push_back(std::move(row));
    }
    return rows;
}

int AlarmListRecordAt(const std::vector<AlarmDBItem_Struct> &table, int s)
{
    if (s < 0)
        return -1;
    int n = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].byFlags & kAlarmDBDeleted)
            continue;
        if (n++ == s)
            return static_cast<int>(i);
    }
    return -1;
}

std::string AlarmListPathText(const AlarmDBItem_Struct &item)
{
    std::string text = AlarmListRecordPath(item);
    if (item.byFlags & kAlarmDBFileMissing)
        text += kAlarmListFileNotFound;
    return text;
}

int AlarmListSelectionAfterDelete(int s, int r)
{
    return r > 0 && s < r - 1 ? s : 0;
}

} // namespace vexlo
