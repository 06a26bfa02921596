// The main window offscreen: its layout in every layout family and user class,
// checked on the widgets (with a screenshot kept in the build's artifacts), its
// private messages from worker threads, the status text from several threads,
// the alarm sound, the info area, the painting and the skin passes.
#include "mainwnd/vexlo_dlg.h"

#include "core/app_state.h"
#include "core/notifier.h"
#include "mainwnd/main_layout.h"
#include "mainwnd/main_messages.h"
#include "mainwnd/video_surface.h"
#include "platform/paths.h"
#include "platform/sync.h"
#include "support/qt_app.h"
#include "support/recording_audio_sink.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"
#include "ui/skin_manifest.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// The one device type that the fixture registers, and the only type for which the typeButtons link
// returns the test descriptors; any other type gets nullptr.
constexpr uint8_t kTestType = 1;

// Faces that exist in the built skins, different per family.
PanelDescriptors MakeDescriptors()
{
    PanelDescriptors d{};
    // Each descriptor gets a rectangle for each of the four layout families and three bitmap slots
    // per family, so the twelve slots of one descriptor cover all families.
    for (int i = 0; i < kPanelButtonCount; ++i) {
        ButtonDescriptor &b = d[i];
        // Descriptor i in row i / 17, column i % 17 of the control panel of each family.
        const int panelTop[4] = {612, 370, 709, 418};
        for (int f = 0; f < 4; ++f) {
            // Keys sit on a 17-column grid with a 21-pixel pitch across and 24 down; for example i
            // = 20 gives column 3 and row 1, so x = 8 + 63 = 71 and y = panelTop[f] + 24, and the
            // stored rectangle is 21 wide and 23 high.
            const int x = 8 + (i % 17) * 21, y = panelTop[f] + (i / 17) * 24;
            b.rects[f] = {x, y, x + 21, y + 23};
        }
        for (int f = 0; f < 4; ++f) {
            // The faces cycle through the family's four turbo direction entries by i % 4; the
            // first and third slots both take the flat face.
            const skins::ButtonFaces &faces = skins::kMainTurboDirections[f][i % 4];
            b.bitmaps[3 * f] = faces.flat;
            b.bitmaps[3 * f + 1] = faces.focus;
            b.bitmaps[3 * f + 2] = faces.flat;
        }
        b.style = VTXBS_PUSH;
        b.controlId = static_cast<uint16_t>(8250 + i);
        b.keyNumber = i;
    }
    // Only descriptors 0 to 5 differ in flags, and the Expect table of the layout test depends on
    // them; 4 is enabled but never shown, and 5 keeps no flags at all.
    d[0].flags = BDF_SHOWN | BDF_ENABLED;
    d[1].flags = BDF_SHOWN;
    d[2].flags = BDF_SHOWN | BDF_ENABLED | BDF_ADMIN_ONLY;
    d[3].flags = BDF_SHOWN | BDF_ENABLED | BDF_HIGH_USER;
    d[4].flags = BDF_ENABLED;
    for (int i : {54, 55, 56, 57, 58})
        d[i].flags = BDF_SHOWN | BDF_ENABLED | BDF_ALWAYS_SKIN;
    // The PTZ control key: a two-state button.
    ButtonDescriptor &ptz = d[60];
    // The tooltip flag is what the layout test reads back as "PTZ_CONTROL_ON" on key 60.
    ptz.flags = BDF_SHOWN | BDF_ENABLED | BDF_TIP_FIRST;
    ptz.style = VTXBS_STATES_HOVER;
    ptz.controlId = 8312;
    const skins::ButtonFaces &a = skins::kMainTitleButtons[0], &b = skins::kMainTitleButtons[1];
    // Both halves of the twelve slots repeat the same four faces of the two title-bar pictures,
    // each followed by two empty slots.
    ptz.bitmaps = {a.flat, a.focus, b.flat, b.focus, "", "", a.flat, a.focus, b.flat, b.focus, "", ""};
    return d;
}

const PanelDescriptors &TestDescriptors()
{
    // Built once on first use, so every test and every call of the typeButtons link sees the same
    // object at the same address.
    static const PanelDescriptors d = MakeDescriptors();
    return d;
}

QString Artifacts()
{
    // The folder sits beside the test binary's folder; mkpath creates it when missing, so a later
    // save does not fail on an absent directory.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    QDir().mkpath(folder);
    return folder;
}

class MainWindow : public ::testing::Test {
protected:
    MainWindow()
    {
        // The global is pointed at this fixture's AppState before any window exists, and the
        // destructor clears it only after the window is gone, so the window never sees a null or
        // stale application state during its life.
        g_lpApp = &m_app;
        m_app.m_strProductID = "K3T1";
        // Registers device 0 with the test type, so the window's type lookup finds the test
        // descriptors.
        m_app.C_ControlD.AddDevice(0, 0, kTestType, ADF_CHANNEL_DEVICE);
        m_app.m_Setting.m_strProgramFolder = ProgramFolder();
        // The recording sink accepts this many bytes, and WaitForBytes waits for this count; the
        // alarm test doubles it to wait for a second round.
        m_record->capacity = 4 * kAlarmBufferBytes;
    }
    ~MainWindow() override
    {
        // The window goes first, while g_lpApp still points at the fixture's state.
        m_dlg.reset();
        g_lpApp = nullptr;
    }

