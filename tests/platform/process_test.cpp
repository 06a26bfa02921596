// Started programs are reaped once they have ended, never waited for while
// they run.
#include "platform/process.h"
#include "support/process_state.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vexlo {
namespace {

bool WaitEnded(int processFd)
{
    pollfd p {processFd, POLLIN, 0};
    return ::poll(&p, 1, 10000) == 1;
}

TEST(ReapEndedChildren, ReapsTheEndedAndLeavesTheRunning)
{
    // The running one first: a start reaps what has ended before it, so the
    // ended one must be the last start.
    WatchedProcess running = SpawnProgramWatched("/bin/sleep", {"30"}, {});
    WatchedProcess ended = SpawnProgramWatched("/bin/sh", {"-c", "exit 3"}, {});
    ASSERT_TRUE(ended.result.ok) << ended.result.error;
    ASSERT_TRUE(running.result.ok) << running.result.error;
    ASSERT_TRUE(WaitEnded(ended.processFd.Get()));
    EXPECT_EQ(test::ProcessState(ended.result.pid), 'Z'); // nothing reaps it on its own

    ReapEndedChildren();
    EXPECT_EQ(test::ProcessState(ended.result.pid), 0);
    // Still running, so not waited for (a wait would have reaped it).
    EXPECT_NE(test::ProcessState(running.result.pid), 0);
    EXPECT_NE(test::ProcessState(running.result.pid), 'Z');

    ::syscall(SYS_pidfd_send_signal, running.processFd.Get(), SIGKILL, nullptr, 0);
    ASSERT_TRUE(WaitEnded(running.processFd.Get()));
    ReapEndedChildren();
    EXPECT_EQ(test::ProcessState(running.result.pid), 0);
}

} // namespace
} // namespace vexlo
