// The state of a process as /proc shows it, for tests that check that a child
// of ours was reaped, the guard that ends the children a test started, and a
// stand-in for a system without process descriptors.
#pragma once

#include "platform/handle.h"
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vexlo::test {

// The fields of /proc/<pid>/stat behind the name (state, parent, ...), "" once
// no such process is left. The name in parentheses may hold blanks.
inline std::string StatAfterName(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat.substr(close + 2) : std::string();
}

// The state letter of process `pid` ('Z' for a zombie), or 0 once no such
// process is left.
inline char ProcessState(int pid)
{
    const std::string fields = StatAfterName(pid);
    return fields.empty() ? 0 : fields[0];
}

// The parent process of `pid` as /proc shows it, or -1 once no such process
// is left.
inline int ParentPid(int pid)
{
    const std::string fields = StatAfterName(pid); // "<state> <parent> ..."
    return fields.size() > 2 ? std::atoi(fields.c_str() + 2) : -1;
}

// When process `pid` started (its stat's clock ticks after boot), "" once no
// such process is left: a number taken again belongs to a later start.
inline std::string StartTime(int pid)
{
    std::istringstream fields(StatAfterName(pid)); // the start time is the 20th after the name
    std::string field;
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    return fields ? field : std::string();
}

// The system's process descriptor of `pid`.
inline int PidfdOpen(int pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// An opener that stands for a system that refuses process descriptors (a
// kernel before 5.3, a sandbox).
inline int RefusedProcessFd(int)
{
    errno = ENOSYS;
    return -1;
}

// The program's starts within its scope open no process descriptor.
class ScopedNoProcessFds {
public:
    ScopedNoProcessFds() { SetProcessFdOpener(RefusedProcessFd); }
    ~ScopedNoProcessFds() { SetProcessFdOpener(nullptr); }
    ScopedNoProcessFds(const ScopedNoProcessFds &) = delete;
    ScopedNoProcessFds &operator=(const ScopedNoProcessFds &) = delete;
};

// A process descriptor of our child `pid`, or an empty one when the number
// names no child of ours (it ended and was reaped, perhaps by the program's
// own reaper, and may name another process by now). The descriptor names the
// process that held the number when it was opened, whoever reaps it later;
// the parent is read after the open, and a null signal through the descriptor
// after that read shows the process was not reaped meanwhile, so the read was
// about that process. Errno as `open` left it when the system gives no
// descriptors (ENOSYS, EPERM).
inline UniqueFd OpenOwnChild(int pid, ProcessFdOpener open = PidfdOpen)
{
    UniqueFd fd(open(pid));
    if (!fd)
        return fd;
    if (ParentPid(pid) != ::getpid() || ::syscall(SYS_pidfd_send_signal, fd.Get(), 0, nullptr, 0) != 0) {
        fd.Reset();
        errno = ESRCH;
    }
    return fd;
}

// The processes whose parent is this process.
inline std::set<int> ChildPids()
{
    std::set<int> children;
    const int self = ::getpid();
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int pid = std::stoi(name);
        if (ParentPid(pid) == self)
            children.insert(pid);
    }
    return children;
}

// Ends, when it goes, every child process started while it stood: programs
// that a test started and that outlive it (a player stays open after its
// download, a start that failed leaves its program running) hold the test's
// output open and would keep the test runner waiting. Declared first in a
// fixture, it goes last, also when the test failed half-way.
//
// The program under test reaps its children on a thread of its own, so a
// number read from /proc may be reaped and taken by an unrelated process
// before a kill by number: each child is held by a process descriptor from
// before it is told apart from the earlier ones to its end, signalled and
// waited for through that descriptor only. `open` gives the descriptors (a
// stand-in that refuses them tests the way without).
class ScopedChildEnd {
public:
    explicit ScopedChildEnd(ProcessFdOpener open = PidfdOpen) : m_open(open)
    {
        for (const int pid : ChildPids()) {
            UniqueFd fd = OpenOwnChild(pid, m_open);
            if (fd || NoDescriptors())
                m_before.push_back({pid, std::move(fd), StartTime(pid)});
        }
    }
    ~ScopedChildEnd()
    {
        for (const int pid : ChildPids()) {
            UniqueFd fd = OpenOwnChild(pid, m_open);
            if (!fd) {
                if (NoDescriptors())
                    EndByNumber(pid);
                continue;
            }
            if (StartedBefore(pid))
                continue;
            ::syscall(SYS_pidfd_send_signal, fd.Get(), SIGKILL, nullptr, 0);
            siginfo_t info {};
            // ECHILD: the program's own reaper came first.
            while (::waitid(P_PIDFD, static_cast<id_t>(fd.Get()), &info, WEXITED) < 0 && errno == EINTR) {
            }
        }
    }
    ScopedChildEnd(const ScopedChildEnd &) = delete;
    ScopedChildEnd &operator=(const ScopedChildEnd &) = delete;

private:
    struct Child {
        int pid;
        UniqueFd fd; // empty where the system gives none
        std::string started; // StartTime
    };

    static bool NoDescriptors() { return errno == ENOSYS || errno == EPERM; }

    // True when `pid` still names the child of that number from before: while
    // that one is not reaped, its number names no other process. Without its
    // descriptor the start time tells: a number taken again started later.
    bool StartedBefore(int pid) const
    {
        for (const Child &before : m_before) {
            if (before.pid != pid)
                continue;
            if (before.fd ? ::syscall(SYS_pidfd_send_signal, before.fd.Get(), 0, nullptr, 0) == 0
                          : !before.started.empty() && StartTime(pid) == before.started)
                return true;
        }
        return false;
    }

    // Where the system gives no process descriptors (a kernel before 5.3, a
    // sandbox) the children are ended by number, as the only way left.
    void EndByNumber(int pid) const
    {
        if (StartedBefore(pid))
            return;
        if (::kill(pid, SIGKILL) == 0)
            ::waitpid(pid, nullptr, 0);
    }

    ProcessFdOpener m_open;
    std::vector<Child> m_before; // the children that were there before
};

} // namespace vexlo::test
