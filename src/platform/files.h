// Whole-file reads and atomic whole-file replacement. Files that hold a user's
// data are written so that a crash or a full disk leaves the old file or the new
// one, never half of one.
#pragma once

#include "platform/handle.h"

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vexlo {

struct FileResult {
    bool ok = true;
    bool missing = false; // a read found no file (ok is false then)
    std::string error; // what failed, with the path and the system's reason
    int errorCode = 0; // the system's error number of the failure
    // A read found a pipe, a device or a socket at the name (ok is false then,
    // errorCode EINVAL); a folder fails as the system says, with EISDIR.
    bool notRegular = false;
};

// Opens `path` to read it, the one way every file read whole is opened. The
// open never waits on what stands at the name (O_NONBLOCK: a pipe without a
// writer, a device, a serial line without its carrier), and anything but a
// regular file is refused unread, as "not a regular file" (a folder as a
// folder): such a name in the program folder would otherwise hold up the
// caller or hand it bytes that are no file's. The regular file is then read
// as any other, blocking. A regular file under another's write lease is waited
// for as a blocking open would, but within a bound: the open is tried again
// until the holder lets go, for at most Timing::FileLeaseWait, and then fails
// with EWOULDBLOCK. `create` (O_CREAT | O_EXCL, with `mode`) makes a missing
// file. `size` is the size at the open.
FileResult OpenFileToRead(const std::string &path, UniqueFd &fd, off_t &size, int create = 0, mode_t mode = 0);
// Reads the whole regular file into `bytes` (cleared first), opened as above.
FileResult ReadWholeFile(const std::string &path, std::string &bytes);
// Reads the open file `fd` from its position to its end into `bytes` (cleared
// first); `path` names it in the error. More than `maxBytes` fails with EFBIG,
// having read no more than one byte past the limit.
FileResult ReadOpenFile(int fd, const std::string &path, std::string &bytes,
                        size_t maxBytes = std::numeric_limits<size_t>::max());

// What a write does with a symbolic link at the name it replaces.
enum class AtLink {
    Follow,  // writes through the link (and a chain of them) to its target
    Replace, // replaces the link itself; its target is left as it is
};

// Replaces `path` with `bytes`: a temporary file in the same folder is written,
// flushed to disk and renamed over `path`, and the folder is flushed so that the
// rename survives a power cut. On failure before the rename the old file is
// untouched and the temporary file removed; a failed flush of the folder (not
// one that its file system lacks, nor one of a folder this user may not read)
// is reported with the new bytes already in place. A new file gets mode 0644
// (less the umask), a replaced one keeps its mode.
// Where `path` is a symbolic link (or a chain of them) the link's target is
// replaced and the link stays; a dangling link gets its target created. A chain
// longer than 40 links fails and writes nothing. With AtLink::Replace the link
// itself is replaced by the new file.
// As the kernel does under fs.protected_symlinks (whatever the machine's
// setting), a link that lies in a folder both sticky and writable by others (a
// shared drop folder, /tmp) is followed only when it belongs to this user or to
// that folder's owner: any other link there may have been planted by another
// user, so the write fails with EACCES, writes nothing and leaves the link as
// it is. The rule holds at every link on the way: each link of a chain, and
// each link among the folder names of the path and of every link's target, in
// the folder that holds it.
FileResult WriteFileAtomic(const std::string &path, std::string_view bytes, AtLink atLink = AtLink::Follow);

} // namespace vexlo
