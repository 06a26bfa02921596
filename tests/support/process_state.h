// The state of a process as /proc shows it, for tests that check that a child
// of ours was reaped.
#pragma once

#include <fstream>
#include <string>

namespace vexlo::test {

// The state letter of process `pid` ('Z' for a zombie), or 0 once no such
// process is left.
inline char ProcessState(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const size_t close = stat.rfind(')'); // the name in parentheses may hold blanks
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}

} // namespace vexlo::test
