// The main window's control-panel commands: remote keys, turbo and ACTION/PRESET
// modes, the hot-point switch, R.E.T.R., power, the PTZ switch with its
// selection pop-up, minimise, and folding and unfolding the camera-tool panel.
// UI thread; a command that talks to the device blocks the window until its
// exchange ends.
#include "mainwnd/app_access.h"
#include "mainwnd/vexlo_dlg.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "core/notifier.h"
#include "mainwnd/core/device_type_table.h"
#include "mainwnd/hot_point.h"
#include "mainwnd/panel_commands.h"
#include "mainwnd/remote_keys.h"
#include "mainwnd/select_ptz_dialog.h"
#include "mainwnd/slave_list.h"
#include "net/cgi_channel.h"
#include "net/cgi_command.h"
#include "ui/qt_text.h"
#include "ui/shape.h"

namespace vexlo {

namespace {

// The corner ellipse of the window's shape after a fold or an unfold.
constexpr int kFoldCornerEllipse = 20;

} // namespace

IModalRunner &CVexloDlg::ModalRunner() const
{
    return m_Links.modalRunner ? *m_Links.modalRunner : DefaultModalRunner();
}

void CVexloDlg::SetControlToolTip(int id, const std::string &text)
{
    if (CVtxButton *button = FindControl(id))
        button->setToolTip(ToQString(text));
}

QRect CVexloDlg::ToolPanelArea() const
{
    // From the folded window's bottom (the panel's top line) to the unfolded
    // window's bottom, across the unfolded window.
    const LayoutRow &row = LayoutRowOf(App().m_wLayoutMode);
    return RectLTRB(row.rcWindowUnfolded.left, row.rcWindow.bottom, row.rcWindowUnfolded.right,
                    row.rcWindowUnfolded.bottom);
}

void CVexloDlg::OnCameraToolButton()
{
    ToggleToolPanel();
}

void CVexloDlg::OnCameraToolButtonDown()
{
    ToggleToolPanel();
}

void CVexloDlg::ToggleToolPanel()
{
    m_bPanelUnfolded = !m_bPanelUnfolded;
    const bool unfolded = m_bPanelUnfolded;
    // The layout sizes the window from its origin and places, shows and enables
    // the panel's buttons for the current type (all hidden when folded).
    SetupLayout();
    const LayoutRow &row = LayoutRowOf(App().m_wLayoutMode);
    setMask(RoundRectRegion(ToQRect(unfolded ? row.rcWindowUnfolded : row.rcWindow), kFoldCornerEllipse,
                            kFoldCornerEllipse));
    m_FoldButton.setVisible(unfolded);
    m_UnfoldButton.setVisible(!unfolded);
    update(ToolPanelArea());
}

void CVexloDlg::OnTurbo()
{
    AppState &app = App();
    std::string on, off;
    LoadSplitString(kControlTurbo, on, off);
    const bool turbo = app.m_bTurbo.load() == 0;
    app.m_bTurbo = turbo ? 1 : 0;
    if (CVtxButton *button = FindControl(kControlTurbo)) {
        button->SetState(turbo ? 1 : 0);
        button->setToolTip(ToQString(turbo ? on : off));
    }
    const uint8_t family = LayoutFamilyOfMode(app.m_wLayoutMode);
    for (int key : kTurboCommandKeys)
        ApplyFaces(m_PanelButtons[key], TurboCommandFaces(key, family, turbo));
    update(ToolPanelArea());
}

void CVexloDlg::OnPresetMode()
{
    AppState &app = App();
    std::string action, preset;
    LoadSplitString(kControlActionPreset, action, preset);
    CVtxButton *button = FindControl(kControlActionPreset);
    if (app.m_bPresetMode.load()) {
        if (button)
            button->SetState(0);
        app.m_bPresetMode = 0;
        SetControlToolTip(kControlActionPreset, action);
    } else {
        if (button)
            button->SetState(1);
        app.m_bPresetMode = 1;
        SetControlToolTip(kControlActionPreset, preset);
    }
}

void CVexloDlg::OnHotPointButton()
{
    // 1 and 2 swap; any other mode (no hot point for the device) stays.
    std::atomic<uint8_t> &mode = App().m_byHotPointMode;
    uint8_t off = 1;
    if (!mode.compare_exchange_strong(off, 2)) {
        uint8_t on = 2;
        mode.compare_exchange_strong(on, 1);
    }
}

void CVexloDlg::OnRetr()
{
    // The button and the flag follow when the frame headers report the
    // device's new state.
    const CgiRequest request = SetRetrRequest(g_szSessionID.Get(), App().C_ControlD.GetRetrState() != 0);
    if (!SendSessionCommand(request))
        ShowTextId(kPanelMsgSendFailed);
}

void CVexloDlg::OnPower()
{
    AppState &app = App();
    if (!app.m_bStreamSession.load()) {
        ShowTextId(kPanelMsgNotConnected);
        return;
    }
    const DeviceTypeInfo *info = DeviceTypeInfoOf(app.C_ControlD.GetCurrentType());
    const CtrlFileDeviceRecord *record = info ? info->pBoundRecord : nullptr;
    if (!record) {
        ShowTextId(kPanelMsgNoProtocol);
        return;
    }
    BuildRs485Command(record->PowerTemplate, 1, 0);
}

void CVexloDlg::OnPanelKey(int id)
{
    const std::optional<PanelKey> key = PanelKeyOfCommand(id);
    if (!key)
        return;
    AppState &app = App();
    if (id == kControlMenu && MenuKeyWithheld(app.m_byUserClass, CurrentModelFamily()))
        return;
    SendDeviceKey(key->turbo ? app.m_bTurbo.load() : 0, key->key);
}

void CVexloDlg::OnPtzControl()
{
    AppState &app = App();
    const ModelFamily family = CurrentModelFamily();
    if (PtzSwitchWithheld(app.m_byUserClass, family))
        return;
    CAttachedDeviceList &devices = app.C_ControlD;

    // A recorder reports the PTZ cameras on its bus first; they become its
    // RS485 devices in the reported order.
    if (family == ModelFamily::A) {
        const std::optional<std::vector<AttachedSlave>> slaves = RequestSlaveReport();
        if (!slaves) {
            ShowTextId(kPanelMsgSendFailed);
            return;
        }
        for (size_t i = 0; i < slaves->size(); ++i)
            devices.SetPeripheralDevice(static_cast<uint8_t>(i), (*slaves)[i].type, (*slaves)[i].address);
    }

    std::string toolTipOn, toolTipOff;
    LoadSplitString(kControlPtz, toolTipOn, toolTipOff);
    CSelectPtzDialog dialog(this);
    const int result = ModalRunner().Run(dialog);
    const int s = dialog.m_iSelectNo;
    CVtxButton *ptz = FindControl(kControlPtz);
    const auto setPtzState = [ptz](int state) {
        if (ptz)
            ptz->SetState(state);
    };
    const bool onSlave = !devices.IsCurrentChannelDevice();

    if (result == CSelectPtzDialog::IDCANCEL) {
        setPtzState(onSlave ? 1 : 0);
        if (family == ModelFamily::A && !SendPtzReset())
            ShowTextId(kPanelMsgSendFailed);
        return;
    }

    PtzSwitchBody body;
    if (onSlave && result == CSelectPtzDialog::IDC_PTZ_BACK) {
        SetControlToolTip(kControlPtz, toolTipOn);
        devices.MakeCurrent(ADF_CHANNEL_DEVICE, 0);
        setPtzState(0);
        uint8_t on = 2;
        app.m_byHotPointMode.compare_exchange_strong(on, 1);
        body = PtzBackBody();
    } else if (!onSlave || result == CSelectPtzDialog::IDOK) {
        // Select PTZ s.
        const uint8_t type = s >= 1 && s <= 16 ? devices.GetPeripheralDeviceType(static_cast<uint8_t>(s - 1)) : 0;
        const std::optional<PtzSwitchBody> select = PtzSelectBody(s);
        if (!select || type == 0) {
            ShowTextId(kPanelMsgBadPtzNumber);
            return;
        }
        devices.MakeCurrent(ADF_RS485_DEVICE, static_cast<uint8_t>(s - 1));
        if (!onSlave) {
            SetControlToolTip(kControlPtz, toolTipOff);
            setPtzState(1);
        }
        body = *select;
        app.m_byHotPointMode = HotPointModeFor(type, family, CurrentFirmware(), HasDeviceFeature(2) != 0);
        if (onSlave)
            setPtzState(1);
    } else {
        // Another result while on a slave: nothing to send.
        return;
    }

    const CgiRequest request = PtzSwitchRequest(g_szSessionID.Get());
    if (!SendRs485Request(request.GetRequestBuffer(), body.bytes.data(), body.length)) {
        app.m_wHotPointMarkFrames = kHotPointMarkFramesAfterFailedSwitch;
        ShowTextId(kPanelMsgSendFailed);
        return;
    }
    ChangeItemPositionForDeviceModified();
}

} // namespace vexlo