    MainWindowLinks Links()
    {
        MainWindowLinks links;
        // Any other type yields no descriptors, which the window must handle.
        links.typeButtons = [](uint8_t type) { return type == kTestType ? &TestDescriptors() : nullptr; };
        links.deviceTime = [] { return DeviceTime{2024, 2, 29, 23, 59, 58}; };
        // Every panel state change is appended in call order, so tests can compare the whole
        // sequence.
        links.setFunctionPanelButtonStateByMask = [this](uint32_t mask, int state) {
            m_panelStates.push_back({mask, state});
        };
        links.alarmSinks = RecordingSinkFactory(m_record);
        return links;
    }

    // The window as the start builds it, for `mode` and the user's level.
    CVexloDlg &Build(uint16_t mode, uint16_t level, uint8_t userClass, bool unfolded)
    {
        // Level and class are set before construction; the order of the calls that follow matches
        // the start, and skins must be loaded before rights and layout are applied.
        m_app.w_UserLevel = level;
        m_app.m_byUserClass = userClass;
        m_dlg = std::make_unique<CVexloDlg>(Links());
        m_app.m_wLayoutMode = mode; // the start's first mode, set after construction
        m_dlg->CreateButtons();
        EXPECT_EQ(m_dlg->LoadSkinBitmaps(), 1);
        m_dlg->CreateTitleBarButtons(mode, 1);
        m_dlg->ApplyUserClassRights();
        m_dlg->SetPanelUnfolded(unfolded);
        m_dlg->SetupLayout();
        m_dlg->show();
        // Waiting for exposure makes later grabs and geometry checks see a shown, laid-out window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get(), kUntestedWaitMs));
        return *m_dlg;
    }

    AppState m_app;
    ScopedTimeScale m_scale{0.01};
    std::shared_ptr<AudioRecord> m_record = std::make_shared<AudioRecord>();
    // Filled by the setFunctionPanelButtonStateByMask link as (mask, state) pairs.
    std::vector<std::pair<uint32_t, int>> m_panelStates;
    std::unique_ptr<CVexloDlg> m_dlg;
};

struct FamilyAndClass {
    uint16_t mode;
    uint8_t userClass;
};

class MainWindowLayout : public MainWindow, public ::testing::WithParamInterface<FamilyAndClass> {};

