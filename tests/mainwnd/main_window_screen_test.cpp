// The main window offscreen with the device-type table: the control panel's
// widgets follow the plan for the current device (also when a worker thread
// asks), full screen and back, Enter and Escape, the pointer positions, the hot
// point's click message, dragging, the click that silences the alarm sound and
// the camera bar that follows the window.
#include "mainwnd/vexlo_dlg.h"

#include "core/app_state.h"
#include "liveview/video_size_mode.h"
#include "mainwnd/video_surface.h"
#include "mainwnd/camera_control_bar.h"
#include "mainwnd/core/device_type_table.h"
#include "mainwnd/main_messages.h"
#include "mainwnd/panel_plan.h"
#include "platform/paths.h"
#include "support/artifact_screenshot.h"
#include "support/qt_app.h"
#include "support/qt_print.h"
#include "support/recording_audio_sink.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"
#include "ui/skin_manifest.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace vexlo;
using namespace vexlo::test;

namespace {

constexpr uint16_t kClassLevel[kUserClassCount] = {30, 20, 0, 10};
constexpr uint8_t kFourChannelDvr = 2;
constexpr uint8_t kEightChannelDmr = 20;

// Counts the window's hot-point click messages and keeps them from running.
class HotPointClicks : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != PrivMsgEvent::TypeOf(WM_HOTPOINTCLICK))
            return false;
        ++count;
        return true;
    }
    int count = 0;
};

void SendMouse(QWidget &w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(local), QPointF(w.mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

class MainWindowScreen : public ::testing::Test {
protected:
    MainWindowScreen()
    {
        g_lpApp = &m_app;
        m_app.m_strProductID = "K3T1";
        m_app.m_Setting.m_strProgramFolder = ProgramFolder();
        m_record->capacity = 4 * kAlarmBufferBytes;
        SetType(kFourChannelDvr);
    }
    ~MainWindowScreen() override
    {
        m_dlg.reset();
        g_lpApp = nullptr;
    }

    void SetType(uint8_t type)
    {
        m_app.C_ControlD.Reset();
        m_app.C_ControlD.AddDevice(0, 0, type, ADF_CHANNEL_DEVICE);
    }

    // The window as its start leaves it, for the current type, in layout `mode`.
    CVexloDlg &Build(uint8_t userClass, bool unfolded, uint16_t mode = 0)
    {
        m_app.m_byUserClass = userClass;
        m_app.w_UserLevel = kClassLevel[userClass];
        MainWindowLinks links;
        links.typeButtons = DeviceTypeButtonsOf;
        links.alarmSinks = RecordingSinkFactory(m_record);
        links.relayoutChannelBar = [this] { ++m_stripRelayouts; };
        links.moveFunctionPanel = [this] { ++m_functionPanelMoves; };
        m_dlg = std::make_unique<CVexloDlg>(std::move(links));
        m_app.m_wLayoutMode = mode; // the start's first mode, set after construction
        m_dlg->OnInitDialog();
        m_dlg->SetPanelUnfolded(unfolded);
        m_dlg->SetupLayout();
        m_dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get(), kUntestedWaitMs));
        return *m_dlg;
    }

    // The plan for what the fixture set.
    PanelPlan ExpectedPlan(bool unfolded)
    {
        PanelPlanInputs in;
        in.layoutMode = m_app.m_wLayoutMode;
        in.imageResolution = m_app.m_Setting.m_iImageResolution;
        in.deviceType = m_app.C_ControlD.GetCurrentType();
        in.descriptors = DeviceTypeButtonsOf(in.deviceType);
        in.cameraTools = (DeviceTypeInfoOf(in.deviceType)->flags & DTF_CAMERA_TOOLS) != 0;
        in.unfolded = unfolded;
        in.userLevel = m_app.w_UserLevel;
        in.userClass = m_app.m_byUserClass;
        in.toolTips = true;
        in.channelDevice = true;
        in.multiChannel = m_app.m_bMultiChannel != 0;
        in.family = ModelFamily::B;
        in.firmware = m_app.str_FWVersion;
        return ComputePanelPlan(in);
    }

    // The widgets show `plan`; `ptzHiddenBefore` is the PTZ button's state
    // before a plan that only moves it.
    void ExpectWidgetsFollow(CVexloDlg &dlg, const PanelPlan &plan, bool ptzHiddenBefore)
    {
        for (int i = 0; i < kPanelButtonCount; ++i) {
            SCOPED_TRACE("panel button " + std::to_string(i));
            const CVtxButton &b = dlg.PanelButton(i);
            const PanelButtonStep &s = plan.panel[i];
            const bool ptz = b.ControlId() == 8312;
            switch (s.kind) {
            case PanelButtonStep::Kind::Keep:
                break;
            case PanelButtonStep::Kind::Hide:
                EXPECT_TRUE(b.isHidden());
                break;
            case PanelButtonStep::Kind::Move:
                EXPECT_EQ(b.geometry(), s.rect);
                EXPECT_EQ(b.isHidden(), ptzHiddenBefore || (ptz && plan.hidePtzControl));
                break;
            case PanelButtonStep::Kind::Place:
                EXPECT_EQ(b.geometry(), s.rect);
                EXPECT_EQ(!b.isHidden(), s.visible && !(ptz && plan.hidePtzControl));
                EXPECT_EQ(b.isEnabled(), s.enabled);
                break;
            }
        }
        EXPECT_EQ(dlg.UnfoldButton().isHidden(), !plan.showUnfoldButton);
        EXPECT_EQ(dlg.FoldButton().isHidden(), !plan.showFoldButton);
        std::map<int, std::string> lastTip; // a later tip for the same control wins
        for (const auto &[id, text] : plan.toolTips)
            lastTip[id] = text;
        for (const auto &[id, text] : lastTip) {
            if (CVtxButton *b = dlg.FindControl(id)) {
                EXPECT_EQ(b->toolTip().toStdString(), text) << id;
            }
        }
        EXPECT_EQ(m_app.m_byHotPointMode.load(), plan.hotPointMode);
    }

    QRect Centred(const LtrbRect &r) { return CentredOnWorkArea(ToQRect(r), m_dlg->WorkArea()); }

    AppState m_app;
    ScopedTimeScale m_scale{0.01};
    std::shared_ptr<AudioRecord> m_record = std::make_shared<AudioRecord>();
    std::unique_ptr<CVexloDlg> m_dlg;
    int m_stripRelayouts = 0;     // the channel strip placed for a new picture size
    int m_functionPanelMoves = 0; // the function panel placed for a new layout
};

} // namespace

