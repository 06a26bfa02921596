// The alarm list of the setup sheet over the alarm event file: loading the
// file into SystemConfig's table (the recorder's lock held throughout, so an
// append never interleaves), the rows shown, the path text, where the
// selection goes after a deletion, and whether a recording file is there.
#pragma once

#include "recording/system_config.h"

#include <string>
#include <vector>

namespace vexlo {

enum class AlarmListLoad {
    Loaded,     // the table holds the file's records (maybe none)
    Created,    // there was no file: an empty one was made
    // A damaged file is deleted; where it is a symbolic link to a file with the
    // magic, the link stays and its target is replaced by an empty event file
    // (read as no file would be); a link to any other file is replaced by an
    // empty event file, its target left as it is.
    Unreadable, // shorter than its header: deleted ("Read alarm database file is failed")
    WrongMagic, // not an alarm event file: deleted without a message
    ReadFailed, // the file could not be read: left as it is
};

inline constexpr const char *kAlarmListUnreadableText = "Read alarm database file is failed";
inline constexpr const char *kAlarmListFileNotFound = " (File not found)";

// Reads the file into config's table and header (records held = the records
// the file really has, at most its count); each record's missing bit is set
// from RecordingFileExists and its deleted bit cleared.
AlarmListLoad LoadAlarmList(SystemConfig &config);

// True when `path` names a regular file (stat only: nothing is opened, so a
// device or FIFO path cannot block or act).
bool RecordingFileExists(const std::string &path);

struct AlarmListRow {
    std::string no, ip, time, frames;
    bool operator==(const AlarmListRow &) const = default;
};
// Sets or clears the record's missing bit by RecordingFileExists; true when the file is there.
bool AlarmListCheckRecording(AlarmDBItem_Struct &item);

// The rows of the records not marked deleted, in file order, numbered from 1.
std::vector<AlarmListRow> AlarmListRows(const std::vector<AlarmDBItem_Struct> &table);
// The table index of the s-th record not marked deleted; -1 when there is none.
int AlarmListRecordAt(const std::vector<AlarmDBItem_Struct> &table, int s);
// The record's path, with " (File not found)" when its missing bit is set.
std::string AlarmListPathText(const AlarmDBItem_Struct &item);
// The row selected after row s was deleted and r rows are left.
int AlarmListSelectionAfterDelete(int s, int r);
// The record's recording path.
std::string AlarmListRecordPath(const AlarmDBItem_Struct &item);

} // namespace vexlo
