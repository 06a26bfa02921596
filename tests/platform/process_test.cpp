// Started programs are reaped once they have ended, never waited for while
// they run; a reaper of its own reaps them as they end, and only them.
#include "platform/process.h"
#include "support/process_state.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <poll.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace vexlo {
namespace {

bool WaitEnded(int processFd)
{
    pollfd p {processFd, POLLIN, 0};
    return ::poll(&p, 1, 10000) == 1;
}

// True once process `pid` is gone (reaped); the bound only catches a hang.
bool WaitReaped(int pid)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kUntestedWaitMs);
    while (test::ProcessState(pid) != 0) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Kill(const WatchedProcess &p)
{
    ::syscall(SYS_pidfd_send_signal, p.processFd.Get(), SIGKILL, nullptr, 0);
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

    Kill(running);
    ASSERT_TRUE(WaitEnded(running.processFd.Get()));
    ReapEndedChildren();
    EXPECT_EQ(test::ProcessState(running.result.pid), 0);
}

// With a reaper, each started program is reaped as it ends, with no further
// start and no call; one still running is left alone, and so is a piped helper,
// which its owner reaps.
TEST(ChildReaper, ReapsEachStartedProgramAsItEndsAndOnlyThose)
{
    ChildReaper reaper;
    PipedProcess piped = SpawnProgramPiped("/bin/sh", {"-c", "exit 0"}, {});
    ASSERT_TRUE(piped.result.ok) << piped.result.error;
    ASSERT_TRUE(WaitEnded(piped.processFd.Get()));
    WatchedProcess running = SpawnProgramWatched("/bin/sleep", {"30"}, {});
    ASSERT_TRUE(running.result.ok) << running.result.error;
    const SpawnResult ended = SpawnProgram("/bin/sh", {"-c", "exit 3"});
    ASSERT_TRUE(ended.ok) << ended.error;

    EXPECT_TRUE(WaitReaped(ended.pid)) << "state " << test::ProcessState(ended.pid);
    EXPECT_NE(test::ProcessState(running.result.pid), 0);
    EXPECT_NE(test::ProcessState(running.result.pid), 'Z');
    EXPECT_EQ(test::ProcessState(piped.result.pid), 'Z'); // not the reaper's

    Kill(running);
    EXPECT_TRUE(WaitReaped(running.result.pid)) << "state " << test::ProcessState(running.result.pid);
    const int pipedPid = piped.result.pid;
    EndPipedProcess(piped, false);
    EXPECT_EQ(test::ProcessState(pipedPid), 0);
}

// True once process `pid` is in state `state` ('Z': ended, not reaped).
bool WaitState(int pid, char state)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kUntestedWaitMs);
    while (test::ProcessState(pid) != state) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The tests' guard for the children they start: at its end it ends and reaps
// those started while it stood, running or ended, and leaves the ones from
// before it alone; also where the system gives no process descriptors, and
// the guard ends children by number.
TEST(ScopedChildEnd, EndsAndReapsOnlyTheChildrenStartedWhileItStood)
{
    struct Case {
        const char *name;
        ProcessFdOpener open;
    } const cases[] = {{"process descriptors", test::PidfdOpen}, {"none", test::RefusedProcessFd}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<test::ScopedNoProcessFds> noFds;
        if (c.open == test::RefusedProcessFd)
            noFds.emplace();
        WatchedProcess earlier = SpawnProgramWatched("/bin/sleep", {"30"}, {});
        ASSERT_TRUE(earlier.result.ok) << earlier.result.error;
        int runningPid = -1, endedPid = -1;
        {
            const test::ScopedChildEnd guard(c.open);
            // Piped: no reaper of the program takes them, only the guard.
            const PipedProcess running = SpawnProgramPiped("/bin/sleep", {"30"}, {});
            const PipedProcess ended = SpawnProgramPiped("/bin/sh", {"-c", "exit 0"}, {});
            ASSERT_TRUE(running.result.ok) << running.result.error;
            ASSERT_TRUE(ended.result.ok) << ended.result.error;
            runningPid = running.result.pid;
            endedPid = ended.result.pid;
            EXPECT_TRUE(WaitState(endedPid, 'Z'));
        }
        EXPECT_EQ(test::ProcessState(runningPid), 0);
        EXPECT_EQ(test::ProcessState(endedPid), 0);
        EXPECT_NE(test::ProcessState(earlier.result.pid), 0);
        EXPECT_NE(test::ProcessState(earlier.result.pid), 'Z');

        ::kill(earlier.result.pid, SIGKILL); // not reaped: its number still names it
        EXPECT_TRUE(WaitState(earlier.result.pid, 'Z'));
        ReapEndedChildren();
    }
}