TEST_F(MainWindowScreen, PanelWidgetsFollowThePlan)
{
    struct Case {
        uint8_t type;
        uint8_t userClass;
        bool unfolded;
        bool multiChannel;
        bool hidePtzFirst;
    };
    const Case cases[] = {
        {kFourChannelDvr, 0, true, false, false},
        {kFourChannelDvr, 2, true, false, false}, // a guest
        {kFourChannelDvr, 0, false, false, false},
        {kTypePtzSlave, 0, true, false, true},    // the PTZ button keeps its earlier state
        {kTypePtzSlave, 1, true, false, false},
        {kTypePtzSlave, 0, true, true, false},    // never on a multi-channel device
        {0, 0, false, false, false},              // the device itself, folded
        {0, 3, true, false, false},               // ... unfolded: the panel folds
        {6, 1, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " class " + std::to_string(c.userClass) +
                     (c.unfolded ? " unfolded" : " folded"));
        SetType(c.type);
        m_app.m_bMultiChannel = c.multiChannel ? 1 : 0;
        CVexloDlg &dlg = Build(c.userClass, c.unfolded);
        if (c.hidePtzFirst)
            dlg.PanelButton(kKeyPtzControl).hide();
        const bool ptzHidden = dlg.PanelButton(kKeyPtzControl).isHidden();
        const PanelPlan plan = ExpectedPlan(c.unfolded);
        EXPECT_EQ(dlg.ChangeItemPositionForDeviceModified(), 1);
        ExpectWidgetsFollow(dlg, plan, ptzHidden);
        if (plan.fold) {
            EXPECT_FALSE(dlg.IsPanelUnfolded());
            EXPECT_EQ(dlg.geometry(), Centred(LayoutRowOf(m_app.m_wLayoutMode).rcWindow));
        } else {
            EXPECT_EQ(dlg.IsPanelUnfolded(), c.unfolded);
        }
        m_dlg.reset();
    }
}

TEST_F(MainWindowScreen, AWorkersPlanIsAppliedOnTheUiThreadAndTheLastCallStands)
{
    SetType(kTypePtzSlave);
    CVexloDlg &dlg = Build(0, true);

    // A worker's call: the hot-point mode at once, the widgets only on the UI thread.
    m_app.m_byHotPointMode = 1;
    m_app.m_byUserClass = 2;
    m_app.w_UserLevel = 0;
    const PanelPlan guest = ExpectedPlan(true);
    std::thread([&] { dlg.ChangeItemPositionForDeviceModified(); }).join();
    EXPECT_EQ(m_app.m_byHotPointMode.load(), 2);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dlg.UnfoldButton().isHidden() && dlg.FoldButton().isHidden(); }, kUntestedWaitMs));
    ExpectWidgetsFollow(dlg, guest, false);

    // The worker asks first, the UI thread after it: the UI thread's plan stands.
    m_app.m_byUserClass = 0;
    m_app.w_UserLevel = 30;
    const PanelPlan supervisor = ExpectedPlan(true);
    m_app.m_byUserClass = 2;
    m_app.w_UserLevel = 0;
    std::thread([&] { dlg.ChangeItemPositionForDeviceModified(); }).join();
    m_app.m_byUserClass = 0;
    m_app.w_UserLevel = 30;
    dlg.ChangeItemPositionForDeviceModified();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ExpectWidgetsFollow(dlg, supervisor, false);
}

