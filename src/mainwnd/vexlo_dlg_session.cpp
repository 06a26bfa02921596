// CVexloDlg: the connect command, the setup command and the orderly close.
// UI thread only.
#include "mainwnd/vexlo_dlg.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "core/kernel_mailbox.h"
#include "core/notifier.h"
#include "core/session_switch.h"
#include "core/text_table.h"
#include "core/trace_log.h"
#include "core/vexlo_app.h"
#include "liveview/receive_thread.h"
#include "mainwnd/channel_bar.h"
#include "mainwnd/main_window_start.h"
#include "mainwnd/panel_commands.h"
#include "net/attached_device_refresh.h"
#include "net/cgi_channel.h"
#include "net/device_config.h"
#include "platform/paths.h"
#include "platform/sync.h"
#include "platform/timings.h"
#include "setup/system_dialog.h"
#include "ui/qt_text.h"

#include <QCloseEvent>

#include <algorithm>
#include <utility>

namespace vexlo {
namespace {

constexpr int kTextSetupSheetTitle = 3027; // "System setting"

} // namespace

void CVexloDlg::OnLogin()
{
    AppState &app = *g_lpApp;
    if (!app.m_bStreamSession.load()) {
        ConnectSession(*this); // nothing is shown when no re-login could start
        return;
    }
    m_SetupRead.Stop(); // a read for a sheet of the session that ends
    if (m_lSystemDialogOpen.load())
        DeleteSystemDialog();
    DisconnectSession(*this);
}

void CVexloDlg::DeleteSystemDialog()
{
    m_pSystemDialog.reset();
    m_lSystemDialogOpen.exchange(0);
}

void CVexloDlg::OnSystemSetup()
{
    AppState &app = *g_lpApp;
    if (m_SetupRead.Pending())
        return; // the sheet opens when its read has ended
    if (m_lSystemDialogOpen.load()) {
        DeleteSystemDialog(); // the command closes an open sheet
        return;
    }
    DeleteSystemDialog(); // a sheet whose window ended
    if (!app.m_bStreamRunning.load()) {
        ShowTextId(kPanelMsgConnectFirst);
        return;
    }
    // The device may be slow or silent: the read runs on a worker, the window
    // keeps painting and the picture keeps being drawn meanwhile.
    if (!m_SetupRead.Start("SetupConfigRead",
                           [](std::stop_token stop, const auto &) { return LoadDeviceConfig(std::move(stop)); }))
        ShowTextId(kStartMsgConfigFailed);
}

void CVexloDlg::OnSetupConfigRead(int loaded)
{
    AppState &app = *g_lpApp;
    if (!loaded) {
        ShowTextId(kStartMsgConfigFailed);
        return;
    }
    // The sheet and its pages reach the process state only through this context.
    DeviceSession session;
    session.productId = CurrentProductId();
    session.firmware = CurrentFirmware();
    session.macAddress.assign(app.m_szMacAddress.begin(),
                              std::find(app.m_szMacAddress.begin(), app.m_szMacAddress.end(), '\0'));
    session.multiChannel = app.m_bMultiChannel;
    session.featureMask = app.m_dwFeatureMask;
    session.userLevel = app.w_UserLevel.load();
    session.hasPeripheralDvr = app.C_ControlD.HasPeripheralDvr();
    session.attachedAddress = app.C_ControlD.GetCurrentAddress();
    session.attachedType = app.C_ControlD.GetCurrentType();
    session.videoMode = app.m_byVideoMode.load();
    session.frameWidth = app.m_wImageWidth.load();
    session.frameHeight = app.m_wImageHeight.load();
    session.retrRecord = app.C_ControlD.GetRetrState();
    if (!m_pSetupLiveView)
        m_pSetupLiveView = std::make_unique<SetupLiveView>(app);
    PageContext context{std::move(session), app, app.m_csSysCfg, app.m_Setting, app.m_byTurboStep,
                        GetNotifier(), m_SetupCommands, app.m_fDpiScale > 0 ? app.m_fDpiScale : 1.0f};
    context.liveView = m_pSetupLiveView.get();
    context.resetAlarmState = [] { return g_FrameHeaderParser.ResetAlarmState(); };
    SetBackupHooks(context.backup);
    const std::string_view title = LoadText(kTextSetupSheetTitle);
    m_pSystemDialog = std::make_unique<MySystemDialog>(
        ToQString(title), this, 0, context, m_lSystemDialogOpen);
    m_pSystemDialog->TakeLocalSettings();
    m_pSystemDialog->SetDevicesModifiedHandler(
        [this](bool peripheralChanged, bool deviceListChanged) { OnDevicesModified(peripheralChanged, deviceListChanged); });
    m_pSystemDialog->CreateModeless(this);
    m_lSystemDialogOpen.exchange(1);
}

void CVexloDlg::OnDevicesModified(bool peripheralChanged, bool deviceListChanged)
{
    AppState &app = *g_lpApp;
    CAttachedDeviceList &devices = app.C_ControlD;
    if (peripheralChanged) {
        std::array<uint8_t, kSysCfgPERIBytes> peri{};
        {
            std::lock_guard lock(app.m_csSysCfg);
            peri = app.m_SysCfgPERI;
        }
        RefreshDevicesFromPeri(devices, peri, ChannelBar().CurrentChannel());
        ChangeItemPositionForDeviceModified();
    }
    if (deviceListChanged) {
        std::array<uint8_t, kSysCfgRS485Bytes> rs485{};
        {
            std::lock_guard lock(app.m_csSysCfg);
            rs485 = app.m_SysCfgRS485;
        }
        if (RefreshDevicesFromRs485(devices, rs485, app.m_bMultiChannel.load() != 0)) {
            if (CVtxButton *ptz = FindControl(kControlPtz)) {
                ptz->SetState(0);
                std::string on, off;
                LoadSplitString(kControlPtz, on, off);
                ptz->setToolTip(ToQString(on));
            }
        }
        ChangeItemPositionForDeviceModified();
    }
}

void CVexloDlg::SetBackupHooks(BackupHooks &hooks)
{
    hooks.endpoint = [] {
        BackupEndpoint e;
        if (AppState *app = g_lpApp) {
            std::lock_guard lock(DeviceAddressMutex());
            e.deviceAddress = app->m_Setting.m_strDeviceAddress;
            e.webPort = app->m_Setting.m_wWebPort;
        }
        e.localAddress = g_strLocalAddress.Get();
        return e;
    };
    if (!m_pPlayerLink)
        m_pPlayerLink = std::make_unique<CPlayerLink>(ProgramFolder() + "VideoPlayer");
    hooks.playerLink = m_pPlayerLink.get();
    hooks.lowerMainWindow = [this] { lower(); };
    hooks.playFile = [](const std::string &file) {
        // The kernel-message thread starts the player (with "CONVERT=0").
        AppState *app = g_lpApp;
        if (!app || !app->m_pKernelMailbox)
            return;
        if (app->m_pKernelMailbox->Post(Execute_Player_Message, file, {}, Ms(Timing::PlayerHelloWait)) !=
            PostResult::Posted)
            DebugTraceLine("PLAY: the kernel-message thread did not take the player's start");
    };
}

int CVexloDlg::DestroyWindow()
{
    m_SetupRead.Stop(); // it reads into the state that the release frees
    // Without the application object (a window run by itself) there are no
    // session resources and no settings to keep.
    CVexloApp *theApp = GetVexloApp();
    if (theApp && g_lpApp) {
        // Every recording file is completed before the threads that feed it go.
        if (theApp->Parts().stopRecordingsForClose)
            theApp->Parts().stopRecordingsForClose();
        if (!theApp->ExitLoginResource())
            return 0;
        if (!theApp->ExitProcessResource())
            return 0;
        AppState &app = *g_lpApp;
        app.m_Setting.Save(app.m_byTurboStep);
        if (app.h_EndofShowImageEvent)
            app.h_EndofShowImageEvent->Set();
        SleepFor(Ms(Timing::CloseShowStopPause));
    }
    // Ends the modal run; the application object's shut-down follows it.
    done(QDialog::Rejected);
    return 1;
}

void CVexloDlg::closeEvent(QCloseEvent *event)
{
    // The close command and the window system's close take the same road.
    if (!DestroyWindow()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace vexlo
