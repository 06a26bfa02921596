#include "core/app_parts.h"
#include "core/notifier.h"
#include "core/vexlo_app.h"
#include "liveview/image_threads.h"
#include "liveview/parser_effects.h"
#include "liveview/receive_thread.h"
#include "net/blocking_socket.h"
#include "net/cgi_channel.h"
#include "mainwnd/ctrl_file.h"
#include "mainwnd/vexlo_dlg.h"
#include "net/relogin.h"
#include "recording/recording_parts.h"
#include "recording/recorders.h"
#include "recording/system_config.h"
#include "ui/message_box_notifier.h"

#include <QApplication>
#include <QScreen>

#include <cmath>

using namespace vexlo;

namespace {

// The parts of the client built so far; each library that builds a window, a
// pipeline thread or the re-login fills its hook here.
AppParts MakeParts(CLocalRecording &recording)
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
    parts.receiveThread = Jpeg_TCP_Get_Image_Data_Thread;
    // Compose and show. The channel strip joins syncFromStream when the main
    // window is built; the drawer runs in the main window's DrawVideoFrame.
    parts.composeThread = [&recording](std::stop_token stop) {
        ComposeOutlets outlets;
        outlets.feedPreAlarmRing = [&recording](const uint8_t *jpeg, uint32_t size, uint32_t timeStamp,
                                                uint8_t videoLoss, std::stop_token feedStop) {
            return recording.FeedPreAlarmRing(jpeg, size, timeStamp, videoLoss, std::move(feedStop));
        };
        Jpeg_Compose_Image_Data_Thread(std::move(stop), outlets);
    };
    parts.showThread = Jpeg_Show_Image_Data_Thread;
    // The main window, run modally until it closes. The session's start joins
    // the device-type table, the function panel and the frame drawer to it.
    // The key-definition file beside the client, bound to the device types.
    parts.loadControlFile = LoadAndBindControlFile;
    parts.freeControlFile = FreeControlFile;
    parts.runMainWindow = [] {
        MainWindowLinks links;
        links.deviceTime = [] { return g_ParserEffects.m_DeviceTime.Get(); };
        CVexloDlg window(std::move(links));
        window.OnInitDialog();
        window.exec();
    };

    // The pre-alarm ring and the recorders; the frame-header parser's alarm word
    // is cleared when an alarm recording ends.
    ConnectRecordingParts(parts, recording);
    recording.m_Links.sessionId = [] { return g_szSessionID.Get(); };
    recording.m_Links.clearAlarmData = [] { g_FrameHeaderParser.m_wAlarmData = 0; };
    return parts;
}

} // namespace

int main(int argc, char *argv[])
{
    // The application object comes first: message boxes can appear while the
    // start-up steps run.
    QApplication qtApp(argc, argv);
    MessageBoxNotifier notifier;
    SetNotifier(&notifier);

    int exitCode = 0;
    {
        // Outlives the application object, whose shut-down stops the recorders.
        CLocalRecording recording(TheSystemConfig());
        CVexloApp theApp(MakeParts(recording));
        theApp.InitInstance(); // always false: the shut-down follows
        exitCode = theApp.ExitInstance();
    }
    SetNotifier(nullptr);
    return exitCode;
}