TEST_F(MainWindowScreen, FullScreenCoversTheWorkAreaAndComesBack)
{
    CVexloDlg &dlg = Build(0, false);
    const LayoutRow &row = LayoutRowOf(m_app.m_wLayoutMode);
    ASSERT_FALSE(dlg.WorkArea().isEmpty());

    dlg.OnCommand(8201);
    EXPECT_TRUE(dlg.IsFullScreen());
    EXPECT_TRUE(dlg.IsFullScreenPending());
    // The drawer's first full-screen frame, on its own thread.
    std::thread([&] { dlg.EnterFullScreen(); }).join();
    EXPECT_FALSE(dlg.IsFullScreenPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.geometry() == dlg.WorkArea(); }, kUntestedWaitMs));
    EXPECT_TRUE(dlg.mask().isEmpty());
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(dlg.TitleButton(k).isHidden());
    EXPECT_TRUE(dlg.UnfoldButton().isHidden());
    EXPECT_TRUE(dlg.FoldButton().isHidden());
    for (int i = 0; i < kPanelButtonCount; ++i)
        EXPECT_TRUE(dlg.PanelButton(i).isHidden());

    // Enter is swallowed; Escape comes back to the folded window, centred.
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.IsFullScreen());
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.IsFullScreen());
    EXPECT_EQ(dlg.geometry(), Centred(row.rcWindow));
    EXPECT_FALSE(dlg.mask().isEmpty());
    for (int k = 0; k < 3; ++k)
        EXPECT_FALSE(dlg.TitleButton(k).isHidden());
    EXPECT_FALSE(dlg.UnfoldButton().isHidden());
    EXPECT_TRUE(dlg.FoldButton().isHidden());
    // Escape when windowed changes nothing.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.geometry(), Centred(row.rcWindow));

    // The menu command toggles; a switch that arrives after the way back is dropped.
    dlg.OnCommand(32773);
    EXPECT_TRUE(dlg.IsFullScreen());
    std::thread([&] { dlg.EnterFullScreen(); }).join();
    dlg.OnCommand(32773);
    EXPECT_FALSE(dlg.IsFullScreen());
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.geometry(), Centred(row.rcWindow));
}

// The window's own tip (its title) where the pointer rests: not over the
// full-screen picture, and a tip that stands when full screen starts or ends
// goes with the switch, whichever road ends it.
TEST_F(MainWindowScreen, NoTipStandsOverFullScreenOrOutlivesIt)
{
    CVexloDlg &dlg = Build(0, false);
    dlg.setToolTip(QStringLiteral("Ostrevane : 1.0.6.6"));
    auto rest = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, dlg.mapToGlobal(at));
        QApplication::sendEvent(&dlg, &help);
        QCoreApplication::processEvents();
    };
    // A tip goes a moment after it is told to (Qt's own short delay).
    auto tipGone = [] { return QTest::qWaitFor([] { return !QToolTip::isVisible(); }, kUntestedWaitMs); };
    enum class Way { Escape, Command };
    for (const Way way : {Way::Escape, Way::Command}) {
        SCOPED_TRACE(way == Way::Escape ? "left by Escape" : "left by the command");
        rest({200, 300});
        ASSERT_TRUE(QToolTip::isVisible()) << "the window's tip shows where it is windowed";
        dlg.OnCommand(8201);
        std::thread([&] { dlg.EnterFullScreen(); }).join();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.geometry() == dlg.WorkArea(); }, kUntestedWaitMs));
        EXPECT_TRUE(tipGone()) << "a tip from before stands over the full-screen picture";
        rest({600, 500});
        EXPECT_TRUE(tipGone()) << "the title's tip shows over the full-screen picture";
        QToolTip::showText(dlg.mapToGlobal(QPoint(600, 500)), dlg.toolTip(), &dlg);
        ASSERT_TRUE(QToolTip::isVisible());
        if (way == Way::Escape) {
            // Escape as the window's key filter takes it. Qt's tip hides itself
            // on any key that it sees first; this one it is not shown, so only
            // the way back can take the tip down.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            static_cast<QObject &>(dlg).eventFilter(&dlg, &escape);
        } else {
            dlg.OnCommand(32773);
        }
        ASSERT_FALSE(dlg.IsFullScreen());
        EXPECT_TRUE(tipGone()) << "a tip from full screen outlives it";
    }
}

TEST_F(MainWindowScreen, EscapeInFullScreenFoldsTheCameraToolPanelOrKeepsAnUnfoldedOne)
{
    for (const uint8_t type : {uint8_t{0}, kFourChannelDvr}) {
        SCOPED_TRACE("type " + std::to_string(type));
        SetType(type);
        CVexloDlg &dlg = Build(0, true);
        const LayoutRow &row = LayoutRowOf(m_app.m_wLayoutMode);
        dlg.OnFitScreen();
        dlg.EnterFullScreen();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.geometry() == dlg.WorkArea(); }, kUntestedWaitMs));
        QTest::keyClick(&dlg, Qt::Key_Escape);
        if (type == 0) {
            EXPECT_FALSE(dlg.IsPanelUnfolded());
            EXPECT_EQ(dlg.geometry(), Centred(row.rcWindow));
            EXPECT_TRUE(dlg.FoldButton().isHidden());
            EXPECT_TRUE(dlg.UnfoldButton().isHidden());
        } else {
            EXPECT_TRUE(dlg.IsPanelUnfolded());
            EXPECT_EQ(dlg.geometry(), Centred(row.rcWindowUnfolded));
            EXPECT_FALSE(dlg.FoldButton().isHidden());
            EXPECT_TRUE(dlg.UnfoldButton().isHidden());
            const ButtonDescriptor &first = (*DeviceTypeButtonsOf(type))[0];
            ASSERT_TRUE(first.flags & BDF_SHOWN);
            EXPECT_FALSE(dlg.PanelButton(0).isHidden());
        }
        m_dlg.reset();
    }
}