TEST_P(MainWindowLayout, ButtonsShownPlacedAndEnabledAsTheTablesSay)
{
    const auto [mode, userClass] = GetParam();
    // Indexed by user class: class 0 gets level 30, class 1 level 20, class 2 level 0 and class 3
    // level 10.
    const uint16_t levels[4] = {30, 20, 0, 10};
    CVexloDlg &dlg = Build(mode, levels[userClass], userClass, true);
    const int family = mode; // modes 0-3 are the four families
    // Families 0 and 2 are the wide ones; for example, the third title button (k = 2) sits at x =
    // 663 + 34 = 697 in them, and at 311 + 34 = 345 in the narrow ones.
    const bool large = family == 0 || family == 2;

    const QSize sizes[4] = {{722, 680}, {370, 461}, {722, 776}, {370, 509}};
    EXPECT_EQ(dlg.size(), sizes[family]);
    // The window is shaped, so its mask must hold something.
    EXPECT_FALSE(dlg.mask().isEmpty());
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        CVtxButton &title = dlg.TitleButton(k);
        EXPECT_EQ(title.ControlId(), 8200 + k);
        EXPECT_EQ(title.geometry(), QRect((large ? 663 : 311) + 17 * k, 8, 13, 13));
        EXPECT_TRUE(title.isVisible());
        EXPECT_TRUE(title.IsLoaded());
    }
    EXPECT_EQ(dlg.PowerButton().geometry(), large ? QRect(558, 34, 26, 26) : QRect(206, 35, 26, 26));
    // Only class 0 gets faces on the power button.
    EXPECT_EQ(dlg.PowerButton().IsLoaded(), userClass == 0);

    const QRect unfold[4] = {{345, 571, 32, 32}, {166, 329, 32, 32}, {345, 668, 32, 32}, {166, 377, 32, 32}};
    const QRect fold[4] = {{345, 643, 32, 32}, {166, 424, 32, 32}, {345, 740, 32, 32}, {166, 472, 32, 32}};
    EXPECT_EQ(dlg.UnfoldButton().geometry(), unfold[family]);
    EXPECT_EQ(dlg.FoldButton().geometry(), fold[family]);
    // The guest may neither fold nor unfold.
    const bool foldRights = userClass != 2;
    EXPECT_EQ(dlg.UnfoldButton().isEnabled(), foldRights);
    EXPECT_EQ(dlg.FoldButton().isEnabled(), foldRights);
    EXPECT_EQ(dlg.FoldButton().isVisible(), foldRights);
    EXPECT_TRUE(dlg.FoldButton().IsLoaded());

    const PanelDescriptors &d = TestDescriptors();
    // Descriptor rectangles store right and bottom as coordinates, so width is right − left; the
    // grid rectangles become 21 × 23 QRects.
    auto rectOf = [&](int i) {
        const DescriptorRect &r = d[i].rects[family];
        return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    };
    struct Expect {
        int index;
        bool visible;
        bool enabled;
    };
    const Expect expects[] = {
        {0, true, true},
        {1, true, false},
        {2, userClass == 0, true},                   // administrator only
        {3, userClass == 0 || userClass == 1, true}, // rank 30 or more
        {54, true, true},
        {60, true, true},
    };
    for (const Expect &e : expects) {
        SCOPED_TRACE(e.index);
        CVtxButton &button = dlg.PanelButton(e.index);
        EXPECT_EQ(button.ControlId(), d[e.index].controlId);
        EXPECT_EQ(button.geometry(), rectOf(e.index));
        EXPECT_EQ(button.isVisible(), e.visible);
        EXPECT_EQ(button.isEnabled(), e.enabled);
        EXPECT_EQ(button.IsLoaded(), e.enabled); // a disabled key gets no faces from these passes
    }
    // Key 4 is enabled but lacks BDF_SHOWN; key 5 has no flags.
    EXPECT_FALSE(dlg.PanelButton(4).isVisible()); // not shown for this type
    EXPECT_FALSE(dlg.PanelButton(5).isVisible());
    EXPECT_EQ(dlg.PanelButton(60).toolTip(), QStringLiteral("PTZ_CONTROL_ON"));
    ASSERT_TRUE(dlg.VideoArea());
    // The video area must match the rcVideo rectangle of the row that the layout table holds for
    // this mode.
    EXPECT_EQ(dlg.VideoArea()->geometry(), ToQRect(LayoutRowOf(mode).rcVideo));

    const char *familyNames[4] = {"N_VGA", "N_QVGA", "P_VGA", "P_QVGA"};
    // For example, family 1 with class 2 saves mainwnd-N_QVGA-class2.png.
    const QString file = Artifacts() + QStringLiteral("/mainwnd-%1-class%2.png")
                                           .arg(QLatin1String(familyNames[family]))
                                           .arg(userClass);
    EXPECT_TRUE(dlg.grab().save(file));
}

// Sixteen cases: each of the four families combined with each of the four user classes.
INSTANTIATE_TEST_SUITE_P(FamiliesAndClasses, MainWindowLayout,
                         ::testing::Values(FamilyAndClass{0, 0}, FamilyAndClass{0, 1}, FamilyAndClass{0, 2},
                                           FamilyAndClass{0, 3}, FamilyAndClass{1, 0}, FamilyAndClass{1, 1},
                                           FamilyAndClass{1, 2}, FamilyAndClass{1, 3}, FamilyAndClass{2, 0},
                                           FamilyAndClass{2, 1}, FamilyAndClass{2, 2}, FamilyAndClass{2, 3},
                                           FamilyAndClass{3, 0}, FamilyAndClass{3, 1}, FamilyAndClass{3, 2},
                                           FamilyAndClass{3, 3}),
                         [](const auto &info) {
                             // Test names come out like mode1_class2.
                             return "mode" + std::to_string(info.param.mode) + "_class" +
                                    std::to_string(info.param.userClass);
                         });

TEST_F(MainWindow, FoldedUnfoldedAndOtherModes)
{
    // Mode 12 starts folded; no panel key may show, and unfolding adds 72 pixels of height, from
    // 608 to 680.
    CVexloDlg &dlg = Build(12, 30, 0, false);
    dlg.move(100, 50);
    EXPECT_EQ(dlg.size(), QSize(722, 608));
    for (int i = 0; i < kPanelButtonCount; ++i)
        EXPECT_FALSE(dlg.PanelButton(i).isVisible()) << i;

    dlg.SetPanelUnfolded(true);
    dlg.SetupLayout();
    EXPECT_EQ(dlg.size(), QSize(722, 680));
    EXPECT_EQ(dlg.pos(), QPoint(100, 50)); // the window keeps its place
    EXPECT_TRUE(dlg.PanelButton(0).isVisible());

    // Modes 4 and 17 place the panel at the NTSC and PAL QVGA rectangles.
    for (const auto &[mode, family] : {std::pair<uint16_t, int>{4, 1}, {17, 3}}) {
        SCOPED_TRACE(mode);
        m_app.m_wLayoutMode = mode;
        dlg.SetupLayout();
        // Key 0 must move to the rectangle of the family that the mode maps to, and the window
        // must take that family's size.
        const DescriptorRect &r = TestDescriptors()[0].rects[family];
        EXPECT_EQ(dlg.PanelButton(0).geometry().topLeft(), QPoint(r.left, r.top));
        EXPECT_EQ(dlg.size(), family == 1 ? QSize(370, 461) : QSize(370, 509));
    }

    // Folding again must hide every key, even after the mode changes.
    dlg.SetPanelUnfolded(false);
    dlg.SetupLayout();
    for (int i = 0; i < kPanelButtonCount; ++i)
        EXPECT_FALSE(dlg.PanelButton(i).isVisible()) << i;
}

