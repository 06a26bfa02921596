#include "app/client_parts.h"

#include "connect/login_dialog.h"
#include "core/app_parts.h"
#include "core/app_state.h"
#include "core/vexlo_app.h"
#include "liveview/frame_drawer.h"
#include "liveview/image_threads.h"
#include "liveview/parser_effects.h"
#include "liveview/receive_thread.h"
#include "mainwnd/camera_control_bar.h"
#include "mainwnd/channel_bar.h"
#include "mainwnd/core/ctrl_file.h"
#include "mainwnd/main_messages.h"
#include "mainwnd/main_window_start.h"
#include "mainwnd/vexlo_dlg.h"
#include "mainwnd/video_surface.h"
#include "net/blocking_socket.h"
#include "net/cgi_channel.h"
#include "net/relogin.h"
#include "platform/timings.h"
#include "recording/recorders.h"
#include "recording/recording_parts.h"
#include "recording/system_config.h"
#include "ui/signal_close.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>

namespace vexlo {

// The parts of the client built so far; each library that builds a window, a
// pipeline thread or the re-login fills its hook here.
AppParts MakeClientParts(CLocalRecording &recording)
{
    AppParts parts;
    parts.initLocalAddress = [] { g_strLocalAddress.Set(GetLocalIPAddress()); };
    parts.clearSessionId = [] { g_szSessionID.Clear(); };
    parts.screenDpi = [] {
        ScreenDpi dpi;
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            dpi.x = static_cast<uint16_t>(std::lround(screen->logicalDotsPerInchX()));
            dpi.y = static_cast<uint16_t>(std::lround(screen->logicalDotsPerInchY()));
        }
        return dpi;
    };
    // The re-login of a running session. The main window and the manual
    // recorder join its links when they are built.
    parts.reLoginThread = [&recording](std::stop_token stop) {
        ReLoginLinks links;
        links.setNewHeader = [](uint32_t form) { g_FrameHeaderParser.m_bNewHeader = form; };
        links.resumeManualRecord = [&recording] { return recording.m_UserRecord.ResumeRecord() == 1; };
        ReLoginThreadProc(std::move(stop), links);
    };
    // The login window, shown again by start-up while a login failed; a login
    // sets w_LoginResult.
    parts.runLoginWindow = [](const LoginWindowFields &fields) {
        LoginDialog dlg;
        dlg.m_strServerIP = fields.serverName;
        dlg.m_strUserName = fields.userName;
        dlg.m_strPort = fields.port;
        return dlg.exec() == QDialog::Accepted;
    };
    // The frame drawer of the running main window: the receive thread decodes
    // each picture from its socket slot straight into the drawer's back buffer
    // and draws it, so neither the compose thread nor a show thread nor kernel
    // command 2 stands on the live path. Set while the window runs; its
    // session's live threads stop before the window goes.
    auto liveDrawer = std::make_shared<std::atomic<CFrameDrawer *>>(nullptr);
    // What a picture goes to once it is decoded: the pre-alarm ring and the
    // recorders, the channel strip (moved with the stream's channel), the drawer.
    const auto liveOutlets = [&recording, liveDrawer] {
        ComposeOutlets outlets;
        outlets.feedPreAlarmRing = [&recording](const uint8_t *jpeg, uint32_t size, uint32_t timeStamp,
                                                uint8_t videoLoss, std::stop_token feedStop) {
            return recording.FeedPreAlarmRing(jpeg, size, timeStamp, videoLoss, std::move(feedStop));
        };
        outlets.syncFromStream = [](uint8_t streamMode) { ChannelBar().SyncFromStream(streamMode); };
        outlets.drawer = [liveDrawer] { return liveDrawer->load(); };
        return outlets;
    };
    parts.receiveThread = [liveOutlets](std::stop_token stop) {
        const ComposeOutlets outlets = liveOutlets();
        Jpeg_TCP_Get_And_Draw_Image_Thread(std::move(stop), outlets);
    };
    // Idle while the receive thread draws: it composes only a picture that
    // came while no drawer was there, into an image slot (it never draws, so
    // one thread at a time owns the drawer's buffers).
    parts.composeThread = [liveOutlets](std::stop_token stop) {
        ComposeOutlets outlets = liveOutlets();
        outlets.drawer = nullptr;
        Jpeg_Compose_Image_Data_Thread(std::move(stop), outlets);
    };
    // Idle while the receive thread draws: it shows the image slot through
    // kernel command 2 only for a window that runs without this drawer.
    parts.showThread = Jpeg_Show_Image_Data_Thread;
    // The key-definition file beside the client, bound to the device types.
    parts.loadControlFile = LoadAndBindControlFile;
    parts.freeControlFile = FreeControlFile;
    // The main window, run modally until it closes. Its start queries the
    // device and joins the device-type table, the channel strip, the function
    // panel and the frame drawer to it.
    parts.runMainWindow = [&recording, liveDrawer] {
        // Declared in this order so that the window goes first, then the
        // start's views, then the drawer.
        CFrameDrawer drawer(g_FrameHeaderParser);
        MainWindowLinks links = StartWindowLinks();
        links.deviceTime = [] { return g_ParserEffects.m_DeviceTime.Get(); };
        // The record command's manual recorder.
        links.userRecord = &recording.m_UserRecord;
        // Family C: the start creates the camera bar docked at the window (its
        // child), then starts the stream; the stream's camera-mode reports go
        // to the bar from then on.
        auto cameraModePoster = std::make_shared<std::function<void(uint8_t)>>();
        MainWindowStartLinks startLinks;
        startLinks.createCameraBar = [cameraModePoster](CVexloDlg &w) {
            CCameraControlBar *bar = OpenCameraControlBar(&w, w.WorkArea());
            *cameraModePoster = CameraModePoster(bar);
        };
        CMainWindowStart start(std::move(startLinks));
        CVexloDlg window(std::move(links));
        drawer.SetHost(&window);
        // Without pictures the drawer does not run: the status clock shows the
        // stall as a rate of 0 once a status period passed without a picture.
        QTimer statusClock;
        QObject::connect(&statusClock, &QTimer::timeout, [&drawer] { drawer.StatusClock(); });
        statusClock.start(std::max(1, static_cast<int>(Ms(Timing::StatusInterval) / 4)));
        drawer.SetVideoSink(dynamic_cast<VideoSurface *>(window.VideoArea()));
        liveDrawer->store(&drawer);
        // The frame headers' effects on this window; installed before the
        // stream starts.
        QPointer<CVexloDlg> self(&window);
        CAppParserEffects::Hooks hooks;
        hooks.selectChannel = [](int channel) { ChannelBar().SelectChannel(static_cast<uint8_t>(channel)); };
        hooks.postAlarmAudio = [self](int lParam) {
            if (self)
                PostPrivateMessage(self, WM_POSTALARMAUDIO, 0, lParam);
        };
        hooks.postShowInfoArea = [self] {
            if (self)
                PostPrivateMessage(self, WM_SHOWINFOAREA);
        };
        hooks.alarmSoundPlaying = [&window] { return window.AlarmAudio().Playing(); };
        hooks.postCameraMode = [cameraModePoster](uint8_t mode) {
            if (*cameraModePoster)
                (*cameraModePoster)(mode);
        };
        // Alarm recordings: the recorder works on its own copy of the "Record
        // Path" folder, so the receive thread never changes the setting itself;
        // the copy is taken under the lock of the setup sheet's APPLY, which
        // may store a new folder meanwhile.
        hooks.startAlarmRecord = [&recording] {
            std::string folder;
            {
                std::lock_guard lock(LocalPathMutex());
                folder = g_lpApp->m_Setting.m_strRecordPath;
            }
            recording.m_AlarmRecord.StartRecord(folder);
        };
        hooks.stopAlarmRecord = [&recording] { recording.m_AlarmRecord.StopRecord(); };
        hooks.alarmFileOpen = [&recording] { return recording.m_AlarmRecord.m_bAlarmFileOpen.load() != 0; };
        g_ParserEffects.SetHooks(std::move(hooks));
        start.Run(window);
        window.exec();
        start.Detach();
        // The hooks reach this window and the run's recorders: they go with
        // the window, so that a receive thread started later in the same
        // process (a next run of these parts) calls none of them.
        g_ParserEffects.SetHooks({});
        liveDrawer->store(nullptr);
    };

    // The close on TERM, INT or HUP: the open windows end as their cancel and
    // the main window's close key end them.
    parts.watchEndSignals = [] { return std::make_shared<SignalClose>(); };

    // The pre-alarm ring and the recorders; the frame-header parser's alarm word
    // is cleared when an alarm recording ends.
    ConnectRecordingParts(parts, recording);
    recording.m_Links.sessionId = [] { return g_szSessionID.Get(); };
    recording.m_Links.clearAlarmData = [] { g_FrameHeaderParser.m_wAlarmData = 0; };
    return parts;
}

} // namespace vexlo