namespace {

// What the control panel shows: each key's visibility, place and enabled
// state, the fold buttons and the window's size and shape.
struct PanelView {
    std::array<bool, kPanelButtonCount> shown{};
    std::array<QRect, kPanelButtonCount> rect{};
    std::array<bool, kPanelButtonCount> enabled{};
    bool unfoldShown = false;
    bool foldShown = false;
    QSize window;
    QRect shape;
};

PanelView ViewOf(CVexloDlg &dlg)
{
    PanelView v;
    for (int i = 0; i < kPanelButtonCount; ++i) {
        v.shown[i] = !dlg.PanelButton(i).isHidden();
        v.rect[i] = dlg.PanelButton(i).geometry();
        v.enabled[i] = dlg.PanelButton(i).isEnabled();
    }
    v.unfoldShown = !dlg.UnfoldButton().isHidden();
    v.foldShown = !dlg.FoldButton().isHidden();
    v.window = dlg.size();
    v.shape = dlg.mask().boundingRect();
    return v;
}

void ExpectSamePanel(const PanelView &before, const PanelView &after)
{
    for (int i = 0; i < kPanelButtonCount; ++i) {
        SCOPED_TRACE("panel key " + std::to_string(i));
        EXPECT_EQ(after.shown[i], before.shown[i]);
        if (before.shown[i]) {
            EXPECT_EQ(after.rect[i], before.rect[i]);
            EXPECT_EQ(after.enabled[i], before.enabled[i]);
        }
    }
    EXPECT_EQ(after.unfoldShown, before.unfoldShown);
    EXPECT_EQ(after.foldShown, before.foldShown);
    EXPECT_EQ(after.window, before.window);
    EXPECT_EQ(after.shape, before.shape);
}

} // namespace

// Full screen and Escape give back the panel the device-change road left, for
// every device type, folded and unfolded, on a single- and a multi-channel
// unit (where the PTZ key stays hidden, as on the recorders' DVR view).
TEST_F(MainWindowScreen, FullScreenAndBackKeepsThePanelOfEveryDeviceType)
{
    struct Case {
        uint8_t type;
        bool unfolded;
        bool multiChannel;
        uint8_t userClass;
        bool hidePtz = false;
    };
    std::vector<Case> cases;
    for (int type = 0; type < kDeviceTypeCount; ++type)
        for (const bool unfolded : {true, false})
            for (const bool multi : {false, true})
                cases.push_back({static_cast<uint8_t>(type), unfolded, multi, 0});
    // A guest, and a PTZ slave whose PTZ key an earlier command hid.
    cases.push_back({kFourChannelDvr, true, false, 2});
    cases.push_back({kTypePtzSlave, true, false, 0, true});
    for (const Case &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + (c.unfolded ? " unfolded" : " folded") +
                     (c.multiChannel ? " multi-channel" : "") + " class " + std::to_string(c.userClass));
        SetType(c.type);
        m_app.m_bMultiChannel = c.multiChannel ? 1 : 0;
        CVexloDlg &dlg = Build(c.userClass, c.unfolded);
        // The panel as the device-change road leaves it (a camera-tool panel
        // folds on the first call, and the next shows its folded panel).
        dlg.ChangeItemPositionForDeviceModified();
        dlg.ChangeItemPositionForDeviceModified();
        if (c.hidePtz)
            dlg.PanelButton(kKeyPtzControl).hide();
        const PanelView before = ViewOf(dlg);
        // The eight-channel recorder's view, where the hidden PTZ key once came back.
        const bool save = c.type == kEightChannelDmr && c.unfolded && c.multiChannel;
        if (save)
            SaveArtifactScreenshot(dlg, "panel_before_full_screen.png");

        dlg.OnFitScreen();
        dlg.EnterFullScreen();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.geometry() == dlg.WorkArea(); }, kUntestedWaitMs));
        for (int i = 0; i < kPanelButtonCount; ++i)
            EXPECT_TRUE(dlg.PanelButton(i).isHidden());
        QTest::keyClick(&dlg, Qt::Key_Escape);
        ASSERT_FALSE(dlg.IsFullScreen());
        if (save)
            SaveArtifactScreenshot(dlg, "panel_after_full_screen.png");
        ExpectSamePanel(before, ViewOf(dlg));
        // ... and the device-change road after it changes nothing either.
        dlg.ChangeItemPositionForDeviceModified();
        ExpectSamePanel(before, ViewOf(dlg));
        m_dlg.reset();
    }
}

namespace {

// The picture sizes of family A's device: full and half, NTSC and PAL, by
// size index (which is also the layout mode).
constexpr QSize kFamilyASize[4] = {{640, 228}, {320, 228}, {640, 288}, {320, 288}};

// What a layout gives the window: its place, its title keys, its video area
// and its panel.
struct LaidOut {
    QRect window;
    std::array<QRect, 3> title;
    QRect video;
    PanelView panel;
};

LaidOut LaidOutOf(CVexloDlg &dlg)
{
    LaidOut s{dlg.geometry(), {}, dlg.VideoArea()->geometry(), ViewOf(dlg)};
    for (int k = 0; k < 3; ++k)
        s.title[k] = dlg.TitleButton(k).geometry();
    return s;
}

// The same layout, the window's place aside.
void ExpectSameLayout(const LaidOut &expected, const LaidOut &shown)
{
    EXPECT_EQ(shown.window.size(), expected.window.size());
    EXPECT_EQ(shown.title, expected.title);
    EXPECT_EQ(shown.video, expected.video);
    ExpectSamePanel(expected.panel, shown.panel);
}

} // namespace

