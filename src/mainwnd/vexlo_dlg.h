// CVexloDlg: the main window of a session. A frameless, rounded, skinned window
// with the live picture in its video area, a status bar and an info area, three
// title-bar buttons, a power button, the buttons that fold and unfold the
// control panel, and the control panel's 68 buttons, which the current attached
// device's type places, shows and skins.
//
// Threads: widgets are touched on the UI thread only. Worker threads reach the
// window through its private messages (posted events, handled in order) and
// through the few calls marked "any thread", which write under a lock and
// queue the repaint. SetupLayout and the skin passes run on the UI thread; the
// compose thread's layout changes are queued to it.
#pragma once

#include "backup/core/player_link.h"
#include "liveview/alarm_audio.h"
#include "liveview/frame_drawer.h"
#include "liveview/rtph.h"
#include "liveview/video_size_mode.h"
#include "mainwnd/core/button_descriptor.h"
#include "mainwnd/main_layout.h"
#include "mainwnd/panel_plan.h"
#include "mainwnd/setup_live_view.h"
#include "net/relogin.h"
#include "setup_core/page_context.h"
#include "ui/dialog_worker.h"
#include "ui/modal_runner.h"
#include "ui/vtx_button.h"
#include "ui/window_drag.h"

#include <QDialog>
#include <QPixmap>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexlo {

class CCameraControlBar;
class CgiRequest;
class CUserRecord;
class MainWindowLayoutTarget;
class MySystemDialog;
class VideoSurface;

// What the window reaches of parts built elsewhere; any link may be empty,
// which leaves that part out (no panel buttons without a device-type table, no
// clock without the frame headers, nothing done for the function panel).
struct MainWindowLinks {
    // The device-type table's rows.
    DeviceTypeButtons typeButtons;
    // The device's date and time from the frame headers.
    std::function<DeviceTime()> deviceTime;
    // The function panel: place it for the layout, load its skins, show or hide
    // it, set the state of the buttons of a mask.
    std::function<void()> moveFunctionPanel;
    std::function<void()> loadFunctionPanelBitmaps;
    std::function<void(int show)> showFunctionPanel;
    std::function<void(uint32_t mask, int state)> setFunctionPanelButtonStateByMask;
    // The channel strip's commands 8410-8428 (channels and scrolls).
    std::function<void(int id)> channelCommand;
    // The channel strip laid out again for a new picture size (family A).
    std::function<void()> relayoutChannelBar;
    // Kernel command 2: the frame drawer draws the current frame.
    std::function<void()> drawVideoFrame;
    // The alarm sound's output per start; the sound device when empty.
    CAlarmAudio::SinkFactory alarmSinks;
    // The window's modal pop-ups run through it; their own event loop when null.
    IModalRunner *modalRunner = nullptr;
    // The manual recorder of the record command (owned by the program).
    CUserRecord *userRecord = nullptr;
};

class CVexloDlg final : public QDialog, public IReLoginWindow, public IFrameDrawerHost {
    Q_OBJECT

public:
    explicit CVexloDlg(MainWindowLinks links = {}, QWidget *parent = nullptr);
    ~CVexloDlg() override;

    // ---- Building and layout (UI thread) ----

    // The window's start: published in the state object for the worker
    // threads, placed at the screen origin in its first layout, skinned, its
    // buttons built and laid out for the user's class. 1.
    int OnInitDialog();

    // The setup sheet: null when none; its window may have ended (flag 0).
    MySystemDialog *SystemDialog() const { return m_pSystemDialog.get(); }
    int32_t SystemDialogOpen() const { return m_lSystemDialogOpen.load(); }

    // Creates the title-bar buttons 8200-8202, the 68 control-panel buttons of
    // the current device type (hidden, at their places for the current layout
    // family), the power button 8311 and the unfold and fold buttons 8192 and
    // 8193. Every button sends its control id to OnCommand.
    void CreateButtons();
    // Sizes and shapes the window for layout row m_wLayoutMode and the fold
    // state, places the title, power and fold buttons and places, shows and
    // enables the panel buttons. Keeps the window's screen position. 1.
    int SetupLayout();
    // The function panel shown (1) or hidden (0). 1.
    int ShowFunctionPanel(int show);
    // The control panel of the current attached device: skins, tool tips,
    // fold state, the panel buttons, the hot point's availability and the
    // repaint. Any thread: the plan is computed on the calling thread, which
    // sets m_byHotPointMode at once; the widgets follow on the UI thread
    // (queued from another thread; the last call wins). `road`: why (a
    // re-login keeps the fold state of every panel). 1.
    int ChangeItemPositionForDeviceModified(PanelRoad road = PanelRoad::DeviceChange);
    // The user class's rights on the unfold and fold buttons: enabled when its
    // flag is 1, else disabled and hidden.
    void ApplyUserClassRights();

