#include "core/vexlo_app.h"

#include "core/app_state.h"
#include "core/trace_log.h"
#include "platform/end_signals.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/timings.h"

#include <csignal>
#include <cstdio>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

namespace vexlo {
namespace {

CVexloApp *g_pTheApp = nullptr;

// Login results that decide the start-up's last steps.
constexpr uint16_t kLoginNone = 0;
constexpr uint16_t kLoginSucceeded = 30;
constexpr uint16_t kLoginFailed = 100;

bool Allocate(std::unique_ptr<uint8_t[]> &buffer, size_t bytes)
{
    if (!buffer)
        buffer.reset(new (std::nothrow) uint8_t[bytes]());
    return buffer != nullptr;
}

void CreateEvent(std::unique_ptr<Event> &event, Event::Reset reset = Event::Reset::Auto)
{
    if (!event)
        event = std::make_unique<Event>(reset, false);
}

void CreateSemaphore(std::unique_ptr<Semaphore> &semaphore, int32_t initial, int32_t maximum)
{
    if (!semaphore)
        semaphore = std::make_unique<Semaphore>(initial, maximum);
}

void SetEvent(const std::unique_ptr<Event> &event)
{
    if (event)
        event->Set();
}

} // namespace

void StopThread(NamedThread &thread, uint32_t waitMs)
{
    thread.Stop(waitMs, [](std::string_view name, uint32_t ms) {
        DebugTraceLine("Thread " + std::string(name) + " still running " + std::to_string(ms) +
                       " ms after its stop; waiting for it");
    });
}

CVexloApp *GetVexloApp()
{
    return g_pTheApp;
}

CVexloApp::CVexloApp(AppParts parts) : m_parts(std::move(parts))
{
    g_pTheApp = this;
}

CVexloApp::~CVexloApp()
{
    // The threads run member functions of this object: nothing may outlive it.
    if (g_lpApp)
        ExitInstance();
    if (g_pTheApp == this)
        g_pTheApp = nullptr;
}

bool CVexloApp::Fail(const char *step)
{
    m_strFailedStep = step;
    std::fprintf(stderr, "vexlo: start-up ended: %s\n", step);
    return false;
}

bool CVexloApp::InitInstance()
{
    m_strFailedStep.clear();
    // Sockets: a send to a peer that has gone must fail, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // A player started from the login window, before any main window exists,
    // is reaped as it ends like one started later.
    try {
        if (!m_childReaper)
            m_childReaper = std::make_unique<ChildReaper>();
    } catch (const std::system_error &e) {
        std::fprintf(stderr, "vexlo: ended programs are reaped only at the next start: %s\n", e.what());
    }
    try {
        if (!m_endSignalWatch && m_parts.watchEndSignals)
            m_endSignalWatch = m_parts.watchEndSignals();
    } catch (const std::system_error &e) {
        std::fprintf(stderr, "vexlo: TERM, INT and HUP end the program without its close: %s\n", e.what());
    }
    InitLocalAddress();
    if (!CreateAppState())
        return Fail("the key-definition file could not be read");
    InitScreenDpi();
    if (!AllocateSystemBuffer())
        return Fail("the frame buffers could not be allocated");
    InitialSemaphore();
    g_lpApp->m_Setting.Load(g_lpApp->m_byTurboStep);
    const std::string folder = ProgramFolder();
    InitTraceLog(300, folder);
    g_lpApp->m_DebugTrace.Open(folder); // the program runs without it
    if (!RunLoginLoop())
        return false;
    if (!InitProcessResource())
        return Fail("the process threads could not be started");
    if (!InitLoginResource())
        return Fail("the session threads could not be started");
    const uint16_t result = g_lpApp->w_LoginResult;
    if (result == kLoginSucceeded || result == kLoginNone)
        RunMainWindow();
    return false;
}

int CVexloApp::ExitInstance()
{
    if (g_lpApp) {
        ExitLoginResource();
        ExitProcessResource();
        FreeSystemBuffer();
        ReleaseSemaphores();
        CloseTraceLog();
        delete g_lpApp;
        g_lpApp = nullptr;
    }
    m_childReaper.reset();
    // Its bound has covered the whole shut-down; what it caught decides the status.
    const int endSignal = m_endSignalWatch ? EndSignalReceived() : 0;
    m_endSignalWatch.reset();
    if (endSignal)
        return 128 + endSignal;
    return m_strFailedStep.empty() ? 0 : 1;
}

bool CVexloApp::RunLoginLoop()
{
    if (!m_parts.runLoginWindow)
        return Fail("no login window in this program yet");
    for (;;) {
        LoginWindowFields fields;
        {
            std::lock_guard lock(DeviceAddressMutex());
            const CSettingINI &s = g_lpApp->m_Setting;
            fields = {s.m_strDeviceAddress, s.m_strLoginUser, std::to_string(s.m_wWebPort)};
        }
        if (!m_parts.runLoginWindow(fields))
            return false; // closed without a login: the program ends quietly
        if (g_lpApp->w_LoginResult != kLoginFailed)
            return true;
    }
}

void CVexloApp::RunMainWindow()
{
    if (!m_parts.runMainWindow) {
        Fail("no main window in this program yet");
        return;
    }
    m_parts.runMainWindow();
}

int CVexloApp::InitLocalAddress()
{
    if (m_parts.initLocalAddress)
        m_parts.initLocalAddress();
    return 1;
}

int CVexloApp::CreateAppState()
{
    if (!g_lpApp)
        g_lpApp = new AppState;
    if (m_parts.clearSessionId)
        m_parts.clearSessionId();
    if (!m_parts.loadControlFile) {
        std::fprintf(stderr, "vexlo: no key-definition file reader in this program yet; no remote keys\n");
        return 1;
    }
    return m_parts.loadControlFile() ? 1 : 0;
}

int CVexloApp::InitScreenDpi()
{
    const ScreenDpi dpi = m_parts.screenDpi ? m_parts.screenDpi() : ScreenDpi{};
    g_lpApp->m_wDpiX = dpi.x;
    g_lpApp->m_wDpiY = dpi.y;
    g_lpApp->m_fDpiScale = static_cast<float>(dpi.x) / 96.0f;
    return 1;
}

int CVexloApp::AllocateSystemBuffer()
{
    std::lock_guard lock(m_lifecycle);
    AppState &app = *g_lpApp;
    // Every buffer is needed by the live pipeline: any allocation that fails
    // ends the start-up.
    bool ok = Allocate(app.m_pSocketBuffer, 2 * kSocketSlotBytes);
    ok = Allocate(app.m_pComposeBuffer, kSocketSlotBytes) && ok;
    ok = Allocate(app.m_pImageBuffer, kImageSlotCount * kImageSlotBytes) && ok;
    ok = Allocate(app.m_pFrameRecordRing, 2 * kFrameRecordBytes) && ok;
    if (m_parts.allocateRecorderBuffers)
        ok = m_parts.allocateRecorderBuffers() && ok;
    ok = Allocate(app.m_pFieldDoubleBuffer, kPictureBufferBytes) && ok;
    ok = Allocate(app.m_pGrabBuffer, kPictureBufferBytes) && ok;
    if (!ok)
        return 0;
    app.m_wSocketBufferCount = 2;
    app.m_wImageBufferCount = kImageSlotCount;
    app.m_wSocketWriteIndex = 0;
    app.m_wSocketReadIndex = 0;
    app.m_wImageIndex = 0;
    return 1;
}

int CVexloApp::InitialSemaphore()
{
    std::lock_guard lock(m_lifecycle);
    return InitialSemaphoreLocked();
}

int CVexloApp::InitialSemaphoreLocked()
{
    AppState &app = *g_lpApp;
    const int32_t sockets = app.m_wSocketBufferCount - 1;
    const int32_t images = app.m_wImageBufferCount;
    CreateSemaphore(app.h_SocketBufferSem, sockets, sockets);
    CreateSemaphore(app.h_SocketBufferRelSem, 0, sockets);
    CreateSemaphore(app.h_JPEGImageBufferSem, images, images);
    CreateSemaphore(app.h_JPEGImageBufferRelSem, 0, images);
    CreateSemaphore(app.h_GrabFrameSem, 0, 1);
    if (m_parts.createRecorderResources)
        m_parts.createRecorderResources();
    return 1;
}

int CVexloApp::InitProcessResource()
{
    std::lock_guard lock(m_lifecycle);
    AppState &app = *g_lpApp;
    if (!app.m_pKernelMailbox)
        app.m_pKernelMailbox = std::make_unique<KernelMailbox>();
    CreateEvent(app.h_Process_Notify_TerminateEvent);
    CreateEvent(app.h_Process_Reply_TerminateEvent);
    CreateEvent(app.h_Process_Notify_InitEvent);
    CreateEvent(app.h_Process_Reply_InitEvent);
    CreateEvent(app.h_NotifyGetJPEGImageThreadResetEvent);
    CreateEvent(app.h_FeedBackForNotifyResetEvent);
    // Set by the frame drawer on the kernel-message thread, which may still be
    // drawing a frame of a session while that session's resources go: it lives
    // as long as that thread.
    CreateEvent(app.h_FinishShowImageJobEvent);
    try {
        if (!app.h_Process_Terminate_Thread.Started())
            app.h_Process_Terminate_Thread =
                NamedThread("ProcTerminate", [this](std::stop_token st) { Process_Terminate_Thread(std::move(st)); });
        if (!app.h_Process_Init_Thread.Started())
            app.h_Process_Init_Thread =
                NamedThread("ProcInit", [this](std::stop_token st) { Process_Init_Thread(std::move(st)); });
        if (!app.h_Process_KernelMessageThread.Started())
            app.h_Process_KernelMessageThread = NamedThread(
                "KernelMessage", [this](std::stop_token st) { Process_KernelMessageThread(std::move(st)); });
    } catch (const std::system_error &) {
        return 0;
    }
    return 1;
}

int CVexloApp::InitLoginResource()
{
    std::lock_guard lock(m_lifecycle);
    return InitLoginResourceLocked();
}

int CVexloApp::InitLoginResourceLocked()
{
    AppState &app = *g_lpApp;
    CreateEvent(app.h_StartToGetJpegImageEvent);
    CreateEvent(app.h_EndofGetJpegImageEvent, Event::Reset::Manual);
    CreateEvent(app.h_StartLifeTimeEvent);
    CreateEvent(app.h_StopLifeTimeEvent);
    // Every thread below starts blocked on its start event.
    try {
        if (!app.h_ConnectionThread.Started())
            app.h_ConnectionThread = NamedThread("LifeTime", LifeTimeThread);
        CreateEvent(app.h_StartToShowImageEvent);
        CreateEvent(app.h_EndofShowImageEvent);
        // A draw of the last session that ended after it does not count for
        // this one.
        CreateEvent(app.h_FinishShowImageJobEvent);
        app.h_FinishShowImageJobEvent->ResetEvent();
        app.m_byRecordType = 0;
        if (m_parts.receiveThread && !app.h_GetJpegImageThread.Started())
            app.h_GetJpegImageThread = NamedThread("GetJpegImage", m_parts.receiveThread);
        if (m_parts.composeThread && !app.h_ComposeImageDataThread.Started())
            app.h_ComposeImageDataThread = NamedThread("ComposeImage", m_parts.composeThread);
        if (m_parts.showThread && !app.h_ShowImageDataThread.Started())
            app.h_ShowImageDataThread = NamedThread("ShowImage", m_parts.showThread);
        if (m_parts.createRecorderThreads)
            m_parts.createRecorderThreads(app.m_byRecordType);
    } catch (const std::system_error &) {
        return 0;
    }
    return 1;
}

int CVexloApp::ExitLoginResource()
{
    std::lock_guard lock(m_lifecycle);
    return ExitLoginResourceLocked();
}

int CVexloApp::ExitLoginResourceLocked()
{
    AppState &app = *g_lpApp;
    SetEvent(app.h_NotifyGetJPEGImageThreadResetEvent);
    SetEvent(app.h_EndofShowImageEvent);
    SetEvent(app.h_EndofGetJpegImageEvent);
    SleepFor(Ms(Timing::ExitLoginPause));
    {
        std::lock_guard soundLock(app.m_csAlarmSound);
        StopThread(app.h_PlayAudioWavThread, Ms(Timing::AlarmSoundThreadStopWait));
    }
    StopThread(app.h_ConnectionThread, Ms(Timing::LifeTimeThreadStopWait));
    if (app.h_GetJpegImageThread.Started()) {
        // The receive thread closes its connection and says it has left. A
        // disconnect may have taken that word already: the thread's end
        // answers as well, so the wait never runs out on a thread that is gone.
        if (app.h_FeedBackForNotifyResetEvent) {
            Waitable *const left[] = {app.h_FeedBackForNotifyResetEvent.get(), app.h_GetJpegImageThread.EndedSignal()};
            WaitAny(left, Ms(Timing::ReceiveLeftWait), {});
        }
        StopThread(app.h_GetJpegImageThread, Ms(Timing::ReceiveThreadStopWait));
    }
    StopThread(app.h_ComposeImageDataThread, Ms(Timing::ComposeThreadStopWait));
    StopThread(app.h_ShowImageDataThread, Ms(Timing::ShowThreadStopWait));
    if (m_parts.exitRecorderThreads)
        m_parts.exitRecorderThreads();
    // Closed only now that every thread that waits on them has been joined.
    app.h_StartToGetJpegImageEvent.reset();
    app.h_EndofGetJpegImageEvent.reset();
    app.h_StartToShowImageEvent.reset();
    app.h_EndofShowImageEvent.reset();
    app.h_StartLifeTimeEvent.reset();
    app.h_StopLifeTimeEvent.reset();
    app.h_AlarmSoundRefillEvent.reset();
    app.h_AlarmSoundStopEvent.reset();
    return 1;
}

int CVexloApp::ExitProcessResource()
{
    AppState &app = *g_lpApp;
    // Each thread with the wait after which its delay goes to the debug trace,
    // in the order they are joined.
    std::vector<std::pair<NamedThread, uint32_t>> stopping;
    {
        std::lock_guard lock(m_lifecycle);
        // Later senders return at once; an idle kernel-message thread gets the
        // exit command, a busy one ends by its stop request.
        if (app.m_pKernelMailbox)
            app.m_pKernelMailbox->Close();
        app.h_Process_KernelMessageThread.RequestStop();
        app.h_Process_Init_Thread.RequestStop();
        app.h_Process_Terminate_Thread.RequestStop();
        stopping.emplace_back(std::move(app.h_Process_KernelMessageThread), Ms(Timing::KernelThreadStopWait));
        {
            // A kernel command 1 that has not seen its stop yet starts no
            // re-login after this point.
            std::lock_guard reLogin(m_reLoginMutex);
            app.h_ReLoginThread.RequestStop();
            stopping.emplace_back(std::move(app.h_ReLoginThread), Ms(Timing::ReLoginThreadStopWait));
        }
        stopping.emplace_back(std::move(app.h_Process_Init_Thread), Ms(Timing::InitThreadStopWait));
        stopping.emplace_back(std::move(app.h_Process_Terminate_Thread), Ms(Timing::TerminateThreadStopWait));
    }
    // Joined without the lock: the terminate and init threads take it for
    // their work, and leave once they hold it and see the stop.
    for (auto &[thread, waitMs] : stopping)
        StopThread(thread, waitMs);

    std::lock_guard lock(m_lifecycle);
    if (m_parts.freeControlFile)
        m_parts.freeControlFile();
    app.h_Process_Notify_TerminateEvent.reset();
    app.h_Process_Reply_TerminateEvent.reset();
    app.h_Process_Notify_InitEvent.reset();
    app.h_Process_Reply_InitEvent.reset();
    app.h_NotifyGetJPEGImageThreadResetEvent.reset();
    app.h_FeedBackForNotifyResetEvent.reset();
    app.h_FinishShowImageJobEvent.reset();
    app.m_pKernelMailbox.reset();
    return 1;
}

int CVexloApp::FreeSystemBuffer()
{
    std::lock_guard lock(m_lifecycle);
    AppState &app = *g_lpApp;
    app.m_pComposeBuffer.reset();
    app.m_pImageBuffer.reset();
    app.m_pFullScreenBuffer.reset();
    app.m_pSocketBuffer.reset();
    app.m_pFrameRecordRing.reset();
    app.m_pGrabBuffer.reset();
    if (m_parts.freeRecorderBuffers)
        m_parts.freeRecorderBuffers();
    app.m_pFieldDoubleBuffer.reset();
    app.m_pShowImage = nullptr;
    return 1;
}

int CVexloApp::ReleaseSemaphores()
{
    std::lock_guard lock(m_lifecycle);
    return ReleaseSemaphoresLocked();
}

int CVexloApp::ReleaseSemaphoresLocked()
{
    AppState &app = *g_lpApp;
    app.h_SocketBufferSem.reset();
    app.h_SocketBufferRelSem.reset();
    app.h_JPEGImageBufferSem.reset();
    app.h_JPEGImageBufferRelSem.reset();
    app.h_GrabFrameSem.reset();
    if (m_parts.exitRecorderResources)
        m_parts.exitRecorderResources();
    return 1;
}

} // namespace vexlo
