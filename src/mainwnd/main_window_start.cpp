/*
 * Brings up the main window in two phases. StartQuery asks the device for its info and
 * configuration sections and stores them in the shared application state. BuildUi then creates the
 * channel strip and function panel, hooks the cross-thread callbacks and starts the session. Run
 * performs both in that order and stops after the first if it fails; Detach removes the hooks and
 * runs from the destructor. The free functions at the top are pure per-product and per-family
 * decisions. The state's section copies are read and written under m_csSysCfg, and the login
 * strings under DeviceAddressMutex.
 */
#include "mainwnd/main_window_start.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "core/notifier.h"
#include "core/trace_log.h"
#include "liveview/image_threads.h"
#include "liveview/receive_thread.h"
#include "liveview/video_size_mode.h"
#include "mainwnd/app_access.h"
#include "mainwnd/channel_bar.h"
#include "mainwnd/core/device_type_table.h"
#include "mainwnd/main_messages.h"
#include "mainwnd/panel_commands.h"
#include "mainwnd/remote_keys.h"
#include "mainwnd/slave_list.h"
#include "net/cgi_channel.h"
#include "net/device_config.h"
#include "net/sys_cfg.h"
#include "net/sys_cfg_sections.h"
#include "platform/timings.h"
#include "ui/qt_text.h"
#include "ui/queued_call.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <mutex>
#include <new>

