// The process-wide state object behind g_lpApp. It grows member group by member
// group as the client's parts are built; each group names its owner.
#pragma once

#include "core/attached_device_list.h"
#include "core/kernel_mailbox.h"
#include "core/request_tickets.h"
#include "core/settings.h"
#include "core/sys_cfg_copies.h"
#include "core/trace_log.h"
#include "platform/sync.h"
#include "platform/thread.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace vexlo {

class IMainWindow;

// Sizes of the buffers that start-up allocates once.
inline constexpr size_t kSocketSlotBytes = 102400;    // one receive slot; two slots
inline constexpr size_t kPictureBufferBytes = 1572864; // 3-byte pictures: field-double, grab
// One image slot: a decoded picture of at most 524,288 pixels in the 32-bit
// form the screen draws (4 bytes a pixel, rows top-down).
inline constexpr size_t kImageSlotBytes = 2097152;
inline constexpr size_t kFrameRecordBytes = 72;        // one frame descriptor per socket slot
// Two image slots: one picture decodes while the other is drawn.
inline constexpr uint16_t kImageSlotCount = 2;

// Members that several threads read and write without an event between them
// are atomics; the others are handed over by the events and semaphores below.
// The system-configuration section copies (m_SysCfgINF ... m_SysCfgPERI) come
// from SysCfgCopies, so that a whole-configuration read can unpack them in one step.
struct AppState : SysCfgCopies {
    // Process threads and the kernel-message hand-off (start-up and shut-down;
    // process threads). The mailbox holds the lock and wake semaphores, the
    // command code and a copy of the player file.
    NamedThread h_Process_KernelMessageThread;
    NamedThread h_Process_Terminate_Thread;
    NamedThread h_Process_Init_Thread;
    std::unique_ptr<KernelMailbox> m_pKernelMailbox;
    std::unique_ptr<Event> h_Process_Notify_TerminateEvent;
    std::unique_ptr<Event> h_Process_Reply_TerminateEvent;
    std::unique_ptr<Event> h_Process_Notify_InitEvent;
    std::unique_ptr<Event> h_Process_Reply_InitEvent;
    // Which requests to the terminate and init threads have been answered.
    RequestTickets m_TerminateTickets;
    RequestTickets m_InitTickets;

    // Login threads and their events, rebuilt around every re-login.
    NamedThread h_ConnectionThread; // the life-time thread
    NamedThread h_GetJpegImageThread;
    NamedThread h_ComposeImageDataThread;
    NamedThread h_ShowImageDataThread;
    NamedThread h_ReLoginThread;      // login and session
    NamedThread h_PlayAudioWavThread; // alarm sound
    std::mutex m_csAlarmSound; // guards h_PlayAudioWavThread: the main window (UI) and the release steps
    std::unique_ptr<Event> h_NotifyGetJPEGImageThreadResetEvent; // receive thread: close and leave
    std::unique_ptr<Event> h_FeedBackForNotifyResetEvent;        // receive thread: has left
    std::unique_ptr<Event> h_StartToGetJpegImageEvent;
    std::unique_ptr<Event> h_EndofGetJpegImageEvent; // manual reset: stop of receive and compose
    std::unique_ptr<Event> h_StartToShowImageEvent;
    std::unique_ptr<Event> h_EndofShowImageEvent;
    std::unique_ptr<Event> h_FinishShowImageJobEvent;
    std::unique_ptr<Event> h_StartLifeTimeEvent;
    std::unique_ptr<Event> h_StopLifeTimeEvent;
    std::unique_ptr<Event> h_AlarmSoundRefillEvent; // alarm sound
    std::unique_ptr<Event> h_AlarmSoundStopEvent;   // alarm sound
    std::atomic<int32_t> m_iLifeTime{-1};           // minutes; -1 no limit
    std::atomic<uint32_t> m_dwLifeTimeSeconds{0};

    // Buffers and rings of the live pipeline and their semaphores.
    std::unique_ptr<uint8_t[]> m_pSocketBuffer;      // two slots of kSocketSlotBytes
    std::unique_ptr<uint8_t[]> m_pComposeBuffer;     // kSocketSlotBytes: the compose thread's copy of one picture
    std::unique_ptr<uint8_t[]> m_pImageBuffer;       // kImageSlotBytes per image slot
    std::unique_ptr<uint8_t[]> m_pFullScreenBuffer;  // main window start
    std::unique_ptr<uint8_t[]> m_pFieldDoubleBuffer; // kPictureBufferBytes
    std::unique_ptr<uint8_t[]> m_pFrameRecordRing;   // one kFrameRecordBytes record per socket slot
    std::unique_ptr<uint8_t[]> m_pGrabBuffer;        // kPictureBufferBytes
    uint8_t *m_pShowImage = nullptr;                 // the image slot handed to the drawer
    // The size of the picture in each image slot, written with the slot by the
    // compose thread, and of the picture handed to the drawer, written with
    // m_pShowImage: the next picture may already be decoding at another size.
    std::array<uint16_t, kImageSlotCount> m_wSlotWidth{};
    std::array<uint16_t, kImageSlotCount> m_wSlotHeight{};
    uint16_t m_wShowWidth = 0;
    uint16_t m_wShowHeight = 0;
    uint16_t m_wSocketBufferCount = 0;
    uint16_t m_wImageBufferCount = 0;
    uint16_t m_wSocketWriteIndex = 0;
    uint16_t m_wSocketReadIndex = 0;
    uint16_t m_wImageIndex = 0;
    std::unique_ptr<Semaphore> h_SocketBufferSem;       // free socket slots
    std::unique_ptr<Semaphore> h_SocketBufferRelSem;    // filled socket slots
    std::unique_ptr<Semaphore> h_JPEGImageBufferSem;    // free image slots
    std::unique_ptr<Semaphore> h_JPEGImageBufferRelSem; // filled image slots
    std::unique_ptr<Semaphore> h_GrabFrameSem;          // grabbed frame ready
    // The frame grab: a requester stores its request number (never 0) in
    // m_bGrabFrame; the drawer that serves it writes the buffer and the size,
    // then the number into m_iGrabServed, clears the request only if it is still
    // that number, and releases the semaphore. A requester reads the buffer only
    // after a release whose served number is its own request.
    std::atomic<int32_t> m_bGrabFrame{0};
    std::atomic<int32_t> m_iGrabServed{0};
    uint16_t m_wGrabWidth = 0;
    uint16_t m_wGrabHeight = 0;