// A picture-size change reaches the window from the compose thread. Windowed,
// the window is laid out for it at once; in full screen the full-screen window
// keeps the screen, and the way back, by Escape or the command, gives the
// window the new layout, as a window built in it.
TEST_F(MainWindowScreen, APictureSizeChangeInFullScreenIsLaidOutOnTheWayBack)
{
    enum class When { Windowed, FullScreen };
    enum class Way { Escape, Command };
    struct Case {
        uint8_t from, to;
        When when;
        Way way;
    };
    const Case cases[] = {
        {0, 1, When::Windowed, Way::Escape},   {1, 0, When::Windowed, Way::Escape},
        {0, 1, When::FullScreen, Way::Escape}, {1, 0, When::FullScreen, Way::Escape},
        {0, 1, When::FullScreen, Way::Command}, {1, 0, When::FullScreen, Way::Command},
        {2, 3, When::FullScreen, Way::Escape}, {3, 2, When::FullScreen, Way::Command},
    };
    m_app.m_strProductID = "K9P4";
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) +
                     (c.when == When::Windowed ? ", windowed" : ", in full screen") +
                     (c.way == Way::Escape ? ", left by Escape" : ", left by the command"));
        // The window as one built in the new layout shows it, its panel as
        // the device-change road leaves it.
        Build(0, false, c.to).ChangeItemPositionForDeviceModified();
        const LaidOut expected = LaidOutOf(*m_dlg);
        m_dlg.reset();

        CVideoSizeMode sizeMode;
        m_app.m_bySizeIndex = c.from;
        m_app.m_byPrevSizeIndex = c.from;
        CVexloDlg &dlg = Build(0, false, c.from);
        sizeMode.SetLayoutTarget(&dlg.LayoutTarget());
        m_stripRelayouts = m_functionPanelMoves = 0;
        if (c.when == When::FullScreen) {
            dlg.OnCommand(8201);
            std::thread([&] { dlg.EnterFullScreen(); }).join();
            ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.geometry() == dlg.WorkArea(); }, kUntestedWaitMs));
        }
        const QRect before = dlg.geometry();
        const QSize picture = kFamilyASize[c.to];
        std::thread([&] { sizeMode.Update(uint16_t(picture.width()), uint16_t(picture.height())); }).join();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_EQ(m_app.m_wLayoutMode.load(), c.to);

        if (c.when != When::Windowed) {
            EXPECT_EQ(dlg.geometry(), before) << "the window was laid out in full screen";
            EXPECT_EQ(m_stripRelayouts, 0) << "the channel strip was placed over the full-screen picture";
            EXPECT_EQ(m_functionPanelMoves, 0);
            EXPECT_TRUE(dlg.mask().isEmpty());
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(dlg.TitleButton(k).isHidden());
            for (int i = 0; i < kPanelButtonCount; ++i)
                EXPECT_TRUE(dlg.PanelButton(i).isHidden()) << "panel key " << i;
            EXPECT_TRUE(dlg.UnfoldButton().isHidden());
            if (c.way == Way::Escape)
                QTest::keyClick(&dlg, Qt::Key_Escape);
            else
                dlg.OnCommand(32773);
            ASSERT_FALSE(dlg.IsFullScreen());
            QCoreApplication::processEvents();
        } else {
            EXPECT_EQ(m_stripRelayouts, 1);
        }
        const LaidOut shown = LaidOutOf(dlg);
        // Windowed, a new layout sizes the window where it stands; the way
        // back from full screen centres it.
        ExpectSameLayout(expected, shown);
        if (c.when == When::FullScreen) {
            EXPECT_EQ(shown.window, CentredOnWorkArea(expected.window, dlg.WorkArea()));
        }
        sizeMode.SetLayoutTarget(nullptr);
        m_dlg.reset();
    }
}

