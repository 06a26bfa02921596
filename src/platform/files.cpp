#include "platform/files.h"

#include "platform/handle.h"
#include "platform/timings.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vexlo {
namespace {

FileResult Failure(const char *what, const std::string &path, int err)
{
    return {false, false, std::string(what) + " " + path + ": " + std::strerror(err), err};
}

// Where a write lands: the folder that holds the file, opened as a place only
// (O_PATH, so a folder that this user may write but not list still serves), the
// file's name in it, and the path that names it in messages.
struct Place {
    UniqueFd folder;
    std::string name;
    std::string path;
};

// A link that MayFollow refuses: reported as EACCES, with the reason.
constexpr int kRefusedLink = -1;

FileResult PlaceFailure(const char *what, const std::string &path, int err)
{
    if (err != kRefusedLink)
        return Failure(what, path, err);
    FileResult refused = Failure(what, path, EACCES);
    refused.error += " (a link in a shared sticky folder that belongs to neither this user nor the folder's owner)";
    return refused;
}

// The kernel's rule for links in shared folders (fs.protected_symlinks), kept
// here whatever the machine's setting, since this writer follows links itself:
// in a folder that is sticky and writable by others, where any user may plant a
// name but none may remove another's, a link is followed only when it belongs
// to the writer (the effective uid, which is the file-system uid here) or to
// the folder's owner. Anyone else's link there may have been planted to make
// this user replace or create a file of their own elsewhere.
bool MayFollow(const struct stat &folder, const struct stat &link)
{
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return true;
    return link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// The target of the link `name` in `folder`; 0 or an errno value.
int ReadLink(int folder, const std::string &name, off_t sizeHint, std::string &target)
{
    target.resize(static_cast<size_t>(std::max<off_t>(sizeHint, 0)) + 1);
    for (;;) {
        const ssize_t n = ::readlinkat(folder, name.c_str(), target.data(), target.size());
        if (n < 0)
            return errno;
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            return 0;
        }
        target.resize(target.size() * 2); // grew since the lstat, or the size was not told
    }
}

// At most this many links are followed for one write, as the kernel bounds
// them; one more fails with ELOOP.
constexpr int kMaxLinkHops = 40;

// Reads the link `name` in the held `folder` (`link` is its lstat) so as to
// follow it, as the hops-th link of this write: 0, kRefusedLink where MayFollow
// refuses it, or an errno value.
int FollowLink(int folder, const std::string &name, const struct stat &link, int &hops, std::string &target)
{
    if (++hops > kMaxLinkHops)
        return ELOOP;
    struct stat held { };
    if (::fstat(folder, &held) != 0)
        return errno;
    if (!MayFollow(held, link))
        return kRefusedLink;
    if (const int err = ReadLink(folder, name, link.st_size, target); err != 0)
        return err;
    return target.empty() ? ENOENT : 0;
}

// Opens the folder of `path` (relative to the folder `base`, or AT_FDCWD) and
// takes its last name; returns 0, kRefusedLink or an errno value. A path that
// ends in a folder ("/", ".", "..") names no file to replace. The folder names
// are walked one at a time, each opened in the folder before it, so that a link
// among them is read in the folder that holds it and followed only as
// FollowLink allows; its target's names are walked in turn.
int OpenPlace(int base, const std::string &path, Place &place, int &hops)
{
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return EISDIR;
    UniqueFd folder;
    // The folder names still to walk, the next one last.
    std::vector<std::string> names;
    auto start = [&](const std::string &from) {
        if (!from.empty() && from.front() == '/')
            folder.Reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        else if (!folder)
            folder.Reset(::openat(base, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        for (size_t end = from.size(); end != 0 && end != std::string::npos;) {
            const size_t begin = from.rfind('/', end - 1);
            const size_t first = begin == std::string::npos ? 0 : begin + 1;
            if (end > first)
                names.emplace_back(from, first, end - first);
            end = begin;
        }
        return folder ? 0 : errno;
    };
    if (const int err = start(slash == std::string::npos ? std::string() : path.substr(0, slash + 1)); err != 0)
        return err;
    while (!names.empty()) {
        const std::string next = std::move(names.back());
        names.pop_back();
        if (next == ".")
            continue;
        if (UniqueFd fd(::openat(folder.Get(), next.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)); fd) {
            folder = std::move(fd);
            continue;
        }
        const int err = errno;
        struct stat link { };
        if (::fstatat(folder.Get(), next.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode))
            return err;
        std::string target;
        if (const int refused = FollowLink(folder.Get(), next, link, hops, target); refused != 0)
            return refused;
        if (const int failed = start(target); failed != 0)
            return failed;
    }
    place.folder = std::move(folder);
    place.name = std::move(name);
    return 0;
}

// Follows `path` through its chain of symbolic links to the place that holds
// the bytes, so that a replacement writes through a link and keeps it (with
// AtLink::Replace the chain is not followed: a link at the last name is the
// place). Each link is read in its own folder, and a relative target is taken
// from there. The chain ends at the first name that is not a link, also one
// that does not exist yet (a dangling link's target is created there). A link
// that FollowLink refuses fails with EACCES, too many with ELOOP. The failure
// names the link where the chain stopped.
FileResult FindPlace(const std::string &path, AtLink atLink, Place &place)
{
    place.path = path;
    int hops = 0;
    if (const int err = OpenPlace(AT_FDCWD, path, place, hops); err != 0)
        return PlaceFailure("open the folder of", path, err);
    while (atLink == AtLink::Follow) {
        struct stat link { };
        if (::fstatat(place.folder.Get(), place.name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode))
            break; // not a link (or not there): the create or rename reports it
        std::string target;
        if (const int err = FollowLink(place.folder.Get(), place.name, link, hops, target); err != 0)
            return PlaceFailure("follow", place.path, err);
        Place next;
        next.path = target;
        if (const size_t slash = place.path.rfind('/'); target.front() != '/' && slash != std::string::npos)
            next.path.insert(0, place.path, 0, slash + 1);
        if (const int err = OpenPlace(place.folder.Get(), target, next, hops); err != 0)
            return PlaceFailure("follow", place.path + " to " + next.path, err);
        place = std::move(next);
    }
    return {};
}

// Creates a new temporary file beside `name` in `folder` (0644 less the
// umask); fills `tempName`.
int CreateTemp(int folder, const std::string &name, std::string &tempName)
{
    static std::atomic<unsigned> s_counter {0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = name + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(s_counter++);
        const int fd = ::openat(folder, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Makes the rename last through a power cut by flushing the folder's entries
// too. Two cases are no failure, the write then lasting as that folder's file
// system keeps it: a folder that this user may write but not read (a drop
// folder of mode 1733) cannot be opened for the sync, and a file system
// without a sync of folders answers EINVAL (or EROFS). Any other failure is
// reported, although the new bytes are in place by then: the caller's save
// failed to become lasting and says so as for any failed write.
FileResult SyncFolder(int folder, const std::string &path)
{
    UniqueFd fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return errno == EACCES ? FileResult {} : Failure("open the folder of", path, errno);
    if (::fsync(fd.Get()) != 0 && errno != EINVAL && errno != EROFS)
        return Failure("sync the folder of", path, errno);
    return {};
}

// The open of OpenFileToRead, which never waits on what stands at the name. A
// regular file under another's write lease (a file server's, say) refuses it
// with EWOULDBLOCK, the kernel having asked the holder at that first try to let
// go; a blocking open would wait for that up to the kernel's lease-break time.
// Here the open is tried again, every FileLeasePoll, for at most FileLeaseWait,
// and only while the name is a regular file: anything else that refuses a
// non-blocking open is not waited on. -1 with errno set on failure.
int OpenWithoutWaiting(const std::string &path, int create, mode_t mode)
{
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | create;
    int fd = ::open(path.c_str(), flags, mode);
    if (fd >= 0 || errno != EWOULDBLOCK)
        return fd;
    const auto until
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms(Timing::FileLeaseWait));
    for (;;) {
        struct stat st { };
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)
            || std::chrono::steady_clock::now() >= until) {
            errno = EWOULDBLOCK;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(Ms(Timing::FileLeasePoll)));
        fd = ::open(path.c_str(), flags, mode);
        if (fd >= 0 || errno != EWOULDBLOCK)
            return fd;
    }
}

} // namespace

FileResult OpenFileToRead(const std::string &path, UniqueFd &fd, off_t &size, int create, mode_t mode)
{
    size = 0;
    fd.Reset(OpenWithoutWaiting(path, create, mode));
    if (!fd) {
        // errno is taken at once: building the message may change it, and a
        // caller that creates a missing file must not take a failure for one.
        const int err = errno;
        FileResult r = Failure("open", path, err);
        r.missing = err == ENOENT;
        return r;
    }
    struct stat st { };
    if (::fstat(fd.Get(), &st) != 0) {
        const int err = errno;
        fd.Reset();
        return Failure("open", path, err);
    }
    if (S_ISDIR(st.st_mode)) {
        fd.Reset();
        return Failure("open", path, EISDIR);
    }
    if (!S_ISREG(st.st_mode)) {
        fd.Reset();
        FileResult r {false, false, "open " + path + ": not a regular file", EINVAL};
        r.notRegular = true;
        return r;
    }
    // A regular file is read as any other: without O_NONBLOCK.
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int err = errno;
        fd.Reset();
        return Failure("open", path, err);
    }
    size = st.st_size;
    return {};
}

FileResult ReadWholeFile(const std::string &path, std::string &bytes)
{
    bytes.clear();
    UniqueFd fd;
    off_t size = 0;
    if (FileResult opened = OpenFileToRead(path, fd, size); !opened.ok)
        return opened;
    return ReadOpenFile(fd.Get(), path, bytes);
}

FileResult ReadOpenFile(int fd, const std::string &path, std::string &bytes, size_t maxBytes)
{
    bytes.clear();
    char buf[16384];
    for (;;) {
        // Never asks for more than one byte past the limit.
        const size_t room = maxBytes - bytes.size();
        const ssize_t n = ::read(fd, buf, room < sizeof buf ? room + 1 : sizeof buf);
        if (n == 0)
            return {};
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Failure("read", path, errno);
        }
        bytes.append(buf, static_cast<size_t>(n));
        if (bytes.size() > maxBytes)
            return Failure("read", path, EFBIG);
    }
}