    // Live status (live pipeline).
    std::atomic<int32_t> m_bStreamSession{0};
    std::atomic<int32_t> m_bStreamReceiving{0};
    std::atomic<int32_t> m_bStreamRunning{0};
    std::atomic<uint32_t> m_dwStatusTick{0};
    std::atomic<uint32_t> m_dwReceivedBytes{0};
    std::atomic<uint32_t> m_dwShownFrames{0};
    std::atomic<uint32_t> m_dwStatusFrames{0};
    std::atomic<int32_t> m_bVideoLoss{0};
    std::atomic<uint16_t> m_wImageWidth{0};
    std::atomic<uint16_t> m_wImageHeight{0};
    std::atomic<int32_t> m_bSnapshotRequest{0};
    std::atomic<uint8_t> m_byVideoStandard{0};
    std::atomic<uint8_t> m_bySizeIndex{0};
    std::atomic<uint8_t> m_byPrevSizeIndex{0};
    std::atomic<uint16_t> m_wLayoutMode{0};

    // Device identity from the login and the device info (login and session).
    // The texts and the MAC text: DeviceIdentityMutex() (core/helpers.h); the
    // login and the re-login write them while the UI thread reads them.
    std::string m_strProductID;
    std::atomic<uint8_t> m_bMultiChannel{0};   // atomic: re-login, main window start, any reader
    std::atomic<uint32_t> m_dwFeatureMask{0};  // atomic: written under m_csSysCfg, read without it
    // The devices behind the logged-in device (logins, main window, setup sheet).
    CAttachedDeviceList C_ControlD;
    // Login results and the rest of the device info (login window, connect
    // pop-up, re-login).
    std::atomic<uint16_t> w_LoginResult{0}; // 0 none, 30 logged in, 100 failed, 102 refused
    std::atomic<uint16_t> w_UserLevel{0};   // 30 is the highest
    std::string str_FWVersion;
    std::string str_BootVersion;
    std::string str_2041Version;
    std::string str_FPGAVersion;
    std::array<char, 12> m_szMacAddress{}; // 12 hex digits, no terminator
    std::string m_strHostName;
    std::atomic<uint8_t> m_byVideoMode{0}; // 0 NTSC, 1 PAL; atomic: re-login, compose, UI
    std::string m_strDeviceName; // m_csSysCfg: main window start, paint
    std::string m_strAppVersion = "1.0.6.6";

    // The main window, set by its start and cleared before it goes; read by the
    // life-time, kernel-message and live threads.
    std::atomic<IMainWindow *> m_pMainDialog{nullptr};

    // Local settings (Setting.ini) and the turbo repeat step loaded and saved with them.
    CSettingINI m_Setting;
    uint8_t m_byTurboStep = 5;

    // The debug log DebugTrace.log, opened at start-up, closed when the state object goes.
    CDebugTrace m_DebugTrace;

    // Display and input (start-up; PTZ hot point; recorders).
    uint16_t m_wDpiX = 0;
    uint16_t m_wDpiY = 0;
    float m_fDpiScale = 0.0f; // m_wDpiX / 96
    std::atomic<uint8_t> m_byHotPointMode{1}; // 1 off, 2 on
    std::array<std::atomic<uint16_t>, 4> m_wHotPointMark{50, 50, 50, 50};
    // The hot-point click in the main window's client coordinates.
    std::atomic<uint16_t> m_wHotPointX{0};
    std::atomic<uint16_t> m_wHotPointY{0};
    std::atomic<uint16_t> m_wHotPointMarkFrames{0};
    std::atomic<uint8_t> m_byRecordType{4}; // login resources set 0

    // Main window: the user class (row of its UserClassTable, set by its start
    // from w_UserLevel), the PTZ keys' turbo mode, the info area's choice and
    // the last pointer position in client coordinates (the users online are
    // kept with the section copies, m_byOnlineUsers).
    std::atomic<uint8_t> m_byUserClass{0};
    std::atomic<int32_t> m_bTurbo{0};
    std::atomic<uint8_t> m_bShowDeviceTime{0}; // 1 device time (or name), 0 the address
    std::atomic<int32_t> m_iMouseX{0};
    std::atomic<int32_t> m_iMouseY{0};

    // Remote keys: the ACTION/PRESET mode of the PTZ preset keys (0 ACTION,
    // 1 PRESET), set by the main window's command, read by the key sender.
    std::atomic<uint8_t> m_bPresetMode{0};

    // Guards the SysCfgCopies members: the system-config exchange writes them on
    // the calling thread (login, main window, setup pages); readers take it too.
    std::mutex m_csSysCfg;
};

// The one state object; null before start-up creates it and after exit deletes it.
extern AppState *g_lpApp;

} // namespace vexlo
