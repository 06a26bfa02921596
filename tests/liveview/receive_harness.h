// The receive thread with what it needs around it, for the tests that run it
// against a device: the live state object, the connection log in a temporary
// folder, and a stand-in for the kernel-message thread that records the
// commands handed to it. The test plays the compose thread (TakeFrame).
#pragma once

#include "core/app_state.h"
#include "core/kernel_mailbox.h"
#include "core/trace_log.h"
#include "liveview/receive_thread.h"
#include "net/cgi_channel.h"
#include "platform/thread.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"
#include "support/wait_until.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vexlo::test {

using namespace std::chrono_literals;

// The state object, a scripted device, the receive thread and a stand-in for
// the kernel-message thread that records the commands handed to it.
struct Harness {
    TempDir dir;
    AppState app;
    NamedThread receive;
    std::mutex kernelMutex;
    std::vector<int32_t> kernelCommands;
    NamedThread kernel;

    // The device listens on 127.0.0.1:`port`. The thread's waits are the
    // client's own; a test of one sets it (ScopedTiming) before the harness.
    explicit Harness(uint16_t port)
    {
        InitTraceLog(300, dir.Path() + "/");
        g_lpApp = &app;
        app.m_pKernelMailbox = std::make_unique<KernelMailbox>();
        // What start-up and the init thread build for the receive thread.
        app.m_pSocketBuffer = std::make_unique<uint8_t[]>(2 * kSocketSlotBytes);
        app.m_pFrameRecordRing = std::make_unique<uint8_t[]>(2 * kFrameRecordBytes);
        app.m_wSocketBufferCount = 2;
        app.h_SocketBufferSem = std::make_unique<Semaphore>(1, 1);
        app.h_SocketBufferRelSem = std::make_unique<Semaphore>(0, 1);
        app.h_EndofGetJpegImageEvent = std::make_unique<Event>(Event::Reset::Manual);
        for (auto *e : {&app.h_NotifyGetJPEGImageThreadResetEvent, &app.h_FeedBackForNotifyResetEvent,
                        &app.h_StartToGetJpegImageEvent, &app.h_StartToShowImageEvent,
                        &app.h_Process_Reply_TerminateEvent})
            *e = std::make_unique<Event>();
        app.m_Setting.m_strDeviceAddress = "127.0.0.1";
        app.m_Setting.m_wWebPort = port;
        g_szSessionID.Set("S1d2Ab");
        g_strLocalAddress.Set("127.0.0.9");
        g_FrameHeaderParser.m_bNewHeader = 0;
        kernel = NamedThread("TestKernel", [this](std::stop_token stop) {
            while (auto command = app.m_pKernelMailbox->Take(stop)) {
                {
                    std::lock_guard lock(kernelMutex);
                    kernelCommands.push_back(command->code);
                }
                app.m_pKernelMailbox->Done();
            }
        });
    }
    ~Harness()
    {
        receive.Stop(1000);
        kernel.Stop(1000);
        g_lpApp = nullptr;
        g_szSessionID.Clear();
        g_strLocalAddress.Clear();
        CloseTraceLog();
    }

    void StartThread()
    {
        receive = NamedThread("GetJpegImage", Jpeg_TCP_Get_Image_Data_Thread);
        app.h_StartToGetJpegImageEvent->Set();
    }
    // The compose thread's side: takes one filled slot and frees it. The
    // thread receives the next frame only once the slot is free, so a wait
    // fixed by `beforeFreeing` holds for every wait after this frame.
    bool TakeFrame(std::vector<uint8_t> &picture, RTPH_Struct &record, const std::function<void()> &beforeFreeing = {})
    {
        if (app.h_SocketBufferRelSem->Wait(kUntestedWaitMs) != WaitResult::Signalled)
            return false;
        record = LoadFrameRecord(app, m_readIndex);
        const uint8_t *slot = app.m_pSocketBuffer.get() + size_t{m_readIndex} * kSocketSlotBytes;
        picture.assign(slot, slot + record.dwFrameLength);
        m_readIndex = static_cast<uint16_t>((m_readIndex + 1) % 2);
        if (beforeFreeing)
            beforeFreeing();
        app.h_SocketBufferSem->Release();
        return true;
    }
    // Asks the thread to leave and keeps freeing slots until it says it has
    // left; false when it ended without saying so.
    bool ResetAndWaitLeft()
    {
        app.h_NotifyGetJPEGImageThreadResetEvent->Set();
        // It sees the request at the top of a frame, so frames keep flowing until then.
        while (app.h_FeedBackForNotifyResetEvent->Wait(0) != WaitResult::Signalled) {
            if (receive.Finished() && !app.h_FeedBackForNotifyResetEvent->IsSet())
                return false;
            if (app.h_SocketBufferRelSem->Wait(20) == WaitResult::Signalled)
                app.h_SocketBufferSem->Release();
        }
        return WaitFinished();
    }
    bool WaitFinished()
    {
        return test::WaitUntil([&] { return receive.Finished(); });
    }
    // The commands handed over so far: a marker command goes through the
    // mailbox behind them, so every earlier one has been taken.
    std::vector<int32_t> KernelCommands()
    {
        constexpr int32_t kMarker = 99;
        if (app.m_pKernelMailbox->Post(kMarker, {}, {}, kUntestedWaitMs) != PostResult::Posted)
            return {-1};
        const bool taken = WaitUntil([&] {
            std::lock_guard lock(kernelMutex);
            return !kernelCommands.empty() && kernelCommands.back() == kMarker;
        });
        if (!taken)
            return {-1};
        std::lock_guard lock(kernelMutex);
        return std::vector<int32_t>(kernelCommands.begin(), kernelCommands.end() - 1);
    }
    std::string TraceLog() { return ReadFileBytes(dir / "trace.log"); }
    uint16_t ReadIndex() const { return m_readIndex; }

private:
    uint16_t m_readIndex = 0;
};

} // namespace vexlo::test
