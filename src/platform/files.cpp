#include "platform/files.h"

#include "platform/handle.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vexlo {
namespace {

FileResult Failure(const char *what, const std::string &path, int err)
{
    return {false, false, std::string(what) + " " + path + ": " + std::strerror(err), err};
}

// Creates a new temporary file beside `path` (0644 less the umask); fills `temp`.
int CreateTemp(const std::string &path, std::string &temp)
{
    static std::atomic<unsigned> s_counter {0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(s_counter++);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Follows `path` through its chain of symbolic links to the name that holds
// the bytes, so that a replacement writes through a link and keeps it. A
// relative link target is taken from the link's folder. The chain ends at the
// first name that is not a link, also one that does not exist yet (a dangling
// link's target is created there). More than kMaxLinkHops links fail with
// ELOOP, as the kernel bounds them; returns 0 or an errno value.
constexpr int kMaxLinkHops = 40;

int FollowLinks(const std::string &path, std::string &resolved)
{
    resolved = path;
    for (int hop = 0;; ++hop) {
        struct stat st { };
        if (::lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 0; // not a link (or not there): the create or rename reports it
        if (hop == kMaxLinkHops)
            return ELOOP;
        std::error_code ec;
        std::string target = std::filesystem::read_symlink(resolved, ec).string();
        if (ec)
            return ec.value();
        if (target.empty())
            return ENOENT;
        const size_t slash = resolved.rfind('/');
        if (target.front() != '/' && slash != std::string::npos)
            target.insert(0, resolved, 0, slash + 1);
        resolved = std::move(target);
    }
}

} // namespace

FileResult ReadWholeFile(const std::string &path, std::string &bytes)
{
    bytes.clear();
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        FileResult r = Failure("open", path, errno);
        r.missing = errno == ENOENT;
        return r;
    }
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

FileResult WriteFileAtomic(const std::string &path, std::string_view bytes)
{
    // A link is written through: the temporary goes beside the link's target
    // and is renamed over it, so the link stays and points at the new bytes.
    std::string target;
    if (const int err = FollowLinks(path, target); err != 0)
        return Failure("follow", path, err);
    std::string temp;
    UniqueFd fd(CreateTemp(target, temp));
    if (!fd)
        return Failure("create", temp, errno);

    auto fail = [&](const char *what) {
        const int err = errno;
        fd.Reset();
        ::unlink(temp.c_str());
        return Failure(what, temp, err);
    };

    if (struct stat old {}; ::stat(target.c_str(), &old) == 0 && ::fchmod(fd.Get(), old.st_mode & 07777) != 0)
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
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return fail("rename");
    return {};
}

} // namespace vexlo
