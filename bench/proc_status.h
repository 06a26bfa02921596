// Readings of this process from /proc for the benchmarks: its memory and its
// threads' CPU.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

// A value of /proc/self/status in KB ("VmRSS", "VmHWM"); -1 when absent.
inline long ProcStatusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(key) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

// CPU nanoseconds run so far by each live thread of this process, by thread id,
// with the thread's name (from /proc/self/task/*/schedstat and comm).
struct ThreadCpu {
    std::string name;
    uint64_t ns = 0;
};

inline std::map<long, ThreadCpu> ThreadCpuNow()
{
    std::map<long, ThreadCpu> threads;
    DIR *dir = ::opendir("/proc/self/task");
    if (!dir)
        return threads;
    while (const dirent *entry = ::readdir(dir)) {
        const long tid = std::strtol(entry->d_name, nullptr, 10);
        if (tid <= 0)
            continue;
        const std::string base = std::string("/proc/self/task/") + entry->d_name + "/";
        ThreadCpu t;
        std::ifstream(base + "comm") >> t.name;
        std::ifstream(base + "schedstat") >> t.ns;
        threads[tid] = t;
    }
    ::closedir(dir);
    return threads;
}

// The CPU each thread name ran between two readings (threads that ended in
// between are missing from the second and counted with nothing).
inline std::map<std::string, double> ThreadCpuSpentMs(const std::map<long, ThreadCpu> &before,
                                                      const std::map<long, ThreadCpu> &after)
{
    std::map<std::string, double> spent;
    for (const auto &[tid, t] : after) {
        const auto was = before.find(tid);
        const uint64_t from = was == before.end() ? 0 : was->second.ns;
        spent[t.name] += static_cast<double>(t.ns - from) / 1e6;
    }
    return spent;
}