// Full screen asked for while the stream is silent: until the drawer's first
// frame the window is still the windowed one, and a picture-size change, the
// fold keys and a device change lay it out at once, as they do windowed. The
// switch, when its frame comes, takes the window as it is then; Escape (or
// the command) before that frame ends the wait. The window after both is the
// one the same command gives windowed, centred.
TEST_F(MainWindowScreen, ALayoutWhileTheSwitchWaitsIsLaidOutAsWindowed)
{
    enum class Command { SizeChange, Unfold, Fold, DeviceChange };
    enum class End { FrameThenEscape, FrameThenCommand, EscapeBeforeFrame, CommandBeforeFrame };
    struct Case {
        Command command;
        End end;
    };
    const Case cases[] = {
        {Command::SizeChange, End::FrameThenEscape},    {Command::SizeChange, End::EscapeBeforeFrame},
        {Command::SizeChange, End::CommandBeforeFrame}, {Command::Unfold, End::FrameThenEscape},
        {Command::Unfold, End::EscapeBeforeFrame},      {Command::Fold, End::FrameThenCommand},
        {Command::Fold, End::EscapeBeforeFrame},        {Command::DeviceChange, End::FrameThenEscape},
        {Command::DeviceChange, End::CommandBeforeFrame},
    };
    const char *const commandName[] = {"a picture-size change", "the unfold key", "the fold key", "a device change"};
    const char *const endName[] = {"frame, then Escape", "frame, then the command", "Escape before the frame",
                                   "the command before the frame"};
    m_app.m_strProductID = "K9P4";
    // The recorder, and a PTZ camera on its bus that a device change makes current.
    const auto setDevices = [&] {
        m_app.C_ControlD.Reset();
        m_app.C_ControlD.AddDevice(0, 0, kFourChannelDvr, ADF_CHANNEL_DEVICE);
        m_app.C_ControlD.AddDevice(2400, 1, kTypePtzSlave, ADF_RS485_DEVICE);
        m_app.m_bySizeIndex = 0;
        m_app.m_byPrevSizeIndex = 0;
    };
    // The window built folded or unfolded in layout 0, the compose thread's
    // size mode aimed at it.
    const auto build = [&](CVideoSizeMode &sizeMode, bool unfolded) -> CVexloDlg & {
        setDevices();
        CVexloDlg &dlg = Build(0, unfolded, 0);
        dlg.ChangeItemPositionForDeviceModified();
        sizeMode.SetLayoutTarget(&dlg.LayoutTarget());
        m_stripRelayouts = 0;
        return dlg;
    };
    const auto run = [&](CVexloDlg &dlg, CVideoSizeMode &sizeMode, Command command) {
        switch (command) {
        case Command::SizeChange: {
            const QSize picture = kFamilyASize[1];
            std::thread([&] { sizeMode.Update(uint16_t(picture.width()), uint16_t(picture.height())); }).join();
            break;
        }
        case Command::Unfold:
            dlg.OnCommand(8192);
            break;
        case Command::Fold:
            dlg.OnCommand(8193);
            break;
        case Command::DeviceChange:
            std::thread([&] {
                ASSERT_EQ(m_app.C_ControlD.MakeCurrent(ADF_RS485_DEVICE, 0), 0);
                dlg.ChangeItemPositionForDeviceModified();
            }).join();
            break;
        }
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(commandName[int(c.command)]) + " while the switch waits, " + endName[int(c.end)]);
        const bool unfolded = c.command == Command::Fold || c.command == Command::DeviceChange;

        // The same command on a window that stays windowed.
        LaidOut expected;
        {
            CVideoSizeMode sizeMode;
            CVexloDlg &reference = build(sizeMode, unfolded);
            run(reference, sizeMode, c.command);
            expected = LaidOutOf(reference);
            sizeMode.SetLayoutTarget(nullptr);
            m_dlg.reset();
        }

        CVideoSizeMode sizeMode;
        CVexloDlg &dlg = build(sizeMode, unfolded);
        dlg.OnCommand(8201);
        ASSERT_TRUE(dlg.IsFullScreenPending());
        run(dlg, sizeMode, c.command);
        ASSERT_TRUE(dlg.IsFullScreenPending());
        {
            SCOPED_TRACE("while the switch waits");
            ExpectSameLayout(expected, LaidOutOf(dlg));
            if (c.command == Command::SizeChange) {
                EXPECT_EQ(m_stripRelayouts, 1) << "the channel strip kept the old picture size";
            }
        }

        switch (c.end) {
        case End::FrameThenEscape:
        case End::FrameThenCommand:
            std::thread([&] { dlg.EnterFullScreen(); }).join();
            ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.geometry() == dlg.WorkArea(); }, kUntestedWaitMs));
            for (int i = 0; i < kPanelButtonCount; ++i)
                EXPECT_TRUE(dlg.PanelButton(i).isHidden()) << "panel key " << i << " over the full-screen picture";
            EXPECT_TRUE(dlg.UnfoldButton().isHidden());
            EXPECT_TRUE(dlg.FoldButton().isHidden());
            break;
        case End::EscapeBeforeFrame:
        case End::CommandBeforeFrame:
            break;
        }
        if (c.end == End::FrameThenEscape || c.end == End::EscapeBeforeFrame)
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            dlg.OnCommand(32773);
        ASSERT_FALSE(dlg.IsFullScreen());
        EXPECT_FALSE(dlg.IsFullScreenPending()) << "a switch waits for the drawer's next frame";
        QCoreApplication::processEvents();
        const LaidOut shown = LaidOutOf(dlg);
        ExpectSameLayout(expected, shown);
        EXPECT_EQ(shown.window, CentredOnWorkArea(expected.window, dlg.WorkArea()));
        sizeMode.SetLayoutTarget(nullptr);
        m_dlg.reset();
    }
}