FileResult WriteFileAtomic(const std::string &path, std::string_view bytes, AtLink atLink)
{
    // A link is written through: the temporary goes beside the link's target
    // and is renamed over it, so the link stays and points at the new bytes.
    // To replace a link, the temporary is renamed over the link itself.
    Place place;
    if (FileResult found = FindPlace(path, atLink, place); !found.ok)
        return found;
    const int folder = place.folder.Get();
    std::string tempName;
    UniqueFd fd(CreateTemp(folder, place.name, tempName));
    const std::string temp = place.path.substr(0, place.path.size() - place.name.size()) + tempName;
    if (!fd)
        return Failure("create", temp, errno);

    auto fail = [&](const char *what) {
        const int err = errno;
        fd.Reset();
        ::unlinkat(folder, tempName.c_str(), 0);
        return Failure(what, temp, err);
    };

    // A replaced file keeps its mode; a replaced link gives none.
    if (struct stat old {}; ::fstatat(folder, place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                            !S_ISLNK(old.st_mode) && ::fchmod(fd.Get(), old.st_mode & 07777) != 0)
        return fail("chmod");
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail("write");
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd.Get()) != 0)
        return fail("fsync");
    if (!CloseNow(fd))
        return fail("close");
    if (::renameat(folder, tempName.c_str(), folder, place.name.c_str()) != 0)
        return fail("rename");
    return SyncFolder(folder, place.path);
}

} // namespace vexlo
