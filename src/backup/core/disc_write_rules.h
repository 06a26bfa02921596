// The decisions of the disc writer, over plain values: the name on the disc,
// the space a burn needs, the last session's names that block a new one, which
// of two files of the same name a merged session keeps, the media kind, and the
// texts of a burn's results.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo {

// Media kinds: 1 CD, 786460 DVD, 1024 not writable, 0 no disc.
inline constexpr int kMediaNone = 0;
inline constexpr int kMediaCd = 1;
inline constexpr int kMediaDvd = 786460;
inline constexpr int kMediaNotWritable = 1024;

// The space beyond the files that a burn must leave free.
inline constexpr uint64_t kDiscSpareBytes = 4096;

enum class DiscNameCheck { Ok, Invalid, Extension };

// The name the file gets on the disc: not empty, no "/" (a folder separator in
// the image) and ending ".DVR" in any case.
DiscNameCheck CheckDiscFileName(std::string_view name);

// True when `needed` bytes and the spare fit into `freeBytes`.
bool FitsOnDisc(uint64_t needed, uint64_t freeBytes);

// The first name of the last session that begins, without regard to case, with
// the whole of `newName` (so "CH01_0001.dvr.old" blocks "CH01_0001.dvr").
std::optional<std::string> ClashingName(
    std::string_view newName, const std::vector<std::string> &lastSession);

// Of two files of the same name, the new one stays unless the old one is later.
inline bool KeepNewFile(std::time_t newTime, std::time_t oldTime)
{
    return newTime >= oldTime;
}

// The media kind of a drive's disc from its status (libburn's BURN_DISC_*) and
// profile number.
enum class DiscStatus { Empty, Blank, Appendable, Full, Other };
int MediaKindOf(DiscStatus status, int profile);

// The folder of `path` (with its trailing "/") and its name part.
struct SplitPath {
    std::string folder;
    std::string name;
};
SplitPath SplitFilePath(std::string_view path);

// The burn's results and their texts ("" for success). The numbers cross from
// the disc work's process to the client ("R" line, disc_job_run.h) and keep
// their values. NotBurned: the write never began (the drive did not open, there
// was no disc, the last session did not import, the merge failed); the user saw
// that failure's own text, so it has none here.
enum class BurnResult {
    Ok = 0,
    UnknownFormat = 1,
    InvalidDrive = 2,
    Failed = 3,
    NotAllowed = 4,
    DriveNotAllowed = 5,
    UserAborted = 6,
    BadMessageFile = 7,
    NotBurned = 8
};
std::string BurnResultText(int result);
// The import failures: 0 unknown, 1 generic, 2 drive, 3 read, 4 file system,
// 5 invalid track number; other values as 0.
std::string ImportFailureText(int result);

} // namespace vexlo
