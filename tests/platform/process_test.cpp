// Started programs are reaped once they have ended, never waited for while
// they run.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace vexlo {
namespace {

// The state letter of process `pid` ('Z' for a zombie), or 0 once it is gone.
char ProcessState(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}

bool WaitEnded(int processFd)
{
    pollfd p {processFd, POLLIN, 0};
    return ::poll(&p, 1, 10000) == 1;
}

TEST(ReapEndedChildren, ReapsTheEndedAndLeavesTheRunning)
{
    WatchedProcess ended = SpawnProgramWatched("/bin/sh", {"-c", "exit 3"}, {});
    WatchedProcess running = SpawnProgramWatched("/bin/sleep", {"30"}, {});
    ASSERT_TRUE(ended.result.ok) << ended.result.error;
    ASSERT_TRUE(running.result.ok) << running.result.error;
    ASSERT_TRUE(WaitEnded(ended.processFd.Get()));
    EXPECT_EQ(ProcessState(ended.result.pid), 'Z'); // nothing reaps it on its own

    ReapEndedChildren();
    EXPECT_EQ(ProcessState(ended.result.pid), 0);
    // Still running, so not waited for (a wait would have reaped it).
    EXPECT_NE(ProcessState(running.result.pid), 0);
    EXPECT_NE(ProcessState(running.result.pid), 'Z');

    ::syscall(SYS_pidfd_send_signal, running.processFd.Get(), SIGKILL, nullptr, 0);
    ASSERT_TRUE(WaitEnded(running.processFd.Get()));
    ReapEndedChildren();
    EXPECT_EQ(ProcessState(running.result.pid), 0);
}

} // namespace
} // namespace vexlo
