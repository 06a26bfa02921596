// CVexloDlg: full screen and back, the keyboard and mouse filter, dragging,
// the pointer positions, the camera bar docked at the window, and the
// control panel for the current attached device.
#include "mainwnd/vexlo_dlg.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "mainwnd/camera_control_bar.h"
#include "mainwnd/channel_bar.h"
#include "mainwnd/core/camera_bar_dock.h"
#include "mainwnd/core/device_type_table.h"
#include "mainwnd/main_messages.h"
#include "mainwnd/panel_commands.h"
#include "mainwnd/panel_plan.h"
#include "mainwnd/video_surface.h"
#include "ui/qt_text.h"
#include "ui/queued_call.h"
#include "ui/shape.h"
#include "ui/window_owner.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace vexlo {
namespace {

constexpr int kWindowCornerEllipse = 15;

bool HasCameraTools(uint8_t deviceType)
{
    const DeviceTypeInfo *info = DeviceTypeInfoOf(deviceType);
    return info && (info->flags & DTF_CAMERA_TOOLS);
}

// The pointer's last position in client coordinates (the info area's test).
QPoint StorePointer(AppState &app, const QMouseEvent &event)
{
    const QPoint p = event.position().toPoint();
    app.m_iMouseX = p.x();
    app.m_iMouseY = p.y();
    return p;
}

void ApplyStep(CVtxButton &button, const PanelButtonStep &step)
{
    switch (step.kind) {
    case PanelButtonStep::Kind::Keep:
        break;
    case PanelButtonStep::Kind::Hide:
        button.hide();
        break;
    case PanelButtonStep::Kind::Move:
        button.setGeometry(step.rect);
        break;
    case PanelButtonStep::Kind::Place:
        button.setGeometry(step.rect);
        button.setVisible(step.visible);
        button.setEnabled(step.enabled);
        break;
    }
}

} // namespace

// ---- Full screen ----

void CVexloDlg::OnFitScreen()
{
    if (m_bFullScreen) {
        LeaveFullScreen();
        return;
    }
    // The frame drawer makes the switch on its next frame.
    m_bFullScreen = true;
    m_bFullScreenPending = true;
}

void CVexloDlg::EnterFullScreen()
{
    // Kernel-message thread: the drawer's first full-screen frame.
    m_bFullScreenPending = false;
    PostQueued(this, [this] { ShowFullScreenWindow(); });
}

void CVexloDlg::ShowFullScreenWindow()
{
    if (!m_bFullScreen)
        return; // left again before the switch arrived
    // A tip shown over the window (that of the key just pressed, say) would
    // stand over the picture.
    QToolTip::hideText();
    clearMask();
    setGeometry(WorkArea());
    raise();
    DockCameraBar(); // above the picture, on the screen
    for (int k = 0; k < 3; ++k)
        m_TitleButtons[k].hide();
    ChannelBar().Show(1);
    ShowFunctionPanel(0);
    m_PowerButton.hide();
    m_UnfoldButton.hide();
    m_FoldButton.hide();
    if (!m_bPtzShownBeforeFullScreen)
        m_bPtzShownBeforeFullScreen = !m_PanelButtons[kKeyPtzControl].isHidden();
    for (CVtxButton &button : m_PanelButtons)
        button.hide();
}

void CVexloDlg::PlaceWindowOn(const QRect &r)
{
    setGeometry(r);
    setMask(RoundRectRegion(QRect(QPoint(0, 0), r.size()), kWindowCornerEllipse, kWindowCornerEllipse));
    move(CentredOnWorkArea(r, WorkArea()).topLeft());
    raise();
    DockCameraBar(); // back above the window
}