namespace vexlo {
namespace {

constexpr uint8_t kAlarmFixValue = 12; // ALARM's source bits: 0 is rewritten as 12

constexpr int kControlSlowForward = 8231;

bool IsOneOf(std::string_view product, std::initializer_list<std::string_view> products)
{
    return std::find(products.begin(), products.end(), product) != products.end();
}

// Reads `section` into `copy` (a member of the state object's section copies)
// through a buffer of its own: the copy changes only when the read succeeded.
template <size_t N>
bool ReadSection(uint8_t section, std::array<uint8_t, N> &copy, std::stop_token stop)
{
    // A fresh buffer is used for each call, so a failed or stopped read leaves `copy` as it was.
    // The lock is held only for the assignment, not during the device exchange.
    std::array<uint8_t, N> buffer{};
    if (!GetSysCfg(section, buffer, stop))
        return false;
    std::lock_guard lock(App().m_csSysCfg);
    copy = buffer;
    return true;
}

} // namespace

// ---- Decisions ----

uint8_t StartSelectedChannel(std::string_view product, uint8_t channel)
{
    // These four products always start on channel 2. All other products keep their saved channel
    // as ClampSelectedChannel returns it.
    if (IsOneOf(product, {"K7Z3", "K7Z5", "K7Z7", "K5L1"}))
        return 2;
    return ClampSelectedChannel(product, channel);
}

StartDevices StartAttachedDevices(const DeviceInfoValues &values, std::string_view product, bool retrApplies,
                                  bool multiChannel)
{
    StartDevices out;
    // A reported link device becomes the only channel entry, with 0 and 0 first. Otherwise each
    // master becomes one channel entry, with 2400 first.
    if (values.linkDevice) {
        out.entries.push_back({0, 0, *values.linkDevice, ADF_CHANNEL_DEVICE});
    } else {
        for (const AttachedMaster &master : values.masters)
            out.entries.push_back({2400, master.address, master.type, ADF_CHANNEL_DEVICE});
    }
    // When R.E.T.R. applies and the device reported it, the list built above is dropped. K9P2,
    // K9P4 and K9P6 each get one entry, of type 19, 22 or 23. Any other product starts from an
    // empty list.
    if (retrApplies && values.retr) {
        out.entries.clear();
        if (product == "K9P2")
            out.entries.push_back({0, 0, 19, ADF_CHANNEL_DEVICE});
        else if (product == "K9P4")
            out.entries.push_back({0, 0, 22, ADF_CHANNEL_DEVICE});
        else if (product == "K9P6")
            out.entries.push_back({0, 0, 23, ADF_CHANNEL_DEVICE});
        out.retr = static_cast<uint8_t>(*values.retr);
    }
    // Slaves are appended in every case: as channel devices on a multi-channel device, and as
    // RS-485 devices otherwise.
    for (const AttachedSlave &slave : values.slaves)
        out.entries.push_back({2400, slave.address, slave.type, multiChannel ? ADF_CHANNEL_DEVICE : ADF_RS485_DEVICE});
    // Entries beyond kAttachedDeviceMax are dropped from the end, so slaves are the first to be
    // cut.
    if (out.entries.size() > kAttachedDeviceMax)
        out.entries.resize(kAttachedDeviceMax);
    return out;
}

std::optional<uint8_t> StartCurrentEntry(ModelFamily family, bool multiChannel, uint8_t selectedChannel)
{
    // For example, family B with channel 1 selected gives entry 0, and any other channel gives
    // entry 1. Family C gives entry 0 only for channel 2 and otherwise no entry, so MakeCurrent is
    // not called.
    switch (family) {
    case ModelFamily::A:
        return multiChannel ? selectedChannel : uint8_t{0};
    case ModelFamily::D:
        return uint8_t{0};
    case ModelFamily::C:
        return selectedChannel == 2 ? std::optional<uint8_t>(0) : std::nullopt;
    case ModelFamily::B:
        return selectedChannel == 1 ? uint8_t{0} : uint8_t{1};
    default:
        return std::nullopt;
    }
}

uint8_t UserClassOfLevel(uint16_t level)
{
    // Levels 30, 20 and 0 give classes 0, 1 and 2. Every other level gives class 3.
    switch (level) {
    case 30:
        return 0;
    case 20:
        return 1;
    case 0:
        return 2;
    default:
        return 3;
    }
}

std::string SystemDeviceName(std::span<const uint8_t, kSysCfgSYSTEMBytes> system)
{
    return SysCfgSYSTEM::Unpack(system).title;
}

bool FixLmt816Model(std::array<uint8_t, kSysCfgINFBytes> &inf)
{
    static constexpr std::string_view kModel = "LMT-816";
    SysCfgINF model = SysCfgINF::Unpack(inf);
    // When the model text does not start with LMT-816, this returns false and leaves `inf`
    // untouched. Otherwise it trims the text to those seven characters, so LMT-816X becomes
    // LMT-816.
    if (!model.modelText.starts_with(kModel))
        return false;
    // Sent back even when it held just these characters.
    model.modelText = kModel;
    inf = model.Pack();
    return true;
}

bool SecureUserStartsRecording(std::span<const uint8_t, kSysCfgSECUREBytes> secure, std::string_view user)
{
    const SysCfgSECURE model = SysCfgSECURE::Unpack(secure);
    // Only the first maxAccounts names are searched, and never more than the list holds.
    const size_t count = std::min<size_t>(model.maxAccounts, model.listedNames.size());
    for (size_t i = 0; i < count; ++i) {
        // The first matching name decides. Only the first eight accounts have a record bit, which
        // is bit i of loginRecordFlags.
        if (model.listedNames[i] == user)
            return i < 8 && (model.loginRecordFlags >> i & 1) != 0;
    }
    return false;
}

// ---- The start ----

CMainWindowStart::CMainWindowStart(MainWindowStartLinks links) : m_links(std::move(links)) {}

CMainWindowStart::~CMainWindowStart()
{
    Detach();
}

void CMainWindowStart::Detach()
{
    // Each hook is cleared so that no callback reaches a window that is going away. App() is
    // touched only while g_lpApp is set.
    ChannelBar().Detach();
    FunctionPanel().Detach();
    if (g_lpApp)
        App().C_ControlD.SetRetrButtonHook({});
    g_VideoSizeMode.SetLayoutTarget(nullptr);
}

int CMainWindowStart::StartQuery(std::stop_token stop)
{
    AppState &app = App();
    CSettingINI &settings = app.m_Setting;
    const std::string product = CurrentProductId();
    const std::string firmware = CurrentFirmware();
    const ModelFamily family = CurrentModelFamily();

    // The channel is stored back before the request is built, and the request then sends it.
    settings.m_bySelectedChannel = StartSelectedChannel(product, settings.m_bySelectedChannel);

    // The feature bits of a newer family-A recorder.
    if (ReadsFeatureMask(family, firmware))
        ReadSysCfgFeatureMask(stop);

    DeviceInfoRequestArgs args;
    args.sessionId = g_szSessionID.Get();
    args.resolution = settings.m_iImageResolution;
    args.quality = settings.m_iAlarmTriggerQuality;
    args.channel = settings.m_bySelectedChannel;
    args.newHeader = UsesNewHeader(family, firmware);
    // The frame parser is told the header form here, before any stream is parsed.
    g_FrameHeaderParser.m_bNewHeader = args.newHeader ? 1 : 0;
    const DeviceInfoResult info = SendDeviceInfoRequest(BuildDeviceInfoRequest(args), Ms(Timing::CommandTimeout), stop);
    // With no exchange or no body, nothing is stored, and returning 0 makes Run skip BuildUi.
    if (!info.exchanged || info.body.empty()) {
        DebugTraceLine("CVexloDlg::OnInitDialog: no device info; the window stays without controls");
        return 0;
    }

    const DeviceInfoValues values = ParseDeviceInfo(info.body);
    StoreDeviceInfo(app, values, DeviceInfoUse::Worker);
    if (values.multiChannel)
        app.m_bMultiChannel = static_cast<uint8_t>(*values.multiChannel);
    const bool multi = IsMultiChannelDevice() != 0;
    const bool retrApplies = RetrApplies(family, firmware, values.retr.has_value(), HasDeviceFeature(1) != 0);
    const StartDevices devices = StartAttachedDevices(values, product, retrApplies, multi);
    // The attached-device list is rebuilt before the family check, so a device of unknown family
    // still leaves the list set.
    app.C_ControlD.RebuildFrom(devices.entries);
    m_byRetr = devices.retr;

    // A device with no known family stops here and returns 0.
    if (family == ModelFamily::None)
        return 0;

    // The recorder's display to its full multi-view.
    if (product == "K9P2")
        SendDeviceKey(0, kKeySixteenCut);
    else if (product == "K9P4")
        SendDeviceKey(0, kKeyNineCut);
    else if (product == "K9P6")
        SendDeviceKey(0, kKeyFourCut);

    RefreshSlaveList(stop);
    ChannelBar().SelectChannel(0, stop); // the strip is not built yet: nothing is sent

    if (family == ModelFamily::A || family == ModelFamily::B) {
        // Only families A and B read SYSTEM. The device name is then taken from the stored copy
        // under the same lock.
        if (ReadSection(kSysCfgSYSTEM, app.m_SysCfgSYSTEM, stop)) {
            std::lock_guard lock(app.m_csSysCfg);
            app.m_strDeviceName = SystemDeviceName(app.m_SysCfgSYSTEM);
        }
    }
    // Family B reads ALARM unless CompareVersion("1010", firmware) returns 2.
    if (family == ModelFamily::B && CompareVersion("1010", firmware) != 2 &&
        ReadSection(kSysCfgALARM, app.m_SysCfgALARM, stop)) {
        std::array<uint8_t, kSysCfgALARMBytes> alarm;
        {
            std::lock_guard lock(app.m_csSysCfg);
            // The work is done on a local copy, so the lock is not held while unpacking or
            // sending.
            alarm = app.m_SysCfgALARM;
        }
        SysCfgALARM model = SysCfgALARM::Unpack(alarm);
        if (model.sourceBits == 0) {
            // The client rewrites the device's alarm section here, as it always has.
            model.sourceBits = kAlarmFixValue;
            alarm = model.Pack();
            {
                std::lock_guard lock(app.m_csSysCfg);
                app.m_SysCfgALARM = alarm;
            }
            DebugTraceLine("CVexloDlg::OnInitDialog: ALARM byte 9 was 0; written back as 12");
            // The section is sent after the stored copy is updated, with the lock released.
            SendSysCfgSection(kSysCfgALARM, alarm, false, stop);
        }
    }

    // When there is no entry (family C off channel 2, or another family), the current entry is
    // left unchanged.
    if (const auto entry = StartCurrentEntry(family, multi, settings.m_bySelectedChannel))
        app.C_ControlD.MakeCurrent(ADF_CHANNEL_DEVICE, *entry);

    // When CompareVersion returns 2, playback search is cleared from the descriptors of types 14
    // and 19 to 23.
    if (family == ModelFamily::A && CompareVersion("1078", firmware) == 2) {
        for (const uint8_t type : {14, 19, 20, 21, 22, 23})
            ClearDescriptorFlags(type, kKeyPlaybackSearch);
    }
    // On a multi-channel family-A device, PTZ control is cleared from these four types.
    if (family == ModelFamily::A && multi) {
        for (const uint8_t type : {kTypePtzSlave, uint8_t{17}, kTypePtzPelco, kTypePtzPelcoD})
            ClearDescriptorFlags(type, kKeyPtzControl);
    }

    // The class is set for every level. Only level 30 also reads INF and may rewrite its model
    // text.
    app.m_byUserClass = UserClassOfLevel(app.w_UserLevel);
    if (app.w_UserLevel == 30 && ReadSection(kSysCfgINF, app.m_SysCfgINF, stop)) {
        std::array<uint8_t, kSysCfgINFBytes> inf;
        {
            std::lock_guard lock(app.m_csSysCfg);
            inf = app.m_SysCfgINF;
        }
        if (FixLmt816Model(inf)) {
            {
                std::lock_guard lock(app.m_csSysCfg);
                app.m_SysCfgINF = inf;
            }
            DebugTraceLine("CVexloDlg::OnInitDialog: INF model text LMT-816 written back");
            SendSysCfgSection(kSysCfgINF, inf, false, stop);
        }
    }

    // The live video mode is copied to the standard before the layout mode is initialised from it.
    app.m_byVideoStandard = app.m_byVideoMode.load();
    g_VideoSizeMode.InitLayoutMode();
    return 1;
}

int CMainWindowStart::BuildUi(CVexloDlg &window)
{
    AppState &app = App();
    const ModelFamily family = CurrentModelFamily();
    const uint8_t type = app.C_ControlD.GetCurrentType();

    // Placement, skins, title, panel, power and fold buttons, user rights.
    window.OnInitDialog();
    std::string address;
    {
        // The address is copied under its lock and used outside it.
        std::lock_guard lock(DeviceAddressMutex());
        address = app.m_Setting.m_strDeviceAddress;
    }
    window.setWindowTitle(ToQString(kWindowTitlePrefix + address));
    window.setToolTip(ToQString(kWindowTitlePrefix + app.m_strAppVersion));

    // Every callback below captures this QPointer and checks it, so a call that comes after the
    // window is destroyed does nothing.
    QPointer<CVexloDlg> self(&window);
    m_pStripView = std::make_unique<CChannelStripButtons>(
        &window, window.ChannelButtons(), [self](int id) { if (self) self->OnCommand(id); },
        [self] {
            if (self)
                self->ChangeItemPositionForDeviceModified();
        });
    ChannelBar().Build(m_pStripView.get());
    RefreshSlaveList();
    // The strip now exists, so unlike the call in StartQuery this selection has a strip to act on.
    ChannelBar().SelectChannel(0);

    m_pPanelView = std::make_unique<CFunctionPanelButtons>(&window, window.FunctionButtons(),
                                                           [self](int id) { if (self) self->OnCommand(id); });
    const std::string product = CurrentProductId();
    FunctionPanel().Build(product, m_pPanelView.get());
    FunctionPanel().LoadBitmaps();
    g_FramePacer.Start(product);

    // The R.E.T.R. button follows the state the stream reports, from the receive thread.
    app.C_ControlD.SetRetrButtonHook([self](int state, const std::string &toolTip) {
        // This hook runs on the receive thread. It only reads the pointer and posts the work. The
        // posted call checks self again on the window thread, because the window may close in
        // between.
        CVexloDlg *target = self.data();
        if (!target)
            return; // the window has gone
        PostQueued(target, [self, state, toolTip] {
            if (!self)
                return;
            if (CVtxButton *retr = self->FindControl(kControlRetr)) {
                retr->SetState(state);
                retr->setToolTip(ToQString(toolTip));
            }
        });
    });
    // The stored R.E.T.R. value is applied only when a peripheral DVR is attached, and only after
    // the hook is in place.
    if (app.C_ControlD.HasPeripheralDvr())
        app.C_ControlD.SetRetrState(m_byRetr);

    const DeviceTypeInfo *info = DeviceTypeInfoOf(type);
    // A type with no table entry counts as having no camera tools: the fold button is hidden and
    // the unfold button shown.
    const bool cameraTools = info && (info->flags & DTF_CAMERA_TOOLS);
    window.FoldButton().setVisible(cameraTools);
    window.UnfoldButton().setVisible(!cameraTools);

    window.SetFullScreen(false);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        // Allocates three bytes per pixel of the primary screen's available area, zero-filled.
        // With nothrow, a failed allocation leaves the buffer null. With no primary screen, the
        // buffer keeps whatever it held.
        app.m_pFullScreenBuffer.reset(new (std::nothrow) uint8_t[size_t(work.width()) * work.height() * 3]());
    }
    window.ApplyUserClassRights();
    window.ChangeItemPositionForDeviceModified();
    window.SetupLayout();