TEST_F(MainWindow, MultiChannelDeviceHidesThePtzControl)
{
    m_app.m_bMultiChannel = 1;
    CVexloDlg &dlg = Build(0, 30, 0, true);
    // With a multi-channel device the PTZ key is hidden while other panel keys still show;
    // clearing the flag and laying out again brings it back.
    EXPECT_FALSE(dlg.FindControl(8312)->isVisible());
    EXPECT_TRUE(dlg.PanelButton(0).isVisible());
    m_app.m_bMultiChannel = 0;
    dlg.SetupLayout();
    EXPECT_TRUE(dlg.FindControl(8312)->isVisible());
}

TEST_F(MainWindow, ReLoginThreadPutsThePtzControlBackToItsFirstState)
{
    CVexloDlg &dlg = Build(0, 30, 0, true);
    CVtxButton &ptz = *dlg.FindControl(8312);
    // The first-state picture, kept to compare against after the reset.
    const QImage first = ptz.grab().toImage();
    ptz.SetState(1);
    ASSERT_NE(ptz.grab().toImage(), first);
    std::thread relogin([&] { dlg.ResetPtzControlButton(); });
    relogin.join();
    // The state changes at once on the worker's call; only the repaint waits for the event loop,
    // so the picture is compared after processEvents.
    EXPECT_EQ(ptz.State(), 0);
    QCoreApplication::processEvents(); // the repaint the worker queued
    EXPECT_EQ(ptz.grab().toImage(), first);
}

TEST_F(MainWindow, LayoutApplyAndTurboFaces)
{
    // Started in mode 6 (families B and D): no family pass until the first picture.
    CVexloDlg &dlg = Build(6, 30, 0, true);
    EXPECT_TRUE(dlg.PanelButton(0).IsLoaded()); // the start pass: enabled buttons
    EXPECT_FALSE(dlg.PanelButton(1).IsLoaded()); // disabled: no faces at start
    // Turbo on and mode 3 set before the direct call; the PAL QVGA pass returns 1, gives the
    // family 3 size, and skins key 54 (always skinned) without changing its push style.
    m_app.m_bTurbo = 1;
    m_app.m_wLayoutMode = 3;
    EXPECT_EQ(dlg.ApplyLayoutPalQvga(), 1);
    EXPECT_EQ(dlg.size(), QSize(370, 509));
    EXPECT_TRUE(dlg.PanelButton(54).IsLoaded());
    EXPECT_EQ(dlg.PanelButton(54).Style(), VTXBS_PUSH);
}

TEST_F(MainWindow, MissingSkinFilesLeaveButtonsWithoutFaces)
{
    // A program folder whose skins lack the first title button and a status bar.
    TempDir folder;
    // Copies the whole skin folder into a temporary program folder, then removes two bitmaps;
    // ScopedEnv points the program folder there for this test only.
    std::filesystem::copy(ProgramFolder() + "BMP", folder / "BMP", std::filesystem::copy_options::recursive);
    std::filesystem::remove(folder / "BMP/Title_Bar_Hide.bmp");
    std::filesystem::remove(folder / "BMP/VGA_Status_Bar.bmp");
    ScopedEnv env("VEXLO_PROGRAM_FOLDER", folder.Path() + "/");

    m_app.m_wLayoutMode = 0;
    m_dlg = std::make_unique<CVexloDlg>(Links());
    CVexloDlg &dlg = *m_dlg;
    dlg.CreateButtons();
    // A missing file makes the skin load report 0, yet the load goes on with the rest.
    EXPECT_EQ(dlg.LoadSkinBitmaps(), 0);
    dlg.CreateTitleBarButtons(0, 1);
    EXPECT_FALSE(dlg.TitleButton(0).IsLoaded());
    EXPECT_TRUE(dlg.TitleButton(1).IsLoaded()); // the pass goes on
    EXPECT_TRUE(dlg.FoldButton().IsLoaded());
    dlg.SetupLayout();
    dlg.show();
    EXPECT_FALSE(dlg.grab().isNull()); // painting skips what is missing
}

// Records each message box together with the window's status text at that moment.
class OrderNotifier final : public Notifier {
public:
    // Installs itself as the notifier and keeps the previous one, which the destructor restores.
    explicit OrderNotifier(const CVexloDlg *&dlg) : m_dlg(dlg) { m_previous = SetNotifier(this); }
    ~OrderNotifier() override { SetNotifier(m_previous); }
    // The status text is read while the message box is shown, so each entry tells what status the
    // window had when that message arrived.
    void ShowMessage(const std::string &text) override { seen.push_back(text + " | " + m_dlg->StatusText()); }
    bool AskYesNo(const std::string &) override { return false; }
    std::vector<std::string> seen;

private:
    // A reference to the caller's pointer, so that pointer must outlive this notifier.
    const CVexloDlg *&m_dlg;
    Notifier *m_previous;
};

