#include "platform/files.h"

#include "platform/handle.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
    std::string temp;
    UniqueFd fd(CreateTemp(path, temp));
    if (!fd)
        return Failure("create", temp, errno);

    auto fail = [&](const char *what) {
        const int err = errno;
        fd.Reset();
        ::unlink(temp.c_str());
        return Failure(what, temp, err);
    };

    if (struct stat old {}; ::stat(path.c_str(), &old) == 0 && ::fchmod(fd.Get(), old.st_mode & 07777) != 0)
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
    if (::rename(temp.c_str(), path.c_str()) != 0)
        return fail("rename");
    return {};
}

} // namespace vexlo
