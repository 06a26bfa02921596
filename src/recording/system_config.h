// The alarm event file AlarmData.dat in the program folder and its owner
// SystemConfig. Every alarm recording leaves one event: the alarm recorder begins
// it when the recording's first file is created, the frame feed stamps its time,
// and the recorder appends it when the recording stops. The setup sheet's alarm
// list loads the file into the table held here, marks deletions and saves.
//
// File (little-endian): u16 magic 0x9987, u16 record count (at most 1,024), then
// the 316-byte records, oldest first. Every change replaces the whole file
// through a temporary file and a rename, so a crash or a full disk leaves the old
// file or the new one.
#pragma once

#include "recording/record_file.h"

#include <QFile>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo {

inline constexpr uint16_t kAlarmDBMagic = 0x9987;
inline constexpr size_t kAlarmDBHeaderSize = 4;
inline constexpr size_t kAlarmDBItemSize = 316;
inline constexpr uint16_t kAlarmDBMaxRecords = 1024;
inline constexpr uint8_t kAlarmDBFileMissing = 0x1; // byFlags, set by the alarm list
inline constexpr uint8_t kAlarmDBDeleted = 0x2;     // byFlags, only in the loaded table

// Whether AlarmData.dat at `path` is a symbolic link to a file that is not
// ours: one whose bytes, as read through the link, do not begin with the
// magic. A user may keep the event file elsewhere and link to it, so a write
// goes through a link to a file with the magic (even a damaged one); a link to
// any other file is replaced by the new file (AtLink::Replace), its target
// left as it is.
bool AlarmDBLinksToAnotherFile(const std::string &path, std::string_view bytes);

struct AlarmDBHeader {
    uint16_t wMagic = 0;
    uint16_t wCount = 0;
};

struct AlarmDBItem_Struct {
    uint16_t wSequence = 0; // the in-memory record count when the event was appended
    uint8_t byReserved = 0;
    uint8_t byFlags = 0;
    SystemTime stAlarmTime; // local time of the first frame fed after the event's last file was opened
    char szRecordFile[260] = {}; // the event's first recording file, zero-filled
    uint32_t dwFrameCount = 0;   // frames in the event's last recording file
    char szSourceIP[32] = {};    // the "Server Name" text, zero-filled

    // The 316-byte file form.
    void Pack(uint8_t *out) const;
    static AlarmDBItem_Struct Unpack(const uint8_t *in);
};

class SystemConfig {
public:
    // `programFolder` ends with "/"; empty means the running program's folder.
    explicit SystemConfig(std::string programFolder = {});
    SystemConfig(const SystemConfig &) = delete;
    SystemConfig &operator=(const SystemConfig &) = delete;

    // Receive thread, when an alarm recording's first file has been created:
    // starts a new current event naming `recordFile` (cut to 259 characters).
    int AlarmDB_BeginRecord(std::string_view recordFile);
    // Compose thread, at the first frame fed after an alarm file was opened.
    void AlarmDB_SetAlarmTime(const SystemTime &t);
    // Alarm recorder thread, when the recording stops: stores the current event
    // with `frameCount` and `sourceIp` (cut to 31 characters) as the newest
    // record; at 1,024 records the oldest is dropped. 0 when the file is damaged
    // (wrong magic or shorter than its header; it stays as it was and the event
    // is lost) or cannot be written (the old file stays); the reason goes to the
    // debug trace.
    int AlarmDB_AppendRecord(uint32_t frameCount, std::string_view sourceIp);
    // Closes m_hAlarmDBFile when open.
    int CloseFile();
    int AlarmDB_FreeBuffer();
    // Frees any table and allocates m_AlarmDBHeader.wCount zeroed records.
    int AlarmDB_AllocateBuffer();
    // When the table holds deletions (m_bAlarmDBModified): rewrites the file
    // without every record whose recording file equals that of a record marked
    // deleted in the table; records appended since the table was loaded are
    // kept. A missing file is created from the table's kept records. Frees the
    // table. 0 when the file could not be written (the old one stays).
    int AlarmDB_Save();

    // A copy of the event being recorded.
    AlarmDBItem_Struct CurrentAlarmItem() const;
    // The program folder + "AlarmData.dat".
    std::string AlarmDBPath() const;

    // Used by the alarm list directly. m_AlarmDBHeader, m_lpAlarmDBItem_Struct and
    // m_CurrentAlarmItem are shared with the recorder threads: hold
    // m_hAlarmDBSemaphore while reading or writing them. The table's size is the
    // number of records held, whatever the header count says.
    std::string m_strAlarmDBPath;
    bool m_bAlarmDBModified = false;
    std::unique_ptr<QFile> m_hAlarmDBFile;
    mutable std::mutex m_hAlarmDBSemaphore;
    AlarmDBHeader m_AlarmDBHeader;
    AlarmDBItem_Struct m_CurrentAlarmItem;
    std::vector<AlarmDBItem_Struct> m_lpAlarmDBItem_Struct;

private:
    std::string m_strProgramFolder;
};

// The process's one alarm event list.
SystemConfig &TheSystemConfig();

} // namespace vexlo
