// The request targets of the simulator program's log file (its --log option),
// in the order the device read them.
#pragma once

#include "support/temp_dir.h"

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace vexlo::test {

inline std::vector<std::string> LoggedTargets(const std::string &path)
{
    std::vector<std::string> targets;
    std::istringstream lines(ReadFileBytes(path));
    const std::regex target("\"target\":\"([^\"]*)\"");
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, m, target))
            targets.push_back(m[1]);
    return targets;
}

} // namespace vexlo::test
