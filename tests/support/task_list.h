// This process's threads as the kernel lists them (/proc/self/task). A joined
// thread leaves that list a moment after its join returns, later on a busy
// machine: a count is waited for, never read at a moment, and threads are
// told apart by their ids, so that one still leaving at the start is not
// taken for one that stays.
#pragma once

#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vexlo::test {

// The ids of this process's threads right now.
inline std::set<int> ThreadIds()
{
    std::set<int> ids;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(std::atoi(task.path().filename().c_str()));
    return ids;
}

// The name of thread `tid` of this process, "" once it has gone.
inline std::string ThreadName(int tid)
{
    std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// A sanitizer runtime starts a helper thread of its own with the first thread
// of the program: starts one, and returns once that one has left the list (a
// failure of the test when it never does: the counts that follow would be off).
inline void StartTheRuntimeHelper()
{
    pid_t started = 0;
    std::thread([&started] { started = gettid(); }).join();
    const std::string task = "/proc/self/task/" + std::to_string(started);
    EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(task); }))
        << "thread " << started << " is still listed after its join";
}

// The threads at one moment (after the runtime's helper has started), and
// those that came since. A thread of the moment that ends later counts for
// neither.
class ThreadBaseline {
public:
    ThreadBaseline()
    {
        StartTheRuntimeHelper();
        m_ids = ThreadIds();
    }

    // Threads now running that were not at the moment.
    int New() const { return static_cast<int>(NewIds().size()); }

    // New() once it has come to `expected`.
    int NewSettlesAt(int expected) const
    {
        WaitUntil([&] { return New() == expected; });
        return New();
    }

    // The names of the new threads, for a failure's message.
    std::string NewNames() const
    {
        std::string names;
        for (int id : NewIds())
            names += (names.empty() ? "" : ", ") + ThreadName(id);
        return names;
    }

private:
    std::vector<int> NewIds() const
    {
        std::vector<int> ids;
        for (int id : ThreadIds())
            if (!m_ids.count(id))
                ids.push_back(id);
        return ids;
    }

    std::set<int> m_ids;
};

} // namespace vexlo::test