TEST_F(MainWindow, PrivateMessagesFromAWorkerArriveInOrder)
{
    CVexloDlg &dlg = Build(0, 30, 0, false);
    // Declared before the notifier so it outlives the reference the notifier keeps.
    const CVexloDlg *window = &dlg;
    OrderNotifier notes(window);
    constexpr int kRounds = 50;
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i) {
            // Each round posts a status of i seconds, then a message box (4096 for odd i, 4116 for
            // even), then a user message; for i = 7 the box must show "Load alarm audio file is
            // failed" alongside "ESCAPED TIME:  00:07".
            PostPrivateMessage(&dlg, WM_SHOWSTATUS, static_cast<uint64_t>(i), 0);
            PostPrivateMessage(&dlg, WM_SHOWMESSAGE, i % 2 ? 4096 : 4116, 0);
            PostPrivateMessage(&dlg, i % 2 ? WM_USER_5 : WM_USER_9, 1, 1);
        }
    });
    worker.join();
    // Waits until one box per round has been recorded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notes.seen.size() == kRounds; }, kUntestedWaitMs));
    for (int i = 0; i < kRounds; ++i) {
        // Seconds below 10 get a leading zero; i stays below 50, so the minutes stay at 00.
        const std::string status = "ESCAPED TIME:  00:" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        const std::string text = i % 2 ? "Load alarm audio file is failed" : "Snapshot is failed,please check snapshot path is valid.";
        EXPECT_EQ(notes.seen[i], text + " | " + status) << i;
    }
}

TEST_F(MainWindow, StatusTextFromThreeThreadsIsNeverTorn)
{
    CVexloDlg &dlg = Build(0, 30, 0, false);
    // Three long texts of different lengths and contents, so a read that mixes two writes matches
    // none of them.
    const std::string texts[3] = {std::string(4000, 'a'), "FR:25.00 fps " + std::string(3000, 'b'),
                                  std::string(5000, 'c')};
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t) {
        writers.emplace_back([&, t] {
            while (!stop)
                dlg.SetStatusText(texts[t]);
        });
    }
    // Header and alarm texts change at the same time, so the painter and the status reads run
    // against writes to all the texts.
    std::thread headers([&] {
        while (!stop) {
            dlg.SetHeaderText("HU: text");
            dlg.ClearHeaderAndAlarmText();
            dlg.SetAlarmText("3");
        }
    });
    int reads = 0;
    for (; reads < 2000; ++reads) {
        const std::string s = dlg.StatusText();
        // A read must be empty or exactly one whole text.
        ASSERT_TRUE(s.empty() || s == texts[0] || s == texts[1] || s == texts[2]) << "torn at read " << reads;
        // Every 200th read also paints, ten paints in all.
        if (reads % 200 == 0)
            dlg.grab(); // the painter reads the same texts
        QCoreApplication::processEvents();
    }
    // Writers loop until this flag is set and are joined before the strings they write go out of
    // scope.
    stop = true;
    for (std::thread &w : writers)
        w.join();
    headers.join();
}

TEST_F(MainWindow, ShowStatusMessages)
{
    CVexloDlg &dlg = Build(0, 30, 0, false);
    // A lParam of 125 seconds becomes "02:05"; of the status codes that follow, two reach the
    // panel link, as (1, 0) then (1, 1).
    PostPrivateMessage(&dlg, WM_SHOWSTATUS, 125, 0);
    PostPrivateMessage(&dlg, WM_SHOWSTATUS, 0, 5);
    PostPrivateMessage(&dlg, WM_SHOWSTATUS, 0, 6);
    PostPrivateMessage(&dlg, WM_SHOWSTATUS, 0, 8);
    PostPrivateMessage(&dlg, WM_SHOWSTATUS, 0, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_panelStates.size() == 2; }, kUntestedWaitMs));
    // Drains any of the posted messages still queued after the panel calls were seen.
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.StatusText(), "ESCAPED TIME:  02:05");
    EXPECT_EQ(m_panelStates, (std::vector<std::pair<uint32_t, int>>{{1, 0}, {1, 1}}));

    // In full screen the texts are lost, not kept for later.
    dlg.SetFullScreen(true);
    // In full screen the message returns 0 and the status keeps its old text; SetStatusText is
    // dropped as well.
    EXPECT_EQ(dlg.OnPrivateMessage(WM_SHOWSTATUS, 0, 1), 0);
    dlg.SetStatusText("Start to get image!!");
    EXPECT_EQ(dlg.StatusText(), "ESCAPED TIME:  02:05");
    dlg.SetFullScreen(false);
    // Status code 1 gives "Start login" once full screen is left.
    dlg.OnPrivateMessage(WM_SHOWSTATUS, 0, 1);
    EXPECT_EQ(dlg.StatusText(), "Start login");
}

