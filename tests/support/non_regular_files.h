// Test helpers: names that are not regular files (a pipe no one writes, a
// device node), and a read of one that fails the test instead of hanging it.
#pragma once

#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vexlo::test {

enum class SpecialFile { Pipe, Device };

inline const char *SpecialFileName(SpecialFile kind)
{
    return kind == SpecialFile::Pipe ? "pipe without a writer" : "device node";
}

// Makes `kind` at `path`: a pipe, or a node of the null device (which reads as
// empty). False when this user may not make or open a device node here (no
// CAP_MKNOD, or a file system mounted nodev).
inline bool MakeSpecialFile(SpecialFile kind, const std::string &path)
{
    if (kind == SpecialFile::Pipe)
        return ::mkfifo(path.c_str(), 0600) == 0;
    if (::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) != 0)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        ::unlink(path.c_str());
        return false;
    }
    ::close(fd);
    return true;
}

// Whether `path` is still the special file `kind` that MakeSpecialFile made.
inline bool IsSpecialFile(SpecialFile kind, const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && (kind == SpecialFile::Pipe ? S_ISFIFO(st.st_mode) : S_ISCHR(st.st_mode));
}

// Runs `read` (which opens the pipe or node at `path`) on a thread of its own.
// A read that still waits after kAtOnceBoundMs fails the test; a writer then
// opens and closes the pipe, so that the read sees its end and the thread
// ends and is joined.
template <typename Read> auto ReadWithoutWaiting(const std::string &path, Read read)
{
    auto result = std::async(std::launch::async, read);
    if (result.wait_for(std::chrono::milliseconds(kAtOnceBoundMs)) != std::future_status::ready) {
        ADD_FAILURE() << "the read waited on " << path;
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    return result.get();
}

} // namespace vexlo::test
