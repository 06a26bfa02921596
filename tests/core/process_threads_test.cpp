// The kernel-message hand-off, the player start, the terminate/init cycle of a
// re-login, the life-time thread and the stop of every thread.
#include "core/app_stand_ins.h"
#include "core/kernel_mailbox.h"
#include "core/trace_log.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <list>

using namespace vexlo;
using namespace vexlo::test;

namespace {

int CountOf(const std::string &text, const std::string &part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// A player that writes its arguments, one per line, beside itself.
void WriteStandInPlayer(const TempDir &folder)
{
    WriteFileBytes(folder / "VideoPlayer", "#!/bin/sh\n"
                                           "out=\"$(dirname \"$0\")/player.args\"\n"
                                           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
                                           "mv \"$out.tmp\" \"$out\"\n");
    ::chmod((folder / "VideoPlayer").c_str(), 0755);
}

} // namespace

TEST(KernelMailbox, ClosingWakesWaitingSendersAndHandsTheExitWhenIdle)
{
    KernelMailbox idle;
    idle.Close();
    auto command = idle.Take({});
    ASSERT_TRUE(command);
    EXPECT_EQ(command->code, Exit_Kernel_Message);
    EXPECT_EQ(idle.Post(Draw_Image_Message), PostResult::Closed);

    KernelMailbox busy;
    ASSERT_EQ(busy.Post(Execute_Player_Message, "one"), PostResult::Posted);
    EXPECT_EQ(busy.Post(Draw_Image_Message, {}, {}, 0), PostResult::Timeout);
    std::stop_source stopSource;
    stopSource.request_stop();
    EXPECT_EQ(busy.Post(Draw_Image_Message, {}, stopSource.get_token()), PostResult::Stopped);
    PostResult waiting = PostResult::Posted;
    std::thread sender([&] { waiting = busy.Post(Draw_Image_Message); });
    busy.Close(); // a command is pending: no exit command, the waiting sender leaves
    sender.join();
    EXPECT_EQ(waiting, PostResult::Closed);
    command = busy.Take({});
    ASSERT_TRUE(command);
    EXPECT_EQ(command->code, Execute_Player_Message);
    EXPECT_EQ(command->playerFile, "one");
}

TEST(KernelMailbox, IdleOnlyWhenNoCommandIsPendingOrRunning)
{
    KernelMailbox mailbox;
    EXPECT_TRUE(mailbox.WaitIdle(0));
    EXPECT_EQ(mailbox.Post(Draw_Image_Message), PostResult::Posted); // idle gave the lock back
    EXPECT_FALSE(mailbox.WaitIdle(0));                              // pending
    ASSERT_TRUE(mailbox.Take({}));
    EXPECT_FALSE(mailbox.WaitIdle(0)); // running
    mailbox.Done();
    EXPECT_TRUE(mailbox.WaitIdle(0));
    mailbox.Close();
    EXPECT_FALSE(mailbox.WaitIdle(0));
}

TEST(RequestTickets, AnAnswerLeftBehindNeverAnswersALaterRequest)
{
    RequestTickets tickets;
    Event notify;
    Event reply;
    Semaphore jobGate{0, 2};
    std::atomic<int> jobsRun{0};
    Event jobStarted;
    NamedThread server("server", [&](std::stop_token stop) {
        while (notify.Wait(kInfinite, stop) == WaitResult::Signalled) {
            const uint64_t ticket = TicketForJob(tickets);
            jobStarted.Set();
            if (jobGate.Wait(kInfinite, stop) != WaitResult::Signalled)
                return;
            ++jobsRun;
            AnswerRequests(tickets, reply, ticket);
        }
    });
    // The first requester gives up while its job still runs.
    EXPECT_FALSE(WaitAnswered(tickets, PostRequest(tickets, notify), 0));
    ASSERT_EQ(jobStarted.Wait(kUntestedWaitMs), WaitResult::Signalled);
    std::atomic<bool> secondAnswered{false};
    Event secondPosted;
    NamedThread second("second", [&](std::stop_token) {
        const uint64_t ticket = PostRequest(tickets, notify);
        secondPosted.Set();
        secondAnswered = WaitAnswered(tickets, ticket, kInfinite);
    });
    ASSERT_EQ(secondPosted.Wait(kUntestedWaitMs), WaitResult::Signalled);
    jobGate.Release(1); // the first job ends and answers what came before it
    ASSERT_TRUE(WaitAnswered(tickets, 1, kUntestedWaitMs));
    EXPECT_FALSE(secondAnswered.load());
    jobGate.Release(1); // the second request's own job
    second.Join();
    EXPECT_TRUE(secondAnswered.load());
    EXPECT_EQ(jobsRun.load(), 2);
    EXPECT_FALSE(WaitAnswered(tickets, 3, 0)); // nothing answers a request not yet made
}

class ProcessThreads : public AppFixture {};

TEST_F(ProcessThreads, CommandsRunOneAtATimeAndASecondSenderWaitsForTheFirstToEnd)
{
    WriteStandInPlayer(folder);
    CVexloApp app(standIns.Parts());
    StartSession(app);
    KernelMailbox &mailbox = *g_lpApp->m_pKernelMailbox;

    window.drawGate.ResetEvent();
    ASSERT_EQ(mailbox.Post(Draw_Image_Message), PostResult::Posted); // the sender does not wait for the draw
    ASSERT_EQ(window.drawEntered.Wait(kUntestedWaitMs), WaitResult::Signalled);
    EXPECT_EQ(mailbox.Post(Execute_Player_Message, "x", {}, 0), PostResult::Timeout);

    const std::string file = folder.Path() + "/My Recordings/it's \"a b\".qzr";
    std::thread second([&] {
        EXPECT_EQ(mailbox.Post(Execute_Player_Message, file), PostResult::Posted);
        window.Log("player posted");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // room for a sender that does not wait
    window.drawGate.Set();
    second.join();
    EXPECT_EQ(window.Calls(), (std::vector<std::string>{"draw", "draw end", "player posted"}));

    // The file reaches the player as one argument, followed by the option.
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(folder / "player.args"); }));
    EXPECT_EQ(ReadFileBytes(folder / "player.args"), file + "\nCONVERT=0\n");
    EXPECT_TRUE(notifier.Shown().empty());
    app.ExitInstance();
}