// The eight-channel recorder with a PELCO camera on channel 1, as the demo
// unit has it: the camera's ACTION/PRESET key shows its whole face, in the
// large and the small frame.
TEST_F(MainWindowScreen, TheActionPresetKeyShowsItsWholeFace)
{
    m_app.m_strProductID = "K9P4";
    m_app.m_bMultiChannel = 1;
    m_app.C_ControlD.Reset();
    m_app.C_ControlD.AddDevice(0, 0, 22, ADF_CHANNEL_DEVICE); // the recorder
    m_app.C_ControlD.AddDevice(2400, 2, kTypePtzPelco, ADF_CHANNEL_DEVICE);
    ASSERT_EQ(m_app.C_ControlD.MakeCurrent(ADF_CHANNEL_DEVICE, 1), 0);
    const QImage face(QString::fromStdString(ProgramFolder() + skins::kPanelActionPreset[0]));
    ASSERT_FALSE(face.isNull());
    for (const uint16_t mode : {0, 1}) {
        SCOPED_TRACE("layout mode " + std::to_string(mode));
        CVexloDlg &dlg = Build(0, true, mode);
        dlg.ChangeItemPositionForDeviceModified();
        QCoreApplication::processEvents();
        const CVtxButton &key = dlg.PanelButton(kKeyActionPreset);
        ASSERT_FALSE(key.isHidden());
        EXPECT_EQ(key.State(), 0);
        EXPECT_EQ(key.width(), face.width());
        EXPECT_EQ(key.height(), face.height());
        // The window's picture where the key sits is the face, every pixel of it
        // that the skin does not leave out.
        const QImage shown = dlg.grab(key.geometry()).toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), key.size());
        int differing = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x) {
                const QRgb want = face.pixel(x, y) & 0xFFFFFF;
                if (want != skins::kTransparentKey && x < shown.width() && y < shown.height()
                    && (shown.pixel(x, y) & 0xFFFFFF) != want)
                    ++differing;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_TRUE(SaveArtifactScreenshot(
            dlg, mode == 0 ? "control_panel_act_pre_key.png" : "control_panel_act_pre_key_small.png"));
        m_dlg.reset();
    }
}

namespace {

// What a panel key shows beyond its place: its tool tip and its faces.
struct KeyFaces {
    QString toolTip;
    bool loaded = false;
    uint16_t style = 0;
    QImage drawn; // a shown key as it paints
};

std::vector<KeyFaces> FacesOf(CVexloDlg &dlg)
{
    // The keyboard's focus mark is not the panel's: a key that took the focus
    // when full screen hid the focused one would draw it.
    if (QWidget *focused = dlg.focusWidget())
        focused->clearFocus();
    std::vector<KeyFaces> faces;
    for (int i = 0; i < kPanelButtonCount; ++i) {
        CVtxButton &b = dlg.PanelButton(i);
        faces.push_back({b.toolTip(), b.IsLoaded(), b.Style(), b.isHidden() ? QImage() : b.grab().toImage()});
    }
    return faces;
}

} // namespace

// A device change that a worker queues while full screen is on, arriving
// there or just as full screen ends: full screen keeps the whole screen for
// the picture, and the panel after both is the new device's, as the
// device-change road alone leaves it, its keys' faces and tool tips included.
TEST_F(MainWindowScreen, ADeviceChangeQueuedInFullScreenStandsWhenItEnds)
{
    struct Case {
        uint8_t device;
        bool unfolded;
        bool arrivesInFullScreen;
    };
    const Case cases[] = {{kFourChannelDvr, true, false}, {kFourChannelDvr, false, false}, {0, false, false},
                          {0, true, false},               {kFourChannelDvr, true, true},   {kFourChannelDvr, false, true},
                          {0, false, true},               {0, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE("device type " + std::to_string(c.device) + (c.unfolded ? " unfolded" : " folded") +
                     (c.arrivesInFullScreen ? ", arrives in full screen" : ", arrives as it ends"));
        // The device, and a PTZ camera on its bus that becomes current.
        auto setDevices = [&] {
            m_app.C_ControlD.Reset();
            m_app.C_ControlD.AddDevice(0, 0, c.device, ADF_CHANNEL_DEVICE);
            m_app.C_ControlD.AddDevice(2400, 1, kTypePtzSlave, ADF_RS485_DEVICE);
        };
        auto changeDevice = [&] { ASSERT_EQ(m_app.C_ControlD.MakeCurrent(ADF_RS485_DEVICE, 0), 0); };

        // The device-change road alone, on the UI thread.
        setDevices();
        CVexloDlg &reference = Build(0, c.unfolded);
        changeDevice();
        reference.ChangeItemPositionForDeviceModified();
        const PanelView view = ViewOf(reference);
        const std::vector<KeyFaces> faces = FacesOf(reference);
        const uint8_t hotPoint = m_app.m_byHotPointMode.load();
        m_dlg.reset();

        setDevices();
        m_app.m_byHotPointMode = 1;
        CVexloDlg &dlg = Build(0, c.unfolded);
        dlg.OnFitScreen();
        dlg.EnterFullScreen();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.geometry() == dlg.WorkArea(); }, kUntestedWaitMs));
        // The worker's plan is queued; the way back runs before it arrives.
        std::thread([&] {
            changeDevice();
            dlg.ChangeItemPositionForDeviceModified();
        }).join();
        if (c.arrivesInFullScreen) {
            QCoreApplication::processEvents();
            EXPECT_EQ(dlg.geometry(), dlg.WorkArea());
            EXPECT_TRUE(dlg.mask().isEmpty());
            for (int i = 0; i < kPanelButtonCount; ++i)
                EXPECT_TRUE(dlg.PanelButton(i).isHidden()) << "panel key " << i << " over the full-screen picture";
            EXPECT_TRUE(dlg.FindControl(8192)->isHidden());
            EXPECT_TRUE(dlg.FindControl(8193)->isHidden());
        }
        dlg.OnFitScreen();
        ASSERT_FALSE(dlg.IsFullScreen());
        QCoreApplication::processEvents();

        ExpectSamePanel(view, ViewOf(dlg));
        const std::vector<KeyFaces> after = FacesOf(dlg);
        for (int i = 0; i < kPanelButtonCount; ++i) {
            SCOPED_TRACE("panel key " + std::to_string(i));
            EXPECT_EQ(after[i].toolTip.toStdString(), faces[i].toolTip.toStdString());
            EXPECT_EQ(after[i].loaded, faces[i].loaded);
            EXPECT_EQ(after[i].style, faces[i].style);
            EXPECT_TRUE(after[i].drawn == faces[i].drawn);
        }
        EXPECT_EQ(m_app.m_byHotPointMode.load(), hotPoint);
        m_dlg.reset();
    }
}