// Records what the window repaints.
class PaintedRegion : public QObject {
public:
    // Adds the region of every paint event and returns false, so painting still happens.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
    QRegion painted;
};

// A disconnect replaces the frame-rate text: the online-user glyph and its
// count (written past the status bar's right end) are repainted whole, in
// every layout row.
TEST_F(MainWindow, AStatusChangeRepaintsTheWholeStatusArea)
{
    for (uint16_t mode = 0; mode < kLayoutModeCount; ++mode) {
        SCOPED_TRACE("layout mode " + std::to_string(mode));
        CVexloDlg &dlg = Build(mode, 30, 0, false);
        // 255 gives the widest, three-digit count.
        m_app.m_byOnlineUsers = 255; // no lock: no thread of this test reads the copies
        dlg.SetStatusText("FR: 25");
        QCoreApplication::processEvents();
        PaintedRegion paints;
        dlg.installEventFilter(&paints);
        dlg.SetStatusText("Disconnect");
        QCoreApplication::processEvents();
        dlg.removeEventFilter(&paints);
        const LayoutRow &row = LayoutRowOf(mode);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(12);
        // The count's box is worked out as the window is expected to draw it: 12-pixel Arial with
        // its baseline at the indicator's top + 2 + ascent, starting 4 pixels right of the
        // indicator, and clipped to the window since it runs past the status bar.
        const QRect count = QFontMetrics(font)
                                .boundingRect(QStringLiteral("255"))
                                .translated(row.rcIndicator.right + 4, row.rcIndicator.top + 2 + QFontMetrics(font).ascent())
                                .intersected(dlg.rect());
        EXPECT_TRUE(paints.painted.contains(ToQRect(row.rcIndicator)));
        // The whole clipped count box must have been repainted, not just a part of it.
        EXPECT_EQ(paints.painted.intersected(count), QRegion(count)) << "count text not repainted";
    }
}

TEST_F(MainWindow, AlarmSoundMessages)
{
    TempDir files;
    const std::string wav = files / "alarm-test.wav";
    // A 5000-byte PCM sound, short enough to loop within the sink's capacity.
    WriteFileBytes(wav, PcmWav(SoundBytes(5000)));
    m_app.m_Setting.m_strTriggerWavPath = wav;
    RecordingNotifier notes;
    CVexloDlg &dlg = Build(0, 30, 0, false);

    EXPECT_EQ(dlg.OnPrivateMessage(WM_POSTALARMAUDIO, 0, 0), 0);
    // Waits until the sink has taken in its whole capacity, four alarm buffers.
    ASSERT_TRUE(m_record->WaitForBytes(m_record->capacity));
    EXPECT_TRUE(dlg.AlarmAudio().Playing());
    // A second start while this alarm's sound was requested does nothing.
    EXPECT_EQ(dlg.OnPrivateMessage(WM_POSTALARMAUDIO, 0, 0), 0);
    // The sink was opened only once.
    EXPECT_EQ(m_record->opened.size(), 1u);
    // The stop message arrives from the parser's thread.
    std::thread([&] { PostPrivateMessage(&dlg, WM_POSTALARMAUDIO, 0, 2); }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.AlarmAudio().Requested(); }, kUntestedWaitMs));
    // The stop closes the sink exactly once.
    EXPECT_EQ(m_record->closes, 1);
    const std::vector<uint8_t> played = m_record->Bytes();
    const std::string sound = SoundBytes(5000);
    // The played bytes repeat the sound from its start; byte 5003, for example, must equal sound
    // byte 3, so the file loops.
    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ(played[i], static_cast<uint8_t>(sound[i % 5000])) << i;

    // Stop, then start: it plays again.
    {
        // The capacity is changed under the record's mutex because the sink's thread reads it;
        // doubling it means the next wait needs new bytes.
        std::lock_guard lock(m_record->mutex);
        m_record->capacity *= 2;
    }
    EXPECT_EQ(dlg.OnPrivateMessage(WM_POSTALARMAUDIO, 0, 0), 0);
    ASSERT_TRUE(m_record->WaitForBytes(m_record->capacity));
    EXPECT_EQ(dlg.OnPrivateMessage(WM_POSTALARMAUDIO, 0, 2), 0);
    // Successful playback shows no message box.
    EXPECT_TRUE(notes.Shown().empty());

    // A file that is not PCM: text 4096, and -1.
    WriteFileBytes(wav, RiffFile({{"fmt ", FormatBody(3, 1, 8000, 32)}, {"data", SoundBytes(64)}}));
    EXPECT_EQ(dlg.OnPrivateMessage(WM_POSTALARMAUDIO, 0, 0), -1);
    EXPECT_EQ(notes.Shown(), std::vector<std::string>{"Load alarm audio file is failed"});
    EXPECT_FALSE(dlg.AlarmAudio().Requested());
}