// The frame drawer sets its finish event on the kernel-message thread, which
// may still be drawing when the session's resources go (the main window's
// close and disconnect): the event outlives them, and a new session starts with
// it clear.
TEST_F(ProcessThreads, ADrawStillRunningWhenTheSessionGoesSetsItsFinishEventAfterwards)
{
    CVexloApp app(standIns.Parts());
    StartSession(app);
    window.drawGate.ResetEvent();
    ASSERT_EQ(g_lpApp->m_pKernelMailbox->Post(Draw_Image_Message), PostResult::Posted);
    ASSERT_EQ(window.drawEntered.Wait(kUntestedWaitMs), WaitResult::Signalled);
    EXPECT_EQ(app.ExitLoginResource(), 1);
    Event *finish = g_lpApp->h_FinishShowImageJobEvent.get();
    window.drawGate.Set();
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(finish->Wait(kUntestedWaitMs), WaitResult::Signalled);

    finish->Set();
    ASSERT_EQ(app.InitLoginResource(), 1);
    EXPECT_EQ(g_lpApp->h_FinishShowImageJobEvent.get(), finish);
    EXPECT_EQ(finish->Wait(0), WaitResult::Timeout);
    app.ExitInstance();
}

TEST_F(ProcessThreads, APlayerThatCannotStartShows4108AndTheHandOffGoesOn)
{
    struct Case {
        const char *name;
        bool present;
    } cases[] = {{"missing", false}, {"not executable", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir programFolder;
        ScopedEnv env("VEXLO_PROGRAM_FOLDER", programFolder.Path());
        if (c.present)
            WriteFileBytes(programFolder / "VideoPlayer", "#!/bin/sh\n");
        CVexloApp app(standIns.Parts());
        StartSession(app);
        KernelMailbox &mailbox = *g_lpApp->m_pKernelMailbox;
        const size_t shownBefore = notifier.Shown().size();
        ASSERT_EQ(mailbox.Post(Execute_Player_Message, "a.qzr"), PostResult::Posted);
        ASSERT_EQ(mailbox.Post(Draw_Image_Message), PostResult::Posted);
        ASSERT_EQ(window.drawEntered.Wait(kUntestedWaitMs), WaitResult::Signalled);
        ASSERT_EQ(notifier.Shown().size(), shownBefore + 1);
        EXPECT_EQ(notifier.Shown().back(), "Execuate player is failed");
        app.ExitInstance();
    }
}

// Each kernel command 1 tears the session down through the terminate thread,
// cancels the re-login still running from the cycle before, and starts a new
// one, which has the init thread rebuild the session.
TEST_F(ProcessThreads, TwentyTimeOutCyclesLeaveOneSetOfSessionThreads)
{
    // A cycle whose terminate answers late goes on without it, which is not
    // what this test counts: only a hang meets the terminate wait.
    const ScopedTiming terminateWait(Timing::TerminateReplyWait);
    CVexloApp app(standIns.Parts());
    StartSession(app);
    constexpr int kCycles = 20;
    for (int i = 0; i < kCycles; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(g_lpApp->m_pKernelMailbox->Post(Get_Image_TimeOut_Message), PostResult::Posted);
        ASSERT_EQ(standIns.reLoginDone.Wait(kUntestedWaitMs), WaitResult::Signalled);
    }
    EXPECT_EQ(standIns.reLoginInitFailures, 0);
    // The threads of the last build have been started; let their bodies begin.
    const auto settled = [&] {
        return standIns.receive.starts == kCycles + 1 && standIns.compose.starts == kCycles + 1 &&
               standIns.show.starts == kCycles + 1 && standIns.recorders.starts == 2 * (kCycles + 1);
    };
    EXPECT_TRUE(WaitUntil(settled));
    for (ThreadTally *t : {&standIns.receive, &standIns.compose, &standIns.show})
        EXPECT_EQ(t->live, 1);
    EXPECT_EQ(standIns.recorders.live, 2);
    EXPECT_EQ(standIns.reLogin.starts, kCycles);
    EXPECT_EQ(standIns.reLogin.live, 1);
    EXPECT_TRUE(g_lpApp->h_ConnectionThread.Started() && !g_lpApp->h_ConnectionThread.Finished());
    // One set of session threads (three process threads, life time, receive,
    // compose, show, two recorders) plus the re-login still running.
    EXPECT_EQ(m_threads.NewSettlesAt(10), 10) << m_threads.NewNames();
    EXPECT_EQ(window.Count("panel 1 1"), kCycles);
    EXPECT_EQ(window.Count("clear texts"), kCycles);
    EXPECT_EQ(CountOf(ReadFileBytes(folder / "trace.log"), "case Get_Image_TimeOut_Message\r\n"), kCycles);
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(standIns.reLogin.live, 0);
}

struct LifeTimeCase {
    const char *name;
    int32_t lifeTimeMinutes;
    bool stopEarly; // the session stops before the limit
    uint32_t countedSeconds;
    bool closes;
};

class LifeTime : public AppFixture, public ::testing::WithParamInterface<LifeTimeCase> {
protected:
    LifeTime() : AppFixture(0.001) {}
};

TEST_P(LifeTime, EndsTheSessionWhenUsedUp)
{
    const LifeTimeCase &c = GetParam();
    CVexloApp app(standIns.Parts());
    StartSession(app);
    ASSERT_TRUE(WaitUntil([&] { return standIns.receive.live == 1; }));
    AppState &state = *g_lpApp;
    EXPECT_EQ(state.m_iLifeTime, -1); // until the device info says otherwise
    state.m_iLifeTime = c.lifeTimeMinutes;
    if (c.stopEarly)
        state.h_StopLifeTimeEvent->Set();
    state.h_StartLifeTimeEvent->Set();
    ASSERT_TRUE(WaitUntil([&] { return state.h_ConnectionThread.Finished(); }));

    EXPECT_EQ(state.m_dwLifeTimeSeconds, c.countedSeconds);
    const std::vector<std::string> closing = {"clear texts", "status Life time is Up.Application shutdown later",
                                              "close"};
    EXPECT_EQ(window.Calls(), c.closes ? closing : std::vector<std::string>{});
    // Used up: the receive thread was told to close its connection and left.
    EXPECT_TRUE(WaitUntil([&] { return standIns.receive.live == (c.closes ? 0 : 1); }));
    app.ExitInstance();
}

INSTANTIATE_TEST_SUITE_P(Minutes, LifeTime,
                         ::testing::Values(LifeTimeCase{"no_limit", -1, false, 0, false},
                                           LifeTimeCase{"zero", 0, false, 2, true},
                                           LifeTimeCase{"one", 1, false, 60, true},
                                           LifeTimeCase{"stopped_first", 1, true, 1, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// The system's pauses: the life time's count stays far from its end while the
// test runs.
class ThreadStops : public AppFixture {
protected:
    ThreadStops()
        : AppFixture(1.0)
    {
    }
};

// Every thread's stop wait at `factor` times the system's own: room for a
// loaded test machine to schedule the woken threads (a blocked thread ends
// within microseconds of its stop).
class StopWaits {
public:
    explicit StopWaits(uint32_t factor)
    {
        for (const Timing t : {Timing::AlarmSoundThreadStopWait, Timing::LifeTimeThreadStopWait,
                 Timing::ReceiveThreadStopWait, Timing::ComposeThreadStopWait, Timing::ShowThreadStopWait,
                 Timing::RecorderThreadStopWait, Timing::KernelThreadStopWait, Timing::ReLoginThreadStopWait,
                 Timing::InitThreadStopWait, Timing::TerminateThreadStopWait})
            m_fixed.emplace_back(t, DefaultMs(t) * factor);
    }

private:
    std::list<ScopedTiming> m_fixed;
};

// Every thread blocked in its longest wait ends within its stop wait: no
// diagnostic line. A thread that ignores its stop for a while is waited for,
// and its delay goes to standard error; DebugTrace.log stays empty.
TEST_F(ThreadStops, EveryThreadEndsWithinItsWaitAndALateOneIsWaitedFor)
{
    // Ending in time is checked with stop waits of 200 ms and more (a busy
    // machine can take tens of milliseconds to run a woken thread); the late
    // compose thread outlasts its 150 ms wait by far.
    struct Case {
        const char *name;
        bool composeIgnoresStop;
        uint32_t stopWaitFactor;
    } cases[] = {{"all end in time", false, 20}, {"compose late", true, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const StopWaits stopWaits(c.stopWaitFactor);
        std::atomic<bool> composeDone{false};
        AppParts parts = standIns.Parts();
        if (c.composeIgnoresStop)
            parts.composeThread = [&](std::stop_token stop) {
                WaitForStop(stop);
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                composeDone = true;
            };
        CVexloApp app(std::move(parts));
        StartSession(app);
        ::testing::internal::CaptureStderr();
        AppState &state = *g_lpApp;
        state.h_PlayAudioWavThread = NamedThread("AlarmSound", WaitForStop);
        state.m_iLifeTime = 1;
        state.h_StartLifeTimeEvent->Set(); // counting: in its one-second wait
        ASSERT_TRUE(app.StartReLoginThread());
        // The re-login has asked for its init and waits for its stop.
        ASSERT_EQ(standIns.reLoginDone.Wait(kUntestedWaitMs), WaitResult::Signalled);

        EXPECT_EQ(app.ExitLoginResource(), 1);
        EXPECT_EQ(app.ExitProcessResource(), 1);
        EXPECT_EQ(m_threads.NewSettlesAt(0), 0);
        const std::string diagnostics = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(DebugTrace(), "");
        if (c.composeIgnoresStop) {
            EXPECT_TRUE(composeDone);
            EXPECT_NE(diagnostics.find("vexlo: Thread ComposeImage still running 150 ms after its stop; waiting for it\n"),
                      std::string::npos);
        } else {
            EXPECT_EQ(diagnostics.find("vexlo: "), std::string::npos);
        }
        app.ExitInstance();
    }
}