void CVexloDlg::LeaveFullScreen()
{
    AppState &app = *g_lpApp;
    m_bFullScreen = false;
    // Left before the drawer's first full-screen frame: no switch comes later.
    m_bFullScreenPending = false;
    // A layout asked for meanwhile is laid out first; the steps below then
    // place the window and the panel as they do after any full screen.
    if (std::exchange(m_bLayoutAfterFullScreen, false))
        SetupLayout();
    // A tip shown over the full-screen picture would outlive it where the
    // window no longer is.
    QToolTip::hideText();
    for (int k = 0; k < 3; ++k)
        m_TitleButtons[k].show();
    ChannelBar().Show(0);
    ShowFunctionPanel(1);

    const LayoutRow &row = LayoutRowOf(app.m_wLayoutMode);
    if (m_bPanelUnfolded) {
        const UserClassRow &rights = UserClassRowOf(app.m_byUserClass);
        for (uint32_t k = 0; k < rights.dwCount && k < kUserClassControls; ++k) {
            if (CVtxButton *button = FindControl(static_cast<int>(rights.dwControlId[k])))
                button->setEnabled(rights.dwEnable[k] == 1);
        }
    }
    // The panel comes back as the device-change road leaves it, from the same
    // plan: a camera-tool panel folds, every other keeps its fold state; the
    // skins, the tool tips, the keys, their places and the fold buttons are the
    // plan's. The PTZ key, which the plan only moves, first gets back the
    // visibility it had.
    if (m_bPtzShownBeforeFullScreen) {
        m_PanelButtons[kKeyPtzControl].setVisible(*m_bPtzShownBeforeFullScreen);
        m_bPtzShownBeforeFullScreen.reset();
    }
    // This plan is numbered after every plan a worker has queued so far, which
    // are dropped when they arrive: it carries all that they would have done
    // for the device that is current now.
    uint64_t sequence = 0;
    const PanelPlan plan = PlanForCurrentDevice(sequence, HotPointWrite::Leave);
    m_dwPanelPlanApplied = std::max(m_dwPanelPlanApplied, sequence);
    ApplyPanelFaces(plan);
    if (plan.fold)
        m_bPanelUnfolded = false;
    PlaceWindowOn(ToQRect(m_bPanelUnfolded ? row.rcWindowUnfolded : row.rcWindow));
    ApplyPanelKeys(plan);
    // The picture goes back to the layout's video area with the next frame;
    // until then the area stands where the layout has it.
    if (m_pVideoArea)
        m_pVideoArea->setGeometry(ToQRect(row.rcVideo));
    update();
}

// ---- Keyboard and mouse ----

bool CVexloDlg::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress)
        return QDialog::eventFilter(watched, event);
    // This window and its children only (not the setup sheet or other windows).
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return QDialog::eventFilter(watched, event);

    if (type == QEvent::MouseButtonPress) {
        // A click anywhere silences the alarm sound and still does its work.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && m_AlarmAudio.Playing())
            m_AlarmAudio.Silence();
        return false;
    }
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return true; // never a default button
    if (key == Qt::Key_Escape && m_bFullScreen)
        LeaveFullScreen(); // then on to reject(), which does nothing
    return false;
}

void CVexloDlg::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        AppState &app = *g_lpApp;
        StorePointer(app, *event);
        if (!IsFullScreenShown())
            m_drag.Press(*this, *event);
        if (app.m_byHotPointMode.load() == 2 && app.m_bStreamRunning.load())
            PostPrivateMessage(this, WM_HOTPOINTCLICK);
    }
    QDialog::mousePressEvent(event);
}

void CVexloDlg::mouseMoveEvent(QMouseEvent *event)
{
    AppState &app = *g_lpApp;
    const QPoint p = StorePointer(app, *event);
    if (app.m_byHotPointMode.load() != 1) {
        app.m_wHotPointX = static_cast<uint16_t>(p.x());
        app.m_wHotPointY = static_cast<uint16_t>(p.y());
    }
    if (!IsFullScreenShown())
        m_drag.Move(*this, *event);
    QDialog::mouseMoveEvent(event);
}

void CVexloDlg::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        StorePointer(*g_lpApp, *event);
        m_drag.Release(*event);
    }
    QDialog::mouseReleaseEvent(event);
}

CCameraControlBar *CVexloDlg::CameraBar() const
{
    return findChild<CCameraControlBar *>(QString(), Qt::FindDirectChildrenOnly);
}

void CVexloDlg::DockCameraBar()
{
    if (!IsModelFamilyC())
        return;
    if (CCameraControlBar *bar = CameraBar()) {
        bar->move(CameraBarTopLeft(frameGeometry(), bar->frameGeometry().size(), WorkArea()));
        bar->raise();
    }
}

void CVexloDlg::moveEvent(QMoveEvent *event)
{
    DockCameraBar();
    QDialog::moveEvent(event);
}

void CVexloDlg::resizeEvent(QResizeEvent *event)
{
    // Folding, unfolding and a new layout change the size in place: a bar on
    // the right goes with the right edge.
    DockCameraBar();
    QDialog::resizeEvent(event);
}

void CVexloDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The bar was shown before this window: once the window is up, the bar
    // names it again as its owner (so that a window manager keeps the bar
    // above this window, in full screen too) and goes back above it.
    QTimer::singleShot(0, this, [this] {
        if (CCameraControlBar *bar = CameraBar())
            RestateWindowOwner(*bar);
        DockCameraBar();
    });
}

// ---- Control panel of the current device ----

int CVexloDlg::ChangeItemPositionForDeviceModified(PanelRoad road)
{
    uint64_t sequence = 0;
    PanelPlan plan = PlanForCurrentDevice(sequence, HotPointWrite::Publish, road);
    CallOnThreadOf(this, [this, plan = std::move(plan), sequence] { ApplyPanelPlan(plan, sequence); });
    return 1;
}

PanelPlan CVexloDlg::PlanForCurrentDevice(uint64_t &sequence, HotPointWrite hotPoint, PanelRoad road)
{
    AppState &app = *g_lpApp;
    // The state read, the plan, its number and the hot-point mode in one step,
    // so that the last call made is the one that stands.
    std::lock_guard lock(m_csPanelPlan);
    const AttachedDeviceSnapshot devices = app.C_ControlD.Snapshot();
    PanelPlanInputs in;
    in.videoMode = app.m_byVideoMode;
    in.imageResolution = app.m_Setting.m_iImageResolution;
    in.layoutMode = app.m_wLayoutMode;
    in.deviceType = devices.CurrentType();
    in.descriptors = m_Links.typeButtons ? m_Links.typeButtons(in.deviceType) : nullptr;
    in.cameraTools = HasCameraTools(in.deviceType);
    in.unfolded = m_bPanelUnfolded;
    in.road = road;
    in.userLevel = app.w_UserLevel;
    in.userClass = app.m_byUserClass;
    in.toolTips = app.m_pMainDialog.load() != nullptr;
    in.channelDevice = devices.CurrentIsChannelDevice();
    in.turbo = app.m_bTurbo.load() != 0;
    in.retr = devices.retr != 0;
    in.presetMode = app.m_bPresetMode.load() != 0;
    in.multiChannel = IsMultiChannelDevice() != 0;
    in.family = CurrentModelFamily();
    in.firmware = CurrentFirmware();
    in.featureBit2 = HasDeviceFeature(2) != 0;
    PanelPlan plan = ComputePanelPlan(in);
    sequence = ++m_dwPanelPlanSequence;
    // Callers of the device-change road read the hot-point mode right after it.
    if (hotPoint == HotPointWrite::Publish)
        app.m_byHotPointMode = plan.hotPointMode;
    return plan;
}

void CVexloDlg::ApplyPanelPlan(const PanelPlan &plan, uint64_t sequence)
{
    if (sequence < m_dwPanelPlanApplied)
        return; // a later call has been applied
    // The full-screen window keeps the screen for the picture: the way back
    // applies a plan of its own for the device that is current by then, which
    // carries all that this one would do. While the switch waits, the window
    // is the windowed one and takes the plan.
    if (IsFullScreenShown())
        return;
    m_dwPanelPlanApplied = sequence;
    ApplyPanelFaces(plan);
    if (plan.fold)
        m_bPanelUnfolded = false;
    if (plan.window)
        PlaceWindowOn(*plan.window);
    ApplyPanelKeys(plan);
    update(plan.invalidate);
}

void CVexloDlg::ApplyPanelFaces(const PanelPlan &plan)
{
    if (plan.skinFamily)
        LoadTurboBitmaps(*plan.skinFamily);
    for (const auto &[id, text] : plan.toolTips) {
        if (CVtxButton *button = FindControl(id))
            button->setToolTip(ToQString(text));
    }
}

void CVexloDlg::ApplyPanelKeys(const PanelPlan &plan)
{
    for (int i = 0; i < kPanelButtonCount; ++i)
        ApplyStep(m_PanelButtons[i], plan.panel[i]);
    m_UnfoldButton.setVisible(plan.showUnfoldButton);
    m_FoldButton.setVisible(plan.showFoldButton);
    if (plan.hidePtzControl) {
        if (CVtxButton *ptz = FindControl(kControlPtz))
            ptz->hide();
    }
}

} // namespace vexlo
