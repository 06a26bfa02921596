// The state of a process as /proc shows it, for tests that check that a child
// of ours was reaped, and the guard that ends the children a test started.
#pragma once

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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
        const std::string fields = StatAfterName(pid); // "<state> <parent> ..."
        if (fields.size() > 2 && std::atoi(fields.c_str() + 2) == self)
            children.insert(pid);
    }
    return children;
}

// Ends, when it goes, every child process started while it stood: programs
// that a test started and that outlive it (a player stays open after its
// download, a start that failed leaves its program running) hold the test's
// output open and would keep the test runner waiting. Declared first in a
// fixture, it goes last, also when the test failed half-way.
class ScopedChildEnd {
public:
    ScopedChildEnd() : m_before(ChildPids()) {}
    ~ScopedChildEnd()
    {
        for (const int pid : ChildPids())
            if (!m_before.count(pid) && ::kill(pid, SIGKILL) == 0)
                ::waitpid(pid, nullptr, 0); // the program's own reaper may have come first
    }
    ScopedChildEnd(const ScopedChildEnd &) = delete;
    ScopedChildEnd &operator=(const ScopedChildEnd &) = delete;

private:
    std::set<int> m_before;
};

} // namespace vexlo::test
