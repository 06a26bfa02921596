// The process threads (kernel message, terminate, init), the re-login start and
// the session's life-time thread.
#include "core/app_state.h"
#include "core/notifier.h"
#include "core/trace_log.h"
#include "core/vexlo_app.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/timings.h"

#include <functional>
#include <system_error>

namespace vexlo {
namespace {

constexpr int kPlayerFailedText = 4108;
constexpr const char *kLifeTimeUpText = "Life time is Up.Application shutdown later";

bool Request(Event *notify, Event *reply, RequestTickets &tickets, uint32_t waitMs, std::stop_token stop)
{
    if (!notify || !reply)
        return false;
    return WaitAnswered(tickets, PostRequest(tickets, *notify), waitMs, std::move(stop));
}

} // namespace

bool RequestTerminate(uint32_t waitMs, std::stop_token stop)
{
    AppState *app = g_lpApp;
    if (!app)
        return false;
    return Request(app->h_Process_Notify_TerminateEvent.get(), app->h_Process_Reply_TerminateEvent.get(),
                   app->m_TerminateTickets, waitMs,
                   std::move(stop));
}

bool RequestInit(uint32_t waitMs, std::stop_token stop)
{
    AppState *app = g_lpApp;
    if (!app)
        return false;
    return Request(app->h_Process_Notify_InitEvent.get(), app->h_Process_Reply_InitEvent.get(), app->m_InitTickets, waitMs,
                   std::move(stop));
}

// Kernel-message thread: one command at a time; the mailbox's lock goes back
// only after the command has run to its end.
void CVexloApp::Process_KernelMessageThread(std::stop_token stop)
{
    KernelMailbox &mailbox = *g_lpApp->m_pKernelMailbox; // closed and freed only after this thread is joined
    for (;;) {
        const std::optional<KernelMailbox::Command> command = mailbox.Take(stop);
        if (!command)
            return;
        switch (command->code) {
        case Get_Image_TimeOut_Message:
            RunTimeOutCycle(stop);
            break;
        case Draw_Image_Message:
            if (IMainWindow *window = g_lpApp->m_pMainDialog.load())
                window->DrawVideoFrame();
            break;
        case Exit_Kernel_Message:
            return; // the lock stays taken: the mailbox is closed
        case Execute_Player_Message:
            ExecutePlayer(command->playerFile);
            break;
        default:
            break;
        }
        mailbox.Done();
    }
}

// Kernel command 1, the live stream failed: stop the recordings, tear the
// session down, and start the re-login.
void CVexloApp::RunTimeOutCycle(std::stop_token stop)
{
    if (m_parts.stopRecordingsForReLogin)
        m_parts.stopRecordingsForReLogin();
    AppendTraceLog("case Get_Image_TimeOut_Message");
    // No reply within the wait: the cycle goes on anyway.
    RequestTerminate(Ms(Timing::TerminateReplyWait), stop);
    if (stop.stop_requested())
        return; // a stop we asked for never starts a re-login
    if (IMainWindow *window = g_lpApp->m_pMainDialog.load()) {
        window->SetFunctionPanelButtonStateByMask(1, 1);
        window->ClearHeaderAndAlarmText();
    }
    StartReLoginThread(stop);
}

void CVexloApp::ExecutePlayer(const std::string &file)
{
    // The file is one argument whatever it holds; the option always follows it.
    const SpawnResult r = SpawnProgram(ProgramFolder() + "VideoPlayer", {file, "CONVERT=0"});
    if (!r.ok) {
        DebugTraceLine("The player could not be started: " + r.error);
        ShowTextId(kPlayerFailedText);
    }
}

bool CVexloApp::StartReLoginThread(std::stop_token stop)
{
    if (!m_parts.reLoginThread)
        return false;
    std::lock_guard serial(m_reLoginStartMutex);
    AppState &app = *g_lpApp;
    // The previous re-login is cancelled and joined before the next one starts,
    // so two never write the session at once.
    EndReLoginThread();
    std::lock_guard lock(m_reLoginMutex);
    if (stop.stop_requested())
        return false;
    try {
        app.h_ReLoginThread = NamedThread("ReLogin", m_parts.reLoginThread);
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

void CVexloApp::StopReLoginThread()
{
    std::lock_guard serial(m_reLoginStartMutex);
    EndReLoginThread();
}

void CVexloApp::EndReLoginThread()
{
    NamedThread previous;
    {
        std::lock_guard lock(m_reLoginMutex);
        previous = std::move(g_lpApp->h_ReLoginThread);
    }
    StopThread(previous, Ms(Timing::ReLoginThreadStopWait));
}

// The terminate and init threads: each request runs `job` under the lifecycle
// lock, then the requests posted before the job began are answered. A wait that
// ended by the stop, or a stop seen once the lock is held, never runs the job; a
// job that fails ends the thread.
void CVexloApp::ServeRequests(std::stop_token stop, Event &notify, Event &reply, RequestTickets &tickets,
                              const std::function<bool()> &job)
{
    for (;;) {
        if (notify.Wait(kInfinite, stop) != WaitResult::Signalled)
            return;
        uint64_t ticket = 0;
        {
            std::lock_guard lock(m_lifecycle);
            ticket = TicketForJob(tickets);
            if (stop.stop_requested() || !job())
                return;
        }
        AnswerRequests(tickets, reply, ticket);
    }
}

// Terminate thread: tears the login resources down on request.
void CVexloApp::Process_Terminate_Thread(std::stop_token stop)
{
    AppState &app = *g_lpApp; // its events are freed only after this thread is joined
    ServeRequests(stop, *app.h_Process_Notify_TerminateEvent, *app.h_Process_Reply_TerminateEvent, app.m_TerminateTickets, [&] {
        app.m_bStreamRunning = 0;
        app.m_iLifeTime = -1;
        if (app.h_EndofShowImageEvent)
            app.h_EndofShowImageEvent->Set();
        if (app.h_EndofGetJpegImageEvent)
            app.h_EndofGetJpegImageEvent->Set();
        if (app.h_StopLifeTimeEvent)
            app.h_StopLifeTimeEvent->Set();
        return ExitLoginResourceLocked() && ReleaseSemaphoresLocked();
    });
}

// Init thread: builds the login resources again on request.
void CVexloApp::Process_Init_Thread(std::stop_token stop)
{
    AppState &app = *g_lpApp; // its events are freed only after this thread is joined
    ServeRequests(stop, *app.h_Process_Notify_InitEvent, *app.h_Process_Reply_InitEvent, app.m_InitTickets, [&] {
        app.m_wSocketWriteIndex = 0;
        app.m_wSocketReadIndex = 0;
        app.m_wImageIndex = 0;
        if (!InitialSemaphoreLocked() || !InitLoginResourceLocked())
            return false;
        app.h_NotifyGetJPEGImageThreadResetEvent->ResetEvent();
        app.h_EndofShowImageEvent->ResetEvent();
        return true;
    });
}

// Counts the seconds of a session from its start event and closes the program
// when the account's life time is used up. One per build of the login resources.
void LifeTimeThread(std::stop_token stop)
{
    AppState &app = *g_lpApp;
    app.m_dwLifeTimeSeconds = 0;
    if (app.h_StartLifeTimeEvent->Wait(kInfinite, stop) != WaitResult::Signalled)
        return;
    if (!SleepFor(Ms(Timing::LifeTimeStartPause), stop))
        return;
    const int32_t lifeTimeMinutes = app.m_iLifeTime;
    if (lifeTimeMinutes == -1)
        return; // no limit for this account
    // Compared as unsigned, like the count: another negative value never expires.
    const auto limitSeconds = static_cast<uint32_t>(static_cast<int64_t>(lifeTimeMinutes) * 60);
    app.m_dwLifeTimeSeconds = 1;
    for (;;) {
        if (app.h_StopLifeTimeEvent->Wait(Ms(Timing::LifeTimeTick), stop) != WaitResult::Timeout)
            return; // the session stopped first
        if (++app.m_dwLifeTimeSeconds >= limitSeconds)
            break;
    }
    // The receive thread closes its connection and says when it has left.
    if (app.h_NotifyGetJPEGImageThreadResetEvent)
        app.h_NotifyGetJPEGImageThreadResetEvent->Set();
    if (app.h_FeedBackForNotifyResetEvent &&
        app.h_FeedBackForNotifyResetEvent->Wait(Ms(Timing::LifeTimeLeftWait), stop) == WaitResult::Stopped)
        return;
    if (IMainWindow *window = app.m_pMainDialog.load()) {
        window->ClearHeaderAndAlarmText();
        window->SetStatusText(kLifeTimeUpText);
    }
    if (!SleepFor(Ms(Timing::LifeTimeClosePause), stop))
        return;
    if (IMainWindow *window = app.m_pMainDialog.load())
        window->PostCloseRequest();
}

} // namespace vexlo
