// The application object: start-up in InitInstance, shut-down in ExitInstance,
// and the resource steps that the terminate and init threads and the main
// window's close path also run.
//
// The resource steps run under one lifecycle lock, so a tear-down on the
// terminate thread and the close path on the UI thread never overlap. Each step
// skips what does not exist, so every step may run twice and after a start-up
// that ended early.
#pragma once

#include "core/app_parts.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

namespace vexlo {

class ChildReaper;
class Event;
class NamedThread;
struct RequestTickets;

class CVexloApp {
public:
    explicit CVexloApp(AppParts parts = {});
    virtual ~CVexloApp();
    CVexloApp(const CVexloApp &) = delete;
    CVexloApp &operator=(const CVexloApp &) = delete;

    // Runs the start-up in its fixed order up to and including the main window;
    // always false (ExitInstance follows in every case).
    bool InitInstance();
    // Releases everything in reverse order and deletes the state object. 0, or
    // 1 when a start-up step failed; 128 + the signal when TERM, INT or HUP
    // closed the program (the shell's status for it).
    int ExitInstance();
    // The start-up step that failed; empty when none did.
    const std::string &FailedStep() const { return m_strFailedStep; }

    // Start-up steps (1 success, 0 failure).
    virtual int InitLocalAddress();
    virtual int CreateAppState();
    virtual int InitScreenDpi();
    virtual int AllocateSystemBuffer();
    virtual int InitialSemaphore();
    virtual int InitProcessResource();
    virtual int InitLoginResource();

    // Release steps (each returns 1).
    virtual int ExitLoginResource();
    virtual int ExitProcessResource();
    virtual int FreeSystemBuffer();
    virtual int ReleaseSemaphores();

    // Stops a running re-login thread and starts a new one (kernel command 1, the
    // main window's connect). False when it was not started: no re-login thread
    // is built in, `stop` was requested, or no thread could be started.
    bool StartReLoginThread(std::stop_token stop = {});
    // Stops a running re-login thread and waits for it to end (the main
    // window's disconnect): it ends quietly, whatever step it was in.
    void StopReLoginThread();

    const AppParts &Parts() const { return m_parts; }

protected:
    // The login loop: login windows until the result is other than 100 (failed).
    virtual bool RunLoginLoop();
    virtual void RunMainWindow();

private:
    // The same steps with the lifecycle lock held by the caller.
    int InitialSemaphoreLocked();
    int InitLoginResourceLocked();
    int ExitLoginResourceLocked();
    int ReleaseSemaphoresLocked();

    void Process_KernelMessageThread(std::stop_token stop);
    void Process_Terminate_Thread(std::stop_token stop);
    void Process_Init_Thread(std::stop_token stop);
    void ServeRequests(std::stop_token stop, Event &notify, Event &reply, RequestTickets &tickets,
                       const std::function<bool()> &job);
    void RunTimeOutCycle(std::stop_token stop);
    void ExecutePlayer(const std::string &file);
    // StopReLoginThread with m_reLoginStartMutex held by the caller.
    void EndReLoginThread();

    bool Fail(const char *step);

    AppParts m_parts;
    std::mutex m_lifecycle;
    std::mutex m_reLoginStartMutex; // one re-login start at a time
    std::mutex m_reLoginMutex;      // guards AppState::h_ReLoginThread
    std::string m_strFailedStep;
    // Reaps the programs started from any window as they end; from the start
    // of InitInstance to the end of ExitInstance.
    std::unique_ptr<ChildReaper> m_childReaper;
    // The close on TERM, INT or HUP (AppParts::watchEndSignals); from the start
    // of InitInstance to the end of ExitInstance.
    std::shared_ptr<void> m_endSignalWatch;
};

// The application object, for the windows that run the release steps and
// start the re-login; null when none exists.
CVexloApp *GetVexloApp();

// Terminate request: wakes the terminate thread and waits up to `waitMs` for
// its reply. False on time-out, stop, or when the process resources are gone.
bool RequestTerminate(uint32_t waitMs, std::stop_token stop = {});
// Init request, the same with the init thread.
bool RequestInit(uint32_t waitMs, std::stop_token stop = {});

// The life-time thread's body (one per build of the login resources).
void LifeTimeThread(std::stop_token stop);

// Stops `thread` (request, wait `waitMs`, then the delay goes to the debug
// trace and the join goes on).
void StopThread(NamedThread &thread, uint32_t waitMs);

} // namespace vexlo