    // The skin passes: title, panel, power, function-panel and fold buttons
    // (full), then the layout family's panel faces of `mode`. 1.
    int CreateTitleBarButtons(uint16_t mode, int full);
    // The panel faces of one layout family, turbo faces while turbo is on, and
    // the family's fold buttons. 1.
    int LoadTurboBitmaps(uint8_t family);
    // The layout of a new picture size (UI thread): the family's faces, then
    // SetupLayout. 1.
    int ApplyLayoutNtscVga();
    int ApplyLayoutNtscQvga();
    int ApplyLayoutPalVga();
    int ApplyLayoutPalQvga();
    // The window's own pictures: 1 when all loaded; the first that does not
    // load stops the pass with 0.
    int LoadSkinBitmaps();

    // ---- Commands and messages (UI thread) ----

    void OnCommand(int id);

    // The control panel's commands; each that talks to the device blocks the
    // window until its exchange ends. 8192 unfolds and 8193 folds the
    // camera-tool panel.
    void OnCameraToolButton();
    void OnCameraToolButtonDown();
    void OnTurbo();
    void OnPresetMode();
    // 8352 and menu 32782: the hot point on (2) or off (1).
    void OnHotPointButton();
    void OnRetr();
    void OnPower();
    void OnPtzControl();
    // A key command: the current attached device's remote key of `id`.
    void OnPanelKey(int id);
    // The picture and recording commands 1004, 1005, 1007 and 1008.
    void OnSnapshoot();
    void OnRecord();
    void OnResol();
    void OnQuility();
    // WM_HOTPOINTCLICK: the click at m_wHotPointX, m_wHotPointY aims the PTZ
    // camera. 0.
    intptr_t OnHotPointClick();
    // A private message; its result as the window's handler returns it.
    intptr_t OnPrivateMessage(int message, uint64_t wParam, int64_t lParam);
    // System command 0x10 (low four bits ignored) runs the about box.
    void OnSysCommand(uint32_t id);

    // Command 1002: connect while no session is set up, else disconnect (an
    // open setup sheet is deleted first). Disconnect waits here for the session
    // threads (up to the receive thread's and the terminate thread's waits).
    void OnLogin();
    // Command 1006: closes an open setup sheet; otherwise reads the device's
    // whole configuration on a worker and then opens a new sheet (text 4085
    // before the first picture, 4029 when a read fails). Not taken while that
    // read runs.
    void OnSystemSetup();
    // The setup command's read has started and its sheet (or 4029) has not followed yet.
    bool SetupReadRunning() const { return m_SetupRead.Pending(); }
    // After an APPLY that changed the devices behind the device: the
    // attached-device list rebuilt from PERI (peripheralChanged, the video
    // server) or RS485 (deviceListChanged, a recorder), the panel moved for it.
    void OnDevicesModified(bool peripheralChanged, bool deviceListChanged);
    // The setup command's read has ended (1: every section read): the sheet, or 4029.
    void OnSetupConfigRead(int loaded);
    // The orderly close (the close command, WM_CLOSE): recordings stopped,
    // session and process resources released, settings saved, window ended.
    // 0, and the window stays, when a release step fails.
    int DestroyWindow();
    // Command 32773: full screen on, or back. The title bar's 8201 only enters.
    void OnFitScreen();
    // Back from full screen to the layout's window, centred on the work area,
    // with the control panel the device-change road gives for the same state.
    void LeaveFullScreen();

    // ---- Any thread ----

    void SetStatusText(const std::string &text) override; // dropped in full screen
    void SetHeaderText(const std::string &text) override; // m_strHeaderText
    void SetAlarmText(const std::string &text) override;  // m_strAlarmText
    void ClearHeaderAndAlarmText() override;
    void SetFunctionPanelButtonStateByMask(uint32_t mask, int state) override; // queued
    void PostCloseRequest() override;                                         // WM_CLOSEREQUEST
    void PostShowInfoArea() override;                                         // WM_SHOWINFOAREA
    void DrawVideoFrame() override;
    // The re-login's calls: WM_SHOWSTATUS (code, seconds), the PTZ control
    // button to state 0, and the panel laid out again for the device.
    void ShowStatus(int code, const std::string &text, uint32_t seconds) override;
    void ResetPtzControlButton() override;
    void ApplyDeviceModified(std::shared_ptr<Event> done) override;
    // The frame drawer's reads.
    bool IsFullScreenPending() const override { return m_bFullScreenPending.load(); }
    void EnterFullScreen() override;
    QRect WorkArea() const override;
    QPoint VideoOrigin() const override;
    // The compose thread's side of a picture-size change; every call is queued
    // to this window.
    IVideoLayoutTarget &LayoutTarget() { return *m_pLayoutTarget; }