TEST_F(MainWindow, AlarmSoundWithoutASoundDevice)
{
    TempDir files;
    m_app.m_Setting.m_strTriggerWavPath = files / "alarm-test.wav";
    WriteFileBytes(m_app.m_Setting.m_strTriggerWavPath, PcmWav(SoundBytes(100)));
    // The sink refuses to open; the start still returns 0 and the playing thread must finish by
    // itself.
    m_record->openFails = true;
    CVexloDlg &dlg = Build(0, 30, 0, false);
    EXPECT_EQ(dlg.OnPrivateMessage(WM_POSTALARMAUDIO, 0, 0), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_app.h_PlayAudioWavThread.Finished(); }, kUntestedWaitMs));
    EXPECT_EQ(dlg.OnPrivateMessage(WM_POSTALARMAUDIO, 0, 2), 0);
    // Nothing reached the sink.
    EXPECT_TRUE(m_record->bytes.empty());
}

TEST_F(MainWindow, InfoAreaFollowsThePointer)
{
    CVexloDlg &dlg = Build(0, 30, 0, false); // info area (542, 7) to (662, 21)
    struct Case {
        int x, y;
        uint8_t show;
    };
    // Both corners of the area count as inside (0), and one pixel past the right edge is outside
    // (1); the last case leaves the flag at 0 for the full-screen check.
    for (const Case &c : {Case{542, 7, 0}, Case{662, 21, 0}, Case{663, 21, 1}, Case{10, 10, 1}, Case{600, 15, 0}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        m_app.m_iMouseX = c.x;
        m_app.m_iMouseY = c.y;
        EXPECT_EQ(dlg.OnPrivateMessage(WM_SHOWINFOAREA, 0, 0), 1);
        // The device time shows only while the pointer is outside the info area.
        EXPECT_EQ(m_app.m_bShowDeviceTime, c.show);
    }
    dlg.SetFullScreen(true);
    m_app.m_iMouseX = 10;
    dlg.OnPrivateMessage(WM_SHOWINFOAREA, 0, 0);
    EXPECT_EQ(m_app.m_bShowDeviceTime, 0); // unchanged in full screen
}

QRgb Pixel(const QImage &image, QPoint p)
{
    // Drops the alpha byte so only the colour is compared.
    return image.pixel(p) & 0xFFFFFF;
}

TEST_F(MainWindow, PaintsBevelAndIndicators)
{
    CVexloDlg &dlg = Build(0, 30, 0, false); // video 42, 96, 682, 552; indicator 685, 65, 698, 81
    dlg.SetStatusText("Start to get image!!");
    QImage plain = dlg.grab().toImage();
    // One pixel on each side of the bevel around the video rectangle: black two pixels out at the
    // top, dark grey just inside, mid grey at the inner bottom right, and white at the outer
    // bottom right.
    EXPECT_EQ(Pixel(plain, {40, 94}), 0x000000u);
    EXPECT_EQ(Pixel(plain, {683, 94}), 0x000000u);
    EXPECT_EQ(Pixel(plain, {41, 95}), 0x333333u);
    EXPECT_EQ(Pixel(plain, {682, 552}), 0x666666u);
    EXPECT_EQ(Pixel(plain, {683, 553}), 0xFFFFFFu);
    EXPECT_EQ(Pixel(plain, {41, 553}), 0xFFFFFFu);

    // A frame-rate status shows the online-users picture at the indicator; any
    // other text hides it again at the next repaint.
    const QImage online = QImage(QString::fromStdString(ProgramFolder() + skins::kMainOnlineIcon));
    // The indicator of row 0 as a QRect: 698 − 685 = 13 wide and 81 − 65 = 16 high.
    const QRect indicator(685, 65, 13, 16);
    dlg.SetStatusText("FR:25.00 fps DR:800 kbps ");
    const QImage withIcon = dlg.grab().toImage();
    // The icon file is converted to the grab's format so the pixel comparison depends on colour
    // alone.
    EXPECT_EQ(withIcon.copy(indicator), online.convertToFormat(withIcon.format()));
    dlg.SetStatusText("Start login");
    EXPECT_EQ(dlg.grab().toImage().copy(indicator), plain.copy(indicator));

    // An alarm text shows the alarm picture 34 pixels left of the indicator.
    const QImage alarm = QImage(QString::fromStdString(ProgramFolder() + skins::kMainAlarmIcon));
    dlg.SetAlarmText("2");
    const QImage withAlarm = dlg.grab().toImage();
    // The alarm picture starts at x = 685 − 34 = 651.
    EXPECT_EQ(withAlarm.copy(indicator.translated(-34, 0)), alarm.convertToFormat(withAlarm.format()));
    dlg.ClearHeaderAndAlarmText();
    EXPECT_EQ(dlg.grab().toImage().copy(indicator.translated(-34, 0)), plain.copy(indicator.translated(-34, 0)));
}

TEST_F(MainWindow, LeavePtzMakesTheFirstChannelDeviceCurrent)
{
    // An RS485 device made current together with hot-point mode 2 sets up the case that
    // WM_LEAVEPTZ leaves.
    m_app.C_ControlD.AddDevice(2400, 5, 18, ADF_RS485_DEVICE);
    ASSERT_EQ(m_app.C_ControlD.MakeCurrent(ADF_RS485_DEVICE, 0), 0);
    m_app.m_byHotPointMode = 2;
    CVexloDlg &dlg = Build(0, 30, 0, false);
    dlg.OnPrivateMessage(WM_LEAVEPTZ, 0, 0);
    // Device 0, the channel device, becomes current, and the hot-point mode drops to 1.
    EXPECT_EQ(m_app.C_ControlD.Current(), 0);
    EXPECT_EQ(m_app.m_byHotPointMode, 1);
    // Already on a channel device: nothing changes.
    m_app.m_byHotPointMode = 2;
    dlg.OnPrivateMessage(WM_LEAVEPTZ, 0, 0);
    EXPECT_EQ(m_app.m_byHotPointMode, 2);
}

TEST_F(MainWindow, EscapeKeepsTheWindowAndCloseEndsIt)
{
    CVexloDlg &dlg = Build(0, 30, 0, false);
    // Neither Escape nor the two commands may close the window.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    dlg.OnCommand(1198); // the cancel operation does nothing
    dlg.OnCommand(1001);
    EXPECT_TRUE(dlg.isVisible());
    // The life-time thread's close request, from its own thread.
    std::thread([&] { dlg.PostCloseRequest(); }).join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, kUntestedWaitMs));
}

