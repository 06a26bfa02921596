// A value of this process's /proc/self/status in KB ("VmRSS", "VmHWM"); -1
// when absent.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

inline long ProcStatusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(key) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}