    // The two buttons take their faces from the saved resolution and quality, the same values the
    // device-info request sent.
    if (CVtxButton *resolution = window.FindControl(kControlResolution))
        resolution->SetState(app.m_Setting.m_iImageResolution);
    if (CVtxButton *quality = window.FindControl(kControlQuality))
        quality->SetState(app.m_Setting.m_iAlarmTriggerQuality);
    window.SetStatusText(kStartStatusText);
    if (family == ModelFamily::D) {
        if (CVtxButton *slow = window.FindControl(kControlSlowForward))
            slow->setToolTip(QStringLiteral("slow play"));
    }
    if (family == ModelFamily::C) {
        // Family C gets a camera control bar only when the links supply a creator. Otherwise only
        // a trace line is written.
        if (m_links.createCameraBar)
            m_links.createCameraBar(window);
        else
            DebugTraceLine("CVexloDlg::OnInitDialog: no camera control bar in this build");
    }

    // The compose thread's layout changes reach the window from now on; then
    // the session runs.
    g_VideoSizeMode.SetLayoutTarget(&window.LayoutTarget());
    // Each event is set only if it exists. Both are set after the layout target is in place.
    if (app.h_StartToGetJpegImageEvent)
        app.h_StartToGetJpegImageEvent->Set();
    if (app.h_StartLifeTimeEvent)
        app.h_StartLifeTimeEvent->Set();

