/*
 * Builds, lays out, paints and drives the main window, CVexloDlg, and its about box. OnInitDialog
 * registers the window in the application state, loads the skin pictures, creates the title,
 * panel, power and fold buttons, then calls SetupLayout, which places them from PlanLayout's plan
 * for the current layout mode. Worker threads reach the window only through queued calls or
 * private messages; event() sends the messages to OnPrivateMessage on the UI thread. The status,
 * header and alarm texts are shared with workers under m_csStatusText, and button clicks reach
 * OnCommand, which maps a control id to a command.
 */
#include "mainwnd/vexlo_dlg.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "core/notifier.h"
#include "core/text_table.h"
#include "core/trace_log.h"
#include "mainwnd/app_access.h"
#include "mainwnd/color_adjust_dialog.h"
#include "mainwnd/core/device_type_table.h"
#include "mainwnd/main_commands.h"
#include "mainwnd/main_messages.h"
#include "mainwnd/panel_commands.h"
#include "mainwnd/playback_search_dlg.h"
#include "mainwnd/video_surface.h"
#include "platform/tick.h"
#include "platform/timings.h"
#include "setup/system_dialog.h"
#include "ui/qt_text.h"
#include "ui/queued_call.h"
#include "ui/shape.h"
#include "ui/skin.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <optional>