    std::string StatusText() const;
    std::string HeaderText() const;
    std::string AlarmText() const;

    // ---- State ----

    bool IsPanelUnfolded() const { return m_bPanelUnfolded.load(); }
    // The fold commands set it, then lay the window out again.
    void SetPanelUnfolded(bool unfolded) { m_bPanelUnfolded = unfolded; }
    bool IsFullScreen() const override { return m_bFullScreen.load(); }
    void SetFullScreen(bool fullScreen) { m_bFullScreen = fullScreen; }
    // Full screen asked for and its switch made: the window has the screen.
    // While the switch waits for the drawer's first frame the window is still
    // the windowed one: it is laid out, painted and used as such.
    bool IsFullScreenShown() const { return m_bFullScreen.load() && !m_bFullScreenPending.load(); }
    const CAlarmAudio &AlarmAudio() const { return m_AlarmAudio; }

    // The window's button with control id `id`, or null.
    CVtxButton *FindControl(int id) const;
    CVtxButton &TitleButton(int k) { return m_TitleButtons[k]; }
    CVtxButton &PanelButton(int i) { return m_PanelButtons[i]; }
    CVtxButton &PowerButton() { return m_PowerButton; }
    CVtxButton &UnfoldButton() { return m_UnfoldButton; }
    CVtxButton &FoldButton() { return m_FoldButton; }
    // The buttons the channel strip and the function panel build and place.
    std::span<CVtxButton> ChannelButtons() { return m_ChannelButtons; }
    std::span<CVtxButton> FunctionButtons() { return m_FunctionButtons; }
    // Where the live picture is shown: a child over the layout's video area,
    // the frame drawer's sink.
    VideoSurface *VideoArea() const { return m_pVideoArea; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Escape does not close the window.
    void reject() override {}
    // The keyboard and mouse filter of the window and its children (Enter
    // swallowed, Escape leaves full screen, a click silences the alarm sound).
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Pointer positions for the info area and the hot point; the body drags
    // the window (not in full screen).
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Family C: the camera bar stays docked at the window's frame, above it,
    // when the window moves, changes its size or is shown.
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class MainWindowLayoutTarget;

    const PanelDescriptors *CurrentDescriptors() const;
    void ApplyFaces(CVtxButton &button, const FaceLoad &faces);
    int ApplyLayout(uint8_t family);
    // Repaints `rect` now (UI thread) or queued (any other thread).
    void Invalidate(const QRect &rect);
    // A handler another part of the window provides; until then the command is
    // written to the debug trace and nothing happens.
    void NotBuilt(const char *what, int id);
    IModalRunner &ModalRunner() const;
    // The tool tip and the state of the window's button `id`, when it has one.
    void SetControlToolTip(int id, const std::string &text);
    void SetControlState(int id, int state);
    // The resolution and quality commands' common step: the setting `index`
    // becomes `nextIndex` of it and the device is asked for that value; a
    // refusal puts the setting back and shows `failedTextId`. The button
    // `controlId` shows the value the setting ends with.
    void StepPictureSetting(std::atomic<int32_t> &index, std::optional<int32_t> (*nextIndex)(int32_t),
        CgiRequest (*request)(std::string_view sessionId, int32_t value), int controlId, int failedTextId);
    // The fold and unfold commands' common step, and the panel area they repaint.
    void ToggleToolPanel();
    QRect ToolPanelArea() const;
    // The sheet deleted and its flag cleared.
    void DeleteSystemDialog();
    // The network backup's ties to this window and the process state.
    void SetBackupHooks(BackupHooks &hooks);
    // The window on layout rectangle `r`: its size and rounded shape, centred
    // on the work area, on top.
    void PlaceWindowOn(const QRect &r);
    // The first full-screen frame's change of the window (UI thread).
    void ShowFullScreenWindow();
    // Family C: the camera bar docked at this window's frame as it stands and
    // raised above the window; nothing for a window without the bar (UI thread).
    void DockCameraBar();
    // Family C's camera bar, a window of this one's; null while it has none.
    CCameraControlBar *CameraBar() const;
    // The panel's plan for the current device, rights and layout, numbered in
    // the order plans are made (any thread). The one decision of the panel's
    // skins, tool tips, keys and fold buttons: the device-change road and the
    // way back from full screen both take it and apply all of it; only the
    // device-change road publishes the plan's hot-point mode.
    enum class HotPointWrite { Publish, Leave };
    PanelPlan PlanForCurrentDevice(uint64_t &sequence, HotPointWrite hotPoint,
                                   PanelRoad road = PanelRoad::DeviceChange);
    // Applies a plan unless a later one was applied already.
    void ApplyPanelPlan(const PanelPlan &plan, uint64_t sequence);
    // The panel skins and the tool tips of `plan` (UI thread).
    void ApplyPanelFaces(const PanelPlan &plan);
    // The panel's keys and the fold buttons of `plan` (UI thread).
    void ApplyPanelKeys(const PanelPlan &plan);

    MainWindowLinks m_Links;

    // The setup sheet (none, open, or its window ended and the object kept),
    // built and deleted here on the UI thread, and its open flag: 1 while its
    // window is up, cleared by the sheet when the window ends.
    // Play while downloading: the link to the player outlives every sheet, so a
    // player started for one backup takes the next (declared before the sheet,
    // which it outlives).
    std::unique_ptr<CPlayerLink> m_pPlayerLink;
    std::unique_ptr<SetupLiveView> m_pSetupLiveView; // the sheet's live view; outlives the sheet
    std::unique_ptr<MySystemDialog> m_pSystemDialog;
    std::atomic<int32_t> m_lSystemDialogOpen{0};
    ChannelCommandExchange m_SetupCommands;
    // The setup command's configuration read; stopped and joined by a
    // disconnect, the close and the destructor, before the state it fills goes.
    DialogWorker<int> m_SetupRead{Timing::SheetExchangeStopWait, [this](int loaded) { OnSetupConfigRead(loaded); }};

    std::atomic<bool> m_bFullScreen{false};
    std::atomic<bool> m_bFullScreenPending{false};
    std::atomic<bool> m_bPanelUnfolded{false};
    // The PTZ key's visibility when full screen hid the panel (UI thread): the
    // panel's plan only moves that key, so the way back puts its visibility
    // back first. Empty while no full-screen switch has hidden it.
    std::optional<bool> m_bPtzShownBeforeFullScreen;
    // A layout (a picture-size or device change) asked for while the
    // full-screen window is shown (UI thread): it keeps the screen, and the
    // way back lays the window out for it.
    bool m_bLayoutAfterFullScreen = false;

    // The status, header and alarm texts: written by any thread, painted by the
    // UI thread; one lock for all three, and no writer goes on without it.
    mutable std::mutex m_csStatusText;
    std::string m_strStatusText;
    std::string m_strHeaderText;
    std::string m_strAlarmText;

    // Skin pictures per layout mode modulo 6, and the indicators.
    std::array<QPixmap, 6> m_hBackground;
    std::array<QPixmap, 6> m_hBackgroundUnfolded;
    std::array<QPixmap, 6> m_hStatusBar;
    QPixmap m_hOnlineIcon;
    QPixmap m_hAlarmIcon;

    std::array<CVtxButton, 4> m_TitleButtons;   // the first three are created (8200-8202)
    std::array<CVtxButton, 19> m_ChannelButtons; // the channel strip's
    std::array<CVtxButton, kPanelButtonCount> m_PanelButtons;
    std::array<CVtxButton, 10> m_FunctionButtons; // the function panel's
    CVtxButton m_UnfoldButton; // 8192
    CVtxButton m_FoldButton;   // 8193
    CVtxButton m_PowerButton;  // 8311
    VideoSurface *m_pVideoArea = nullptr;
    QRect m_rcWorkArea; // the desktop work area: the full-screen picture's size
    std::unique_ptr<IVideoLayoutTarget> m_pLayoutTarget;

    CAlarmAudio m_AlarmAudio;
    WindowDrag m_drag;

    // Panel plans in the order they were computed (any thread), and the last
    // one applied (UI thread): an older plan that arrives late is dropped.
    std::mutex m_csPanelPlan;
    uint64_t m_dwPanelPlanSequence = 0;
    uint64_t m_dwPanelPlanApplied = 0;
};

// A small modal box with the program's name and version, and OK.
class CAboutDialog final : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDialog(QWidget *parent = nullptr);
};

} // namespace vexlo