TEST_F(MainWindowScreen, PointerPositionsHotPointClickAndDrag)
{
    CVexloDlg &dlg = Build(0, false);
    HotPointClicks clicks;
    dlg.installEventFilter(&clicks);

    m_app.m_byHotPointMode = 1;
    SendMouse(dlg, QEvent::MouseMove, {100, 120}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(m_app.m_iMouseX.load(), 100);
    EXPECT_EQ(m_app.m_iMouseY.load(), 120);
    EXPECT_EQ(m_app.m_wHotPointX.load(), 0); // only while the hot point is available
    m_app.m_byHotPointMode = 2;
    SendMouse(dlg, QEvent::MouseMove, {130, 140}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(m_app.m_wHotPointX.load(), 130);
    EXPECT_EQ(m_app.m_wHotPointY.load(), 140);

    // No hot-point click before the first picture; one after it.
    SendMouse(dlg, QEvent::MouseButtonPress, {200, 210}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(dlg, QEvent::MouseButtonRelease, {201, 211}, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks.count, 0);
    EXPECT_EQ(m_app.m_iMouseX.load(), 201);
    m_app.m_bStreamRunning = 1;
    SendMouse(dlg, QEvent::MouseButtonPress, {200, 210}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(dlg, QEvent::MouseButtonRelease, {200, 210}, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks.count, 1);

    // The body drags the window, except in full screen.
    const QPoint start = dlg.pos();
    SendMouse(dlg, QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(dlg, QEvent::MouseMove, {80, 90}, Qt::NoButton, Qt::LeftButton);
    SendMouse(dlg, QEvent::MouseButtonRelease, {80, 90}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(dlg.pos(), start + QPoint(30, 40));
    dlg.SetFullScreen(true);
    const QPoint fullScreenPos = dlg.pos();
    SendMouse(dlg, QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(dlg, QEvent::MouseMove, {80, 90}, Qt::NoButton, Qt::LeftButton);
    SendMouse(dlg, QEvent::MouseButtonRelease, {80, 90}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(dlg.pos(), fullScreenPos);
    dlg.removeEventFilter(&clicks);
}

TEST_F(MainWindowScreen, AClickSilencesTheAlarmSoundAndStillActs)
{
    TempDir files;
    m_app.m_Setting.m_strTriggerWavPath = files / "alarm-test.wav";
    WriteFileBytes(m_app.m_Setting.m_strTriggerWavPath, PcmWav(SoundBytes(5000)));
    CVexloDlg &dlg = Build(0, false);
    ASSERT_EQ(dlg.OnPrivateMessage(WM_POSTALARMAUDIO, 0, 0), 0);
    ASSERT_TRUE(m_record->WaitForBytes(m_record->capacity));
    ASSERT_TRUE(dlg.AlarmAudio().Playing());
    QTest::mouseClick(&dlg.TitleButton(1), Qt::LeftButton); // the full-screen button
    EXPECT_FALSE(dlg.AlarmAudio().Playing());
    EXPECT_TRUE(dlg.IsFullScreen());
}

TEST_F(MainWindowScreen, TheCameraBarFollowsTheWindow)
{
    m_app.m_strProductID = "K5L1";
    CVexloDlg &dlg = Build(0, false);
    CCameraControlBar *bar = OpenCameraControlBar(&dlg, dlg.WorkArea());
    ASSERT_NE(bar, nullptr);
    dlg.move(300, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->pos() == QPoint(257, 200); }, kUntestedWaitMs));
    EXPECT_EQ(bar->size(), QSize(CCameraControlBar::kWidth, CCameraControlBar::kHeight));

    // At the screen's left edge the bar would hang off the screen: it goes to
    // the window's right, wholly on the screen.
    const QRect work = dlg.WorkArea();
    dlg.move(work.left(), work.top() + 10);
    const QPoint right(work.left() + dlg.width() - 2, work.top() + 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->pos() == right; }, kUntestedWaitMs));
    EXPECT_TRUE(work.contains(bar->geometry()));

    // The screen as it looks: the main window and its bar (with its rounded mask).
    EXPECT_TRUE(SaveArtifactScreen(work, {&dlg, bar}, "family_c_bar_at_left_edge.png"));

    // Opened at a window as wide as the work area: still wholly on it.
    QWidget wideWindow;
    wideWindow.setGeometry(work.left(), work.top(), work.width() - 10, 600);
    CCameraControlBar *wide = OpenCameraControlBar(&wideWindow, work);
    ASSERT_NE(wide, nullptr);
    EXPECT_TRUE(work.contains(wide->geometry()));
}
