// The simulator program's log file (its --log option): the request targets
// and the exact request bytes, in the order the device read them.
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

// How many of `targets`, from the index `from` on, begin with `prefix`.
inline size_t CountPrefix(const std::vector<std::string> &targets, const std::string &prefix, size_t from = 0)
{
    size_t n = 0;
    for (size_t i = from; i < targets.size(); ++i)
        n += targets[i].rfind(prefix, 0) == 0;
    return n;
}

// The exact bytes of every request of the simulator program's log file, in order.
inline std::vector<std::string> LoggedRequestBytes(const std::string &path)
{
    std::vector<std::string> requests;
    std::istringstream lines(ReadFileBytes(path));
    const std::regex bytes("\"bytes\":\"([0-9a-f]*)\"");
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
        if (!std::regex_search(line, m, bytes))
            continue;
        const std::string hex = m[1];
        std::string request;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            request += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        requests.push_back(std::move(request));
    }
    return requests;
}

// The exact bytes the command channel sends for `target` without a body, from
// the local address `host`.
inline std::string CommandRequestBytes(const std::string &target, const std::string &host = "10.20.30.40")
{
    return "GET " + target +
           " HTTP/1.1\r\nAccept: */* \r\nAccept-Language: zh-tw\r\nAccept-Encoding: gzip, deflate\r\n"
           "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)\r\n"
           "Host: " + host + "\r\nConnection: Keep-Alive\r\n\r\n";
}

} // namespace vexlo::test