TEST_F(MainWindow, AboutBoxOnSystemCommand)
{
    CVexloDlg &dlg = Build(0, 30, 0, false);
    bool shown = false;
    // OnSysCommand(0x13) runs a modal About box; this timer fires inside that modal loop and
    // accepts the box, without which the call would not return.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dlg, [&] {
        if (auto *about = qobject_cast<CAboutDialog *>(QApplication::activeModalWidget())) {
            shown = true;
            about->accept();
        }
    });
    poll.start(10);
    dlg.OnSysCommand(0x13);
    poll.stop();
    EXPECT_TRUE(shown);
    dlg.OnSysCommand(0x20); // any other system command: nothing modal
}

TEST_F(MainWindow, StartPublishesPlacesAndBuildsTheWindow)
{
    m_app.w_UserLevel = 20;
    m_app.m_byUserClass = 1;
    m_dlg = std::make_unique<CVexloDlg>(Links());
    m_app.m_wLayoutMode = 2;
    // OnInitDialog does the whole start itself and returns 1.
    EXPECT_EQ(m_dlg->OnInitDialog(), 1);
    // The start publishes the window in the application state, and destruction clears it again.
    EXPECT_EQ(m_app.m_pMainDialog.load(), static_cast<IMainWindow *>(m_dlg.get()));
    EXPECT_EQ(m_dlg->geometry(), QRect(0, 0, 722, 705));
    EXPECT_TRUE(m_dlg->TitleButton(2).IsLoaded());
    EXPECT_TRUE(m_dlg->PowerButton().isHidden());
    // Class 1 leaves the power button hidden and without faces.
    EXPECT_FALSE(m_dlg->PowerButton().IsLoaded()); // not the supervisor
    EXPECT_FALSE(m_dlg->WorkArea().isEmpty());
    EXPECT_EQ(m_dlg->VideoOrigin(), QPoint(42, 96));
    m_dlg.reset();
    EXPECT_EQ(m_app.m_pMainDialog.load(), nullptr);
}

TEST_F(MainWindow, WorkerCallsAreQueuedToTheWindow)
{
    CVexloDlg &dlg = Build(0, 30, 0, true);
    m_app.m_wLayoutMode = 3; // as the video-size mode sets it before its call
    // A manual-reset event, set by the last queued call; once it is set, the calls queued before
    // it have run.
    auto done = std::make_shared<Event>(Event::Reset::Manual);
    std::thread([&] {
        // All four calls come from a worker thread and must only be queued to the window.
        dlg.LayoutTarget().ApplyLayoutPalQvga();
        dlg.ShowStatus(0, "", 125);
        dlg.SetFunctionPanelButtonStateByMask(4, 1);
        dlg.ApplyDeviceModified(done);
    }).join();
    // Right after the join the window still has its family 0 size, so none of the work ran on the
    // worker.
    EXPECT_EQ(dlg.size(), QSize(722, 680)); // nothing of it ran on the worker
    ASSERT_TRUE(QTest::qWaitFor([&] { return done->IsSet(); }, kUntestedWaitMs));
    EXPECT_EQ(dlg.size(), QSize(370, 509));
    EXPECT_EQ(dlg.StatusText(), "ESCAPED TIME:  02:05");
    EXPECT_EQ(m_panelStates, (std::vector<std::pair<uint32_t, int>>{{4, 1}}));
}

} // namespace