// Without process descriptors the reaper has nothing to wait on for a child:
// it reaps them on its period by their process ids, the ended one with no
// further start or call, and leaves the running one.
TEST(ChildReaper, ReapsEndedProgramsOnAPeriodWithoutProcessDescriptors)
{
    const test::ScopedNoProcessFds noFds;
    ChildReaper reaper;
    WatchedProcess running = SpawnProgramWatched("/bin/sleep", {"30"}, {});
    ASSERT_TRUE(running.result.ok) << running.result.error;
    EXPECT_FALSE(running.processFd);
    // It ends after the reaper has taken up the start's wake, with no later one.
    const SpawnResult ended = SpawnProgram("/bin/sleep", {"0.2"});
    ASSERT_TRUE(ended.ok) << ended.error;

    EXPECT_TRUE(WaitReaped(ended.pid)) << "state " << test::ProcessState(ended.pid);
    EXPECT_NE(test::ProcessState(running.result.pid), 0);
    EXPECT_NE(test::ProcessState(running.result.pid), 'Z');

    // Running and not reaped, so its process id still names it.
    ::kill(running.result.pid, SIGKILL);
    EXPECT_TRUE(WaitReaped(running.result.pid)) << "state " << test::ProcessState(running.result.pid);
}

// Without process descriptors a started program is known by its process id:
// running until it is reaped, a piped helper until its owner reaps it, and
// such a helper is still ended on request.
TEST(ProcessEnded, WithoutProcessDescriptorsTheProcessIdTellsUntilTheReap)
{
    const test::ScopedNoProcessFds noFds;
    WatchedProcess watched = SpawnProgramWatched("/bin/sleep", {"30"}, {});
    PipedProcess helper = SpawnProgramPiped("/bin/sleep", {"600"}, {});
    ASSERT_TRUE(watched.result.ok) << watched.result.error;
    ASSERT_TRUE(helper.result.ok) << helper.result.error;
    const int watchedPid = watched.result.pid, helperPid = helper.result.pid;
    EXPECT_FALSE(ProcessEnded(watchedPid, watched.processFd.Get()));
    EXPECT_FALSE(ProcessEnded(helper));

    ::kill(watchedPid, SIGKILL);
    ASSERT_TRUE(WaitState(watchedPid, 'Z'));
    EXPECT_FALSE(ProcessEnded(watchedPid, -1)); // not reaped yet
    ReapEndedChildren();
    EXPECT_TRUE(ProcessEnded(watchedPid, -1));

    // Ended and not reaped: the helper's owner sees it end, and reaps it.
    PipedProcess ended = SpawnProgramPiped("/bin/sh", {"-c", "exit 0"}, {});
    ASSERT_TRUE(ended.result.ok) << ended.result.error;
    ASSERT_TRUE(WaitState(ended.result.pid, 'Z'));
    EXPECT_TRUE(ProcessEnded(ended));
    EXPECT_EQ(test::ProcessState(ended.result.pid), 'Z');
    EndPipedProcess(ended, false);

    // The kill goes by number. Without it the end would wait for the helper
    // to end on its own: the test lets such a wait go on its own thread.
    std::thread ender([&] { EndPipedProcess(helper, true); });
    const bool reaped = WaitReaped(helperPid);
    const char state = test::ProcessState(helperPid);
    if (!reaped)
        ::kill(helperPid, SIGKILL);
    ender.join();
    EXPECT_TRUE(reaped) << "state " << state;
}

} // namespace
} // namespace vexlo