    // A supplied loadDeviceConfig replaces the default loader.
    const int loaded = m_links.loadDeviceConfig ? m_links.loadDeviceConfig() : LoadDeviceConfig();
    // A failed load shows a message but still returns 1. The window stays up, and the recording
    // check at login is skipped.
    if (!loaded) {
        ShowTextId(kStartMsgConfigFailed);
        return 1;
    }
    bool record = false;
    std::string user;
    {
        std::lock_guard lock(DeviceAddressMutex());
        // The user name is copied under DeviceAddressMutex and then checked under m_csSysCfg, so
        // the two locks are never held together.
        user = app.m_Setting.m_strLoginUser;
    }
    {
        std::lock_guard lock(app.m_csSysCfg);
        record = SecureUserStartsRecording(app.m_SysCfgSECURE, user);
    }
    // Recording starts through the ordinary record command, just as a click on the button would.
    if (record)
        window.OnCommand(kControlRecord);
    return 1;
}

int CMainWindowStart::Run(CVexloDlg &window)
{
    // The dialog pointer is published before the query, so it stays set even when Run returns 0.
    App().m_pMainDialog = &window;
    if (!StartQuery())
        return 0;
    return BuildUi(window);
}

MainWindowLinks StartWindowLinks()
{
    // Each link forwards to the channel bar or function panel singleton. channelCommand also
    // passes a callback that runs RefreshSlaveList.
    MainWindowLinks links;
    links.typeButtons = DeviceTypeButtonsOf;
    links.moveFunctionPanel = [] { FunctionPanel().Move(); };
    links.loadFunctionPanelBitmaps = [] { FunctionPanel().LoadBitmaps(); };
    links.showFunctionPanel = [](int show) { FunctionPanel().Show(show); };
    links.setFunctionPanelButtonStateByMask = [](uint32_t mask, int state) {
        FunctionPanel().SetButtonStateByMask(mask, static_cast<uint8_t>(state));
    };
    links.relayoutChannelBar = [] { ChannelBar().Relayout(); };
    links.channelCommand = [](int id) { ChannelBar().OnChannelCommand(id, [] { return RefreshSlaveList(); }); };
    return links;
}

} // namespace vexlo