namespace vexlo {

namespace {

// The status font: Arial (or its metric twin), 12 pixels, normal weight.
QFont StatusFont()
{
    // A fixed pixel size keeps the status text the same height whatever the screen's DPI. The
    // style hint lets font matching pick a sans-serif face where Arial is absent.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Text drawn with its cell's top-left corner at (x, y).
void DrawTextAt(QPainter &painter, int x, int y, const std::string &text, const QColor &colour)
{
    painter.setPen(colour);
    // The 4000 by 100 cell only bounds the text so that a single status line is not clipped. The
    // alignment pins the text's top-left corner to (x, y).
    painter.drawText(QRect(x, y, 4000, 100), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     ToQString(text));
}

// A picture stretched from its full size into `target`, without smoothing.
void DrawPicture(QPainter &painter, const QRect &target, const QPixmap &picture)
{
    // A picture that failed to load is null and is simply not drawn.
    if (!picture.isNull())
        painter.drawPixmap(target, picture);
}

QColor Rgb(uint32_t rgb)
{
    // Reads the 0xRRGGBB layout: 0xFF0000 gives red 255, green 0, blue 0.
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

} // namespace

// The compose thread's calls, each queued to the window; a call that arrives
// after the window has gone is dropped.
class MainWindowLayoutTarget final : public IVideoLayoutTarget {
public:
    explicit MainWindowLayoutTarget(CVexloDlg &window) : m_window(window) {}

    void RelayoutChannelBar() override
    {
        // Each override only queues its work, and the lambda runs later on the window's thread,
        // where widgets may be touched.
        Queue([](CVexloDlg &w, const MainWindowLinks &links) {
            // Full screen hides the strip; the way back places it for the
            // size that is current then.
            if (links.relayoutChannelBar && !w.IsFullScreenShown())
                links.relayoutChannelBar();
        });
    }
    void ChangeItemPositionForDeviceModified() override
    {
        Queue([](CVexloDlg &w, const MainWindowLinks &) { w.ChangeItemPositionForDeviceModified(); });
    }
    void ApplyLayoutNtscVga() override
    {
        Queue([](CVexloDlg &w, const MainWindowLinks &) { w.ApplyLayoutNtscVga(); });
    }
    void ApplyLayoutNtscQvga() override
    {
        Queue([](CVexloDlg &w, const MainWindowLinks &) { w.ApplyLayoutNtscQvga(); });
    }
    void ApplyLayoutPalVga() override
    {
        Queue([](CVexloDlg &w, const MainWindowLinks &) { w.ApplyLayoutPalVga(); });
    }
    void ApplyLayoutPalQvga() override
    {
        Queue([](CVexloDlg &w, const MainWindowLinks &) { w.ApplyLayoutPalQvga(); });
    }

private:
    template <typename Fn> void Queue(Fn fn)
    {
        // The window pointer and the callable are copied into the posted lambda. m_Links is read
        // when the lambda runs, so it sees the links current at that time.
        CVexloDlg *window = &m_window;
        PostQueued(window, [window, fn] { fn(*window, window->m_Links); });
    }

    CVexloDlg &m_window;
};

CVexloDlg::CVexloDlg(MainWindowLinks links, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), m_Links(std::move(links)),
      m_AlarmAudio(App().h_PlayAudioWavThread, App().m_csAlarmSound, m_Links.alarmSinks)
{
    // The window has no icon of its own.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // Layout mode 0 is the starting mode, which OnInitDialog reads when it sizes the window.
    App().m_wLayoutMode = 0;
    // The live picture's place: the frame drawer publishes to it and it keeps
    // itself over the picture's target; the window's own painting leaves it alone.
    m_pVideoArea = new VideoSurface(this);
    // The surface starts on mode 0's video rectangle; SetupLayout moves it for later modes.
    m_pVideoArea->setGeometry(ToQRect(LayoutRowOf(0).rcVideo));
    m_pLayoutTarget = std::make_unique<MainWindowLayoutTarget>(*this);
    // Keys and clicks of the window and of every child reach eventFilter first.
    QCoreApplication::instance()->installEventFilter(this);
    // Every pointer move is recorded, with or without a button held.
    setMouseTracking(true);
}

CVexloDlg::~CVexloDlg()
{
    // Worker threads must not reach a window that is going.
    IMainWindow *self = this;
    // The compare-exchange clears the shared pointer only while it still names this window, so a
    // newer main window registered meanwhile is left in place.
    App().m_pMainDialog.compare_exchange_strong(self, nullptr);
    m_SetupRead.Stop();
    DeleteSystemDialog();
}

const PanelDescriptors *CVexloDlg::CurrentDescriptors() const
{
    // Without a type-button link there are no descriptors, and CreateButtons then makes blank
    // panel buttons.
    if (!m_Links.typeButtons)
        return nullptr;
    return m_Links.typeButtons(App().C_ControlD.GetCurrentType());
}

// ---- Building and layout ----

int CVexloDlg::OnInitDialog()
{
    // The capability query, the attached devices, the user class, the first
    // layout mode, the channel strip, the function panel and the start of the
    // live threads belong to the session's start and run around these steps.
    App().m_pMainDialog = this;
    // Without a primary screen the work area keeps its default value.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_rcWorkArea = screen->availableGeometry();
    const uint16_t mode = App().m_wLayoutMode;
    const QRect window = ToQRect(LayoutRowOf(mode).rcWindow);
    // The window sits at the screen's origin with the mode's window size, and the mask rounds its
    // corners with a 20-pixel radius.
    setGeometry(QRect(QPoint(0, 0), window.size()));
    setMask(RoundRectRegion(window, 20, 20));
    LoadSkinBitmaps(); // a missing picture is skipped when painting
    // The buttons must exist before CreateTitleBarButtons loads their faces and before
    // ApplyUserClassRights looks them up by id through FindControl.
    CreateButtons();
    CreateTitleBarButtons(mode, 1);
    // The power button starts hidden. SetupLayout only moves it and never shows it.
    m_PowerButton.hide();
    ApplyUserClassRights();
    SetupLayout();
    return 1;
}

void CVexloDlg::CreateButtons()
{
    const LayoutRow &row = LayoutRowOf(App().m_wLayoutMode);
    const uint8_t family = LayoutFamilyOfMode(App().m_wLayoutMode);
    auto wire = [this](CVtxButton &button) {
        connect(&button, &QAbstractButton::clicked, this, [this, b = &button] { OnCommand(b->ControlId()); });
    };
    // Title buttons get control ids 8200, 8201 and 8202, and each one's tooltip is the text stored
    // under the same id.
    for (int k = 0; k < 3; ++k) {
        m_TitleButtons[k].Create(this, TitleButtonRect(row, k), 8200 + k);
        m_TitleButtons[k].setToolTip(ToQString(LoadText(8200 + k)));
        wire(m_TitleButtons[k]);
    }
    const PanelDescriptors *descriptors = CurrentDescriptors();
    for (int i = 0; i < kPanelButtonCount; ++i) {
        CVtxButton &button = m_PanelButtons[i];
        // Without descriptors every panel slot still gets a button with id 0. The whole array is
        // therefore created and wired, and a lookup by a real id never matches these slots.
        if (!descriptors) {
            button.Create(this, QRect(), 0);
        } else {
            const ButtonDescriptor &d = (*descriptors)[i];
            // Each descriptor keeps one rectangle per layout family, and the current mode's family
            // picks which one is used.
            const DescriptorRect &r = d.rects[family];
            button.Create(this, RectLTRB(r.left, r.top, r.right, r.bottom), d.controlId);
            std::string tip;
            // When either tip flag is set, the split text loaded for the control id supplies the
            // tip: the first part with BDF_TIP_FIRST, otherwise the second. Otherwise the tip is
            // the text of tooltipId.
            if (d.flags & (BDF_TIP_FIRST | BDF_TIP_SECOND)) {
                std::string first, second;
                LoadSplitString(d.controlId, first, second);
                tip = (d.flags & BDF_TIP_FIRST) ? first : second;
            } else {
                tip = std::string(LoadText(d.tooltipId));
            }
            button.setToolTip(ToQString(tip));
        }
        // Panel buttons start hidden; SetupLayout shows only those that the plan places.
        button.hide();
        wire(button);
    }
    m_PowerButton.Create(this, PowerButtonRect(row), 8311);
    m_PowerButton.setToolTip(ToQString(LoadText(8311)));
    wire(m_PowerButton);
    m_UnfoldButton.Create(this, UnfoldButtonRect(row), 8192);
    wire(m_UnfoldButton);
    m_FoldButton.Create(this, FoldButtonRect(row), 8193);
    wire(m_FoldButton);
}

int CVexloDlg::SetupLayout()
{
    if (IsFullScreenShown()) {
        // The full-screen window keeps the screen; the picture is scaled to
        // it whatever its size.
        m_bLayoutAfterFullScreen = true;
        return 1;
    }
    const uint16_t mode = App().m_wLayoutMode;
    LayoutInputs in;
    in.mode = mode;
    in.unfolded = m_bPanelUnfolded;
    in.descriptors = CurrentDescriptors();
    in.userLevel = App().w_UserLevel;
    in.userClass = App().m_byUserClass;
    in.multiChannel = IsMultiChannelDevice() != 0;
    const LayoutPlan plan = PlanLayout(in);

    // Up to 80 moves: one repaint at the end.
    setUpdatesEnabled(false);
    for (int k = 0; k < 3; ++k)
        m_TitleButtons[k].setGeometry(plan.titleButtons[k]);
    if (m_Links.moveFunctionPanel)
        m_Links.moveFunctionPanel();
    m_PowerButton.setGeometry(plan.power);
    m_UnfoldButton.setGeometry(plan.unfold);
    m_FoldButton.setGeometry(plan.fold);
    resize(plan.window.size());
    setMask(RoundRectRegion(plan.window, 15, 15));
    for (int i = 0; i < kPanelButtonCount; ++i) {
        const PanelButtonPlan &p = plan.panel[i];
        CVtxButton &button = m_PanelButtons[i];
        // A slot the plan does not place is hidden whatever its earlier state. A placed slot takes
        // the plan's visibility and enabled state separately, so it can show disabled.
        if (!p.place) {
            button.hide();
            continue;
        }
        button.setGeometry(p.rect);
        button.setVisible(p.visible);
        button.setEnabled(p.enabled);
    }
    if (plan.hidePtzControl) {
        // Hiding control 8312 after the panel loop means this wins over any visibility the loop
        // gave that button.
        if (CVtxButton *ptz = FindControl(8312))
            ptz->hide();
    }
    if (m_pVideoArea)
        m_pVideoArea->setGeometry(ToQRect(LayoutRowOf(mode).rcVideo));
    setUpdatesEnabled(true);
    update();
    return 1;
}

int CVexloDlg::ShowFunctionPanel(int show)
{
    if (m_Links.showFunctionPanel)
        m_Links.showFunctionPanel(show);
    return 1;
}

void CVexloDlg::ApplyUserClassRights()
{
    const UserClassRow &row = UserClassRowOf(App().m_byUserClass);
    // Entries from index 6 up to the row's count, bounded by kUserClassControls, are applied. A
    // control is enabled only when its flag is exactly 1, a disabled one is also hidden, and an id
    // with no button is skipped.
    for (uint32_t k = 6; k < row.dwCount && k < kUserClassControls; ++k) {
        CVtxButton *button = FindControl(static_cast<int>(row.dwControlId[k]));
        if (!button)
            continue;
        const bool enabled = row.dwEnable[k] == 1;
        button->setEnabled(enabled);
        if (!enabled)
            button->hide();
    }
}

void CVexloDlg::ApplyFaces(CVtxButton &button, const FaceLoad &faces)
{
    // A file that does not load leaves the button without those faces; the
    // pass goes on.
    switch (faces.form) {
    case FaceLoad::Form::None:
        break;
    case FaceLoad::Form::Three:
        button.LoadButtonBitmap(faces.flat, faces.focus, faces.selected, faces.style);
        break;
    case FaceLoad::Form::States: {
        const StatePair pairs[2] = {{faces.states[0][0], faces.states[0][1]}, {faces.states[1][0], faces.states[1][1]}};
        button.LoadButtonBitmap(2, pairs, faces.style);
        break;
    }
    }
}

int CVexloDlg::CreateTitleBarButtons(uint16_t mode, int full)
{
    // With `full` zero, only the family faces below are loaded and the title, panel and power
    // faces stay as they are.
    if (full) {
        for (int k = 0; k < 3; ++k)
            ApplyFaces(m_TitleButtons[k], TitleButtonFaces(k));
        if (const PanelDescriptors *descriptors = CurrentDescriptors()) {
            const int32_t resolution = App().m_Setting.m_iImageResolution;
            for (int i = 0; i < kPanelButtonCount; ++i)
                ApplyFaces(m_PanelButtons[i],
                           StartPanelFaces((*descriptors)[i], resolution, m_PanelButtons[i].IsLoaded()));
        }
        ApplyFaces(m_PowerButton, PowerButtonFaces(App().m_byUserClass));
        if (m_Links.loadFunctionPanelBitmaps)
            m_Links.loadFunctionPanelBitmaps();
        const uint8_t family = LayoutFamilyOfMode(mode);
        ApplyFaces(m_UnfoldButton, UnfoldButtonFaces(family));
        ApplyFaces(m_FoldButton, FoldButtonFaces(family));
    }
    // Modes of families B, C and D get their faces when the first picture
    // applies its layout.
    if (mode < 6)
        LoadTurboBitmaps(LayoutFamilyOfMode(mode));
    return 1;
}

int CVexloDlg::LoadTurboBitmaps(uint8_t family)
{
    // Panel faces depend on both the turbo flag and the family. The fold and unfold faces are
    // reloaded even when there are no descriptors.
    if (const PanelDescriptors *descriptors = CurrentDescriptors()) {
        const bool turbo = App().m_bTurbo != 0;
        for (int i = 0; i < kPanelButtonCount; ++i)
            ApplyFaces(m_PanelButtons[i], FacesFor(i, (*descriptors)[i], family, turbo, m_PanelButtons[i].IsLoaded()));
    }
    ApplyFaces(m_UnfoldButton, UnfoldButtonFaces(family));
    ApplyFaces(m_FoldButton, FoldButtonFaces(family));
    return 1;
}

int CVexloDlg::ApplyLayout(uint8_t family)
{
    // Faces are loaded first, so the buttons that SetupLayout shows already carry the new family's
    // pictures.
    LoadTurboBitmaps(family);
    return SetupLayout();
}

int CVexloDlg::ApplyLayoutNtscVga()
{
    return ApplyLayout(kFamilyNtscVga);
}

int CVexloDlg::ApplyLayoutNtscQvga()
{
    return ApplyLayout(kFamilyNtscQvga);
}

int CVexloDlg::ApplyLayoutPalVga()
{
    return ApplyLayout(kFamilyPalVga);
}

int CVexloDlg::ApplyLayoutPalQvga()
{
    return ApplyLayout(kFamilyPalQvga);
}

int CVexloDlg::LoadSkinBitmaps()
{
    // Pictures load in SkinPictureLoadOrder, and the first one that fails stops the pass and
    // returns 0. Pictures loaded before it stay, and later slots stay empty.
    for (const SkinPicture &picture : SkinPictureLoadOrder()) {
        QPixmap pixmap = LoadSkinPixmap(picture.name);
        if (pixmap.isNull())
            return 0;
        switch (picture.kind) {
        case SkinPicture::Background:
            m_hBackground[picture.entry] = std::move(pixmap);
            break;
        case SkinPicture::BackgroundUnfolded:
            m_hBackgroundUnfolded[picture.entry] = std::move(pixmap);
            break;
        case SkinPicture::StatusBar:
            m_hStatusBar[picture.entry] = std::move(pixmap);
            break;
        case SkinPicture::OnlineIcon:
            m_hOnlineIcon = std::move(pixmap);
            break;
        case SkinPicture::AlarmIcon:
            m_hAlarmIcon = std::move(pixmap);
            break;
        }
    }
    return 1;
}

CVtxButton *CVexloDlg::FindControl(int id) const
{
    // findChildren searches nested children too, and the first button with the id wins. With
    // duplicate ids the result is whichever button findChildren lists first.
    for (CVtxButton *button : findChildren<CVtxButton *>()) {
        if (button->ControlId() == id)
            return button;
    }
    return nullptr;
}

// ---- Commands ----

void CVexloDlg::NotBuilt(const char *what, int id)
{
    // A command without a handler is only written to the trace; the user sees nothing.
    DebugTraceLine("CVexloDlg: command " + std::to_string(id) + " (" + what + ") has no handler in this build");
}

void CVexloDlg::OnCommand(int id)
{
    const MainCommand command = CommandOfId(id);
    switch (command) {
    case MainCommand::Nothing:
        break;
    case MainCommand::Close:
        // The close path of the session runs in closeEvent.
        close();
        break;
    case MainCommand::Login:
        OnLogin();
        break;
    case MainCommand::SystemConfig:
        OnSystemSetup();
        break;
    case MainCommand::FitScreen:
        OnFitScreen();
        break;
    case MainCommand::FullScreen:
        // The title bar's button only enters full screen.
        if (!m_bFullScreen)
            OnFitScreen();
        break;
    case MainCommand::Unknown:
        break;
    case MainCommand::Minimize:
        showMinimized();
        break;
    case MainCommand::Unfold:
        OnCameraToolButton();
        break;
    case MainCommand::Fold:
        OnCameraToolButtonDown();
        break;
    case MainCommand::DvrKey:
    case MainCommand::PanelKey:
        OnPanelKey(id);
        break;
    case MainCommand::Turbo:
        OnTurbo();
        break;
    case MainCommand::PtzControl:
        OnPtzControl();
        break;
    case MainCommand::ActionPreset:
        OnPresetMode();
        break;
    case MainCommand::Power:
        OnPower();
        break;
    case MainCommand::Retr:
        OnRetr();
        break;
    case MainCommand::HotPoint:
        OnHotPointButton();
        break;
    case MainCommand::Snapshot:
        OnSnapshoot();
        break;
    case MainCommand::Record:
        OnRecord();
        break;
    case MainCommand::Resolution:
        OnResol();
        break;
    case MainCommand::Quality:
        OnQuility();
        break;
    case MainCommand::Colour:
        // Colour and playback search run their own modal flows through ModalRunner. Playback
        // search is given no parent window.
        RunColorCommand(this, ModalRunner());
        break;
    case MainCommand::PlaybackSearch:
        RunPlaybackSearch(nullptr, ModalRunner());
        break;
    case MainCommand::Channel:
    case MainCommand::ChannelLeft:
    case MainCommand::ChannelRight:
        // All three channel commands pass the raw control id to the channel link, so the link
        // receives the exact button that was pressed.
        if (m_Links.channelCommand)
            m_Links.channelCommand(id);
        else
            NotBuilt(CommandName(command), id);
        break;
    default:
        NotBuilt(CommandName(command), id);
        break;
    }
}

void CVexloDlg::OnSysCommand(uint32_t id)
{
    // The low four bits are masked off, so for example ids 0x10 through 0x1F all open the about
    // box.
    if ((id & 0xFFF0) == 0x10) {
        CAboutDialog about(this);
        about.exec();
    }
}

// ---- Private messages ----

bool CVexloDlg::event(QEvent *event)
{
    // In full screen the whole screen is the picture: the window's own tip
    // (its title) does not show over it.
    if (event->type() == QEvent::ToolTip && IsFullScreenShown()) {
        QToolTip::hideText();
        return true;
    }
    // Only events in Qt's user range are candidates here. One that is not a PrivMsgEvent goes on
    // to QDialog's handler.
    if (event->type() >= QEvent::User && event->type() <= QEvent::MaxUser) {
        HandOverAcquire(event); // a private message posted from a worker (PostPrivateMessage)
        if (auto *message = dynamic_cast<PrivMsgEvent *>(event)) {
            OnPrivateMessage(message->Message(), message->WParam(), message->LParam());
            return true;
        }
    }
    return QDialog::event(event);
}

intptr_t CVexloDlg::OnPrivateMessage(int message, uint64_t wParam, int64_t lParam)
{
    switch (message) {
    case WM_POSTALARMAUDIO: {
        // lParam 2 stops the alarm sound. Any other value starts it with the configured trigger
        // wave path, and a start already requested counts as success.
        if (lParam == 2) {
            m_AlarmAudio.Stop();
            return 0;
        }
        switch (m_AlarmAudio.Start(App().m_Setting.m_strTriggerWavPath)) {
        case CAlarmAudio::StartResult::Started:
        case CAlarmAudio::StartResult::AlreadyRequested:
            return 0;
        case CAlarmAudio::StartResult::LoadFailed:
            // A wave file that fails to load shows message 4096 and returns -1. A thread that
            // fails to start returns -1 with no message.
            ShowTextId(4096);
            return -1;
        case CAlarmAudio::StartResult::ThreadFailed:
            return -1;
        }
        return -1;
    }
    case WM_SETRECORDBUTTON:
        if (CVtxButton *record = FindControl(1005))
            record->SetState(1);
        return 0;
    case WM_RECONNECT: {
        // A pause of up to two seconds that differs between clients, then the
        // connect command twice.
        const uint32_t pauseMs = TickCount() % Ms(Timing::ReconnectPauseSpan);
        // The timer is tied to the window, so the call is dropped if the window goes first.
        // Otherwise command 1002 runs twice in a row.
        QTimer::singleShot(static_cast<int>(pauseMs), this, [this] {
            OnCommand(1002);
            OnCommand(1002);
        });
        return 0;
    }
    case WM_SHOWMESSAGE:
        ShowTextId(static_cast<int>(wParam));
        return 0;
    case WM_HOTPOINTCLICK:
        return OnHotPointClick();
    case WM_LEAVEPTZ: {
        CAttachedDeviceList &devices = App().C_ControlD;
        // Nothing is left to leave when a channel device is already current.
        if (devices.IsCurrentChannelDevice())
            return 0;
        devices.MakeCurrent(ADF_CHANNEL_DEVICE, 0);
        if (CVtxButton *ptz = FindControl(8312))
            ptz->SetState(0);
        // Hot-point mode 2 drops back to 1; any other mode is left as it is.
        uint8_t on = 2;
        App().m_byHotPointMode.compare_exchange_strong(on, 1);
        ChangeItemPositionForDeviceModified();
        return 0;
    }
    case WM_CLOSEREQUEST:
        // A posted close request runs command 8202 on the UI thread, as a click of that button
        // would.
        OnCommand(8202);
        return 0;
    case WM_SHOWINFOAREA: {
        if (IsFullScreenShown())
            return 1;
        const LayoutRow &row = LayoutRowOf(App().m_wLayoutMode);
        // The device time shows only while the pointer is outside the info area, and only that
        // area is repainted.
        App().m_bShowDeviceTime = InInfoArea(row, App().m_iMouseX, App().m_iMouseY) ? 0 : 1;
        update(InfoAreaRect(row));
        return 1;
    }
    case WM_SHOWSTATUS: {
        // ShowStatus posts the seconds in wParam and the code in lParam, and they are handed to
        // ShowStatusAction as code first, seconds second.
        const StatusAction action = ShowStatusAction(static_cast<intptr_t>(lParam), static_cast<uintptr_t>(wParam));
        switch (action.kind) {
        case StatusAction::Kind::None:
            break;
        case StatusAction::Kind::Text:
            SetStatusText(action.text);
            break;
        case StatusAction::Kind::ConnectButton:
            if (m_Links.setFunctionPanelButtonStateByMask)
                m_Links.setFunctionPanelButtonStateByMask(1, action.state);
            break;
        case StatusAction::Kind::InvalidateStatus:
            if (!IsFullScreenShown())
                update(StatusAreaRect(LayoutRowOf(App().m_wLayoutMode)));
            break;
        }
        return 0;
    }
    // These messages and any unknown one are accepted with result 0.
    case WM_USER_5:
    case WM_USER_8:
    case WM_USER_9:
    default:
        return 0;
    }
}

// ---- Any thread ----

void CVexloDlg::Invalidate(const QRect &rect)
{
    // update() must run on the widget's thread, so it is passed there whichever thread calls.
    CallOnThreadOf(this, [this, rect] { update(rect); });
}

void CVexloDlg::SetStatusText(const std::string &text)
{
    if (IsFullScreenShown())
        return; // lost: nothing of the status bar shows in full screen
    {
        // The text is stored under the lock before the repaint is requested, so paintEvent reads
        // the new text.
        std::lock_guard lock(m_csStatusText);
        m_strStatusText = text;
    }
    Invalidate(StatusAreaRect(LayoutRowOf(App().m_wLayoutMode)));
}

void CVexloDlg::SetHeaderText(const std::string &text)
{
    // The header and alarm setters only store their text and request no repaint. The text shows on
    // the next paint of the window.
    std::lock_guard lock(m_csStatusText);
    m_strHeaderText = text;
}

void CVexloDlg::SetAlarmText(const std::string &text)
{
    std::lock_guard lock(m_csStatusText);
    m_strAlarmText = text;
}

void CVexloDlg::ClearHeaderAndAlarmText()
{
    std::lock_guard lock(m_csStatusText);
    m_strHeaderText.clear();
    m_strAlarmText.clear();
}

std::string CVexloDlg::StatusText() const
{
    std::lock_guard lock(m_csStatusText);
    return m_strStatusText;
}

std::string CVexloDlg::HeaderText() const
{
    std::lock_guard lock(m_csStatusText);
    return m_strHeaderText;
}

std::string CVexloDlg::AlarmText() const
{
    std::lock_guard lock(m_csStatusText);
    return m_strAlarmText;
}

void CVexloDlg::SetFunctionPanelButtonStateByMask(uint32_t mask, int state)
{
    // The link is read when the queued call runs, not when it is posted.
    PostQueued(this, [this, mask, state] {
        if (m_Links.setFunctionPanelButtonStateByMask)
            m_Links.setFunctionPanelButtonStateByMask(mask, state);
    });
}

void CVexloDlg::PostCloseRequest()
{
    PostPrivateMessage(this, WM_CLOSEREQUEST);
}

void CVexloDlg::DrawVideoFrame()
{
    if (m_Links.drawVideoFrame)
        m_Links.drawVideoFrame();
}

void CVexloDlg::PostShowInfoArea()
{
    PostPrivateMessage(this, WM_SHOWINFOAREA);
}

void CVexloDlg::ShowStatus(int code, const std::string &, uint32_t seconds)
{
    // Code 1's text is the window's own "Start login".
    PostPrivateMessage(this, WM_SHOWSTATUS, seconds, code);
}

void CVexloDlg::ResetPtzControlButton()
{
    // Called on the re-login thread: the button is taken from its fixed panel
    // slot, not searched for in the widget tree, which belongs to the UI
    // thread. Its id is set once when the window builds its buttons. SetState
    // queues its own repaint to the UI thread.
    CVtxButton &ptz = m_PanelButtons[kKeyPtzControl];
    // The id check keeps the state change off a slot that holds another control, such as a blank
    // button with id 0.
    if (ptz.ControlId() == kControlPtz)
        ptz.SetState(0);
}

void CVexloDlg::ApplyDeviceModified(std::shared_ptr<Event> done)
{
    // `done` is shared, so it outlives the caller. It is set only after the relayout, the layout
    // pass and the repaint request, so a waiter resumes after them.
    PostQueued(this, [this, done] {
        ChangeItemPositionForDeviceModified(PanelRoad::ReLogin);
        SetupLayout();
        update();
        if (done)
            done->Set();
    });
}

QRect CVexloDlg::WorkArea() const
{
    return m_rcWorkArea;
}

QPoint CVexloDlg::VideoOrigin() const
{
    const LtrbRect &video = LayoutRowOf(App().m_wLayoutMode).rcVideo;
    return QPoint(video.left, video.top);
}

// ---- Painting ----

void CVexloDlg::paintEvent(QPaintEvent *)
{
    if (IsFullScreenShown())
        return;
    const uint16_t mode = App().m_wLayoutMode;
    const LayoutRow &row = LayoutRowOf(mode);
    // Pictures are kept per entry 0 to 5; mode 7, for example, uses entry 1.
    const int entry = mode % 6;
    QPainter painter(this);
    if (m_bPanelUnfolded)
        DrawPicture(painter, ToQRect(row.rcWindowUnfolded), m_hBackgroundUnfolded[entry]);
    else
        DrawPicture(painter, ToQRect(row.rcBackground), m_hBackground[entry]);
    const QRect status = ToQRect(row.rcStatus);
    DrawPicture(painter, status, m_hStatusBar[entry]);

    painter.setFont(StatusFont());
    // The three texts are copied under the lock and drawn after it is released, so workers are not
    // held up while painting.
    std::string statusText, headerText, alarmText;
    {
        std::lock_guard lock(m_csStatusText);
        statusText = m_strStatusText;
        headerText = m_strHeaderText;
        alarmText = m_strAlarmText;
    }
    DrawTextAt(painter, row.rcStatus.left + 5, row.rcStatus.top + 2, statusText, Qt::black);
    if (!headerText.empty())
        DrawTextAt(painter, row.rcStatus.left + 160, row.rcStatus.top + 2, headerText, Qt::black);
    const QRect indicator = ToQRect(row.rcIndicator);
    if (!alarmText.empty()) {
        // The alarm icon is drawn 34 pixels left of the indicator rectangle, and the red text
        // starts 30 pixels left of its right edge.
        DrawPicture(painter, indicator.translated(-34, 0), m_hAlarmIcon);
        DrawTextAt(painter, row.rcIndicator.right - 30, row.rcIndicator.top + 2, alarmText, QColor(255, 0, 0));
    }
    std::string deviceName;
    std::optional<uint8_t> onlineUsers;
    {
        std::lock_guard lock(App().m_csSysCfg);
        deviceName = App().m_strDeviceName;
        onlineUsers = App().m_byOnlineUsers;
    }
    // The online icon and the user count show only while the status text begins with "FR".
    if (statusText.compare(0, 2, "FR") == 0) {
        DrawPicture(painter, indicator, m_hOnlineIcon);
        if (onlineUsers) // no figure until the device listed its users
            DrawTextAt(painter, row.rcIndicator.right + 4, row.rcIndicator.top + 2, std::to_string(*onlineUsers),
                       Qt::black);
    }

    // Without a device-time link, a default DeviceTime is used.
    const DeviceTime time = m_Links.deviceTime ? m_Links.deviceTime() : DeviceTime{};
    std::string address;
    {
        // The device address is read under its own mutex, separate from the system-config lock
        // taken above.
        std::lock_guard lock(DeviceAddressMutex());
        address = App().m_Setting.m_strDeviceAddress;
    }
    // When InfoAreaLineFor gives no line, the info area stays bare.
    if (const std::optional<InfoAreaLine> info =
            InfoAreaLineFor(IsModelFamilyA(), deviceName, App().m_bShowDeviceTime != 0, time, address))
        DrawTextAt(painter, row.ptInfoArea.x, row.ptInfoArea.y, info->text, Rgb(info->rgb));

    // Antialiasing is off so that the one-pixel bevel lines stay sharp on the pixel grid.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const BevelLine &line : BevelLines(row.rcVideo)) {
        painter.setPen(QPen(Rgb(line.rgb), 1));
        painter.drawLine(line.from, LastPointOf(line));
    }
}

// ---- About box ----

CAboutDialog::CAboutDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About"));
    auto *layout = new QVBoxLayout(this);
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    layout->addWidget(icon);
    layout->addWidget(new QLabel(QStringLiteral("Ostrevane"), this));
    // The version line is left empty when there is no application object.
    layout->addWidget(
        new QLabel(QStringLiteral("Version ") + ToQString(g_lpApp ? g_lpApp->m_strAppVersion : ""), this));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

} // namespace vexlo
