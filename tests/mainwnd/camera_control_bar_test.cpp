#include "mainwnd/camera_control.h"
#include "mainwnd/camera_control_bar.h"

#include "core/app_state.h"
#include "liveview/parser_effects.h"
#include "liveview/receive_harness.h"
#include "net/cgi_channel.h"
#include "net/sim_fixture.h"
#include "sim_server.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"
#include "ui/vtx_button.h"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

using namespace vexlo;
using Bar = CCameraControlBar;

namespace {

// ---- The mode byte and the requests ----

TEST(CameraControl, ModeByteAndRequests)
{
    const struct {
        uint64_t wParam;
        CameraMode mode;
    } modes[] = {
        {0x00, {0, false, false}}, {0x03, {3, false, false}}, {0xC5, {5, true, true}},
        {0x80, {0, true, false}},  {0x4F, {15, false, true}}, {0x1F3, {3, true, true}}, // bits above 7 ignored
    };
    for (const auto &c : modes) {
        SCOPED_TRACE(c.wParam);
        EXPECT_EQ(DecodeCameraMode(c.wParam), c.mode);
    }

    EXPECT_STREQ(BuildZoomRequest("S1", 3).GetRequestBuffer(), "/OV9653Zoom.cgi?Cookie=S1&MODE=3");
    EXPECT_STREQ(BuildZoomRequest("", 0).GetRequestBuffer(), "/OV9653Zoom.cgi?MODE=0");
    const struct {
        bool h, v;
        const char *horizontal, *vertical;
    } mirrors[] = {
        {false, false, "/OV9653Rotate.cgi?HR=1&VR=0", "/OV9653Rotate.cgi?VR=1&HR=0"},
        {true, false, "/OV9653Rotate.cgi?HR=0&VR=0", "/OV9653Rotate.cgi?VR=1&HR=1"},
        {false, true, "/OV9653Rotate.cgi?HR=1&VR=1", "/OV9653Rotate.cgi?VR=0&HR=0"},
        {true, true, "/OV9653Rotate.cgi?HR=0&VR=1", "/OV9653Rotate.cgi?VR=0&HR=1"},
    };
    for (const auto &c : mirrors) {
        SCOPED_TRACE(std::to_string(c.h) + std::to_string(c.v));
        const CameraMode reported{0, c.h, c.v};
        EXPECT_STREQ(BuildHorizontalFlipRequest("", reported).GetRequestBuffer(), c.horizontal);
        EXPECT_STREQ(BuildVerticalFlipRequest("", reported).GetRequestBuffer(), c.vertical);
    }
}

// ---- The bar ----

// A family-C device in the simulator with the state object pointed at it.
class CameraBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        devicesim::SimOptions options;
        options.model = "K5L1";
        options.control = false;
        std::string error;
        ASSERT_TRUE(m_sim.Start(options, &error)) << error;
    }
    void TearDown() override
    {
        g_ParserEffects.SetHooks({});
        m_sim.Stop();
    }

    std::string LastTarget() { return test::LastCommandTarget(m_sim.Log()); }
    size_t RequestCount() { return m_sim.Log().Entries().size(); }
    // The zoom buttons' states, "100000" for mode 0.
    static std::string Faces(const Bar &bar)
    {
        std::string s;
        for (int i = 0; i < 6; ++i)
            s += std::to_string(bar.Button(Bar::IDC_FULL_FRAME + i)->State());
        return s;
    }
    static void Click(Bar &bar, int id) { QTest::mouseClick(bar.Button(id), Qt::LeftButton); }

    devicesim::DeviceSim m_sim;
    test::RecordingNotifier m_notifier;
};

TEST_F(CameraBar, ExistsOnlyForFamilyC)
{
    AppState app;
    g_lpApp = &app;
    const QRect work(0, 0, 1280, 1024);
    for (const char *product : {"K9P2", "K9P6", "K3T1", "K7Z3", "", "K5L1"}) {
        SCOPED_TRACE(product);
        app.m_strProductID = product;
        QWidget main;
        main.setGeometry(300, 200, 722, 608);
        Bar *bar = OpenCameraControlBar(&main, work);
        const bool familyC = std::string(product) == "K5L1";
        EXPECT_EQ(bar != nullptr, familyC);
        EXPECT_EQ(main.findChildren<Bar *>().size(), familyC ? 1u : 0u);
        if (!bar)
            continue;
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(bar->isWindow());
        EXPECT_EQ(bar->geometry(), QRect(300 - 43, 200, 45, 300)); // docked at the window's left
        EXPECT_FALSE(bar->mask().contains(QPoint(0, 0)));
        for (int i = 0; i < 8; ++i) {
            const CVtxButton *button = bar->Button(Bar::IDC_FULL_FRAME + i);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->geometry(), QRect(6, 10 + 34 * i, 30, 30));
            EXPECT_EQ(button->Style(), i < 6 ? VTXBS_STATES : VTXBS_PUSH);
        }
        EXPECT_EQ(bar->Button(8603)->toolTip(), QStringLiteral("Zoom Left-bottom Quad Frame"));
        EXPECT_EQ(bar->Button(8607)->toolTip(), QStringLiteral("Vertical rotate"));
        EXPECT_EQ(Faces(*bar), "100000");
    }
    g_lpApp = nullptr;
}

// The camera mode reaches the bar the way the running client delivers it: the
// simulator's stream, the receive thread's frame-header parser, its effects'
// hook, the queue to the UI thread.
TEST_F(CameraBar, FollowsTheStreamsModeByteAndSendsItsCommands)
{
    test::Harness h(m_sim.Port());
    h.app.m_strProductID = "K5L1";
    g_FrameHeaderParser.m_bNewHeader = 1;
    QWidget main;
    Bar *bar = OpenCameraControlBar(&main, QRect(0, 0, 1280, 1024));
    ASSERT_NE(bar, nullptr);
    CAppParserEffects::Hooks hooks;
    hooks.postCameraMode = CameraModePoster(bar);
    g_ParserEffects.SetHooks(hooks);
    h.StartThread();

    // Frames until `done` holds (the compose side frees the slots).
    auto framesUntil = [&](const std::function<bool()> &done) {
        std::vector<uint8_t> picture;
        RTPH_Struct record;
        for (int i = 0; i < 300 && !done(); ++i) {
            if (!h.TakeFrame(picture, record))
                return false;
            QCoreApplication::processEvents();
        }
        return done();
    };

    // The stream runs before the first click (the receive thread asks for it
    // on its own time).
    ASSERT_TRUE(QTest::qWaitFor([&] { return RequestCount() != 0; }, test::kUntestedWaitMs));
    ASSERT_EQ(m_sim.Log().Entries().front().target, "/Getvideo.cgi?Cookie=S1d2Ab");

    // A click asks; the faces stay with the device's mode until it reports.
    Click(*bar, 8603);
    EXPECT_EQ(LastTarget(), "/OV9653Zoom.cgi?Cookie=S1d2Ab&MODE=3");
    EXPECT_EQ(Faces(*bar), "100000");
    ASSERT_TRUE(framesUntil([&] { return bar->m_byZoomMode == 3; }));
    EXPECT_EQ(Faces(*bar), "000100");

    Click(*bar, 8606);
    EXPECT_EQ(LastTarget(), "/OV9653Rotate.cgi?Cookie=S1d2Ab&HR=1&VR=0");
    ASSERT_TRUE(framesUntil([&] { return bar->m_bHorizontalFlip == 1; }));
    Click(*bar, 8607); // the reversed key order, H as reported
    EXPECT_EQ(LastTarget(), "/OV9653Rotate.cgi?Cookie=S1d2Ab&VR=1&HR=1");
    ASSERT_TRUE(framesUntil([&] { return bar->m_bVerticalFlip == 1; }));
    Click(*bar, 8600);
    EXPECT_EQ(LastTarget(), "/OV9653Zoom.cgi?Cookie=S1d2Ab&MODE=0");
    ASSERT_TRUE(framesUntil([&] { return bar->m_byZoomMode == 0; }));
    EXPECT_EQ(Faces(*bar), "100000");
    EXPECT_EQ(m_sim.Control("picture camera"), "0 1 1");
    EXPECT_TRUE(m_notifier.Shown().empty());
    ASSERT_TRUE(h.ResetAndWaitLeft());
}

TEST_F(CameraBar, ModeMessagesSetFacesOnlyWhenSomethingChanged)
{
    AppState app;
    g_lpApp = &app;
    app.m_strProductID = "K5L1";
    QWidget main;
    Bar *bar = OpenCameraControlBar(&main, QRect(0, 0, 1280, 1024));
    ASSERT_NE(bar, nullptr);

    EXPECT_EQ(bar->OnCameraMode(0xC5), 0);
    EXPECT_EQ(bar->m_byZoomMode, 5);
    EXPECT_EQ(bar->m_bHorizontalFlip, 1);
    EXPECT_EQ(bar->m_bVerticalFlip, 1);
    EXPECT_EQ(Faces(*bar), "000001");
    // A repeated report changes nothing: a face set in between stays.
    bar->Button(8602)->SetState(1);
    bar->OnCameraMode(0xC5);
    EXPECT_EQ(Faces(*bar), "001001");
    // A mirror change alone sets the faces again.
    bar->OnCameraMode(0x45);
    EXPECT_EQ(Faces(*bar), "000001");
    // A mode without a button presses none.
    bar->OnCameraMode(0x09);
    EXPECT_EQ(bar->m_byZoomMode, 9);
    EXPECT_EQ(Faces(*bar), "000000");

    // Reports queued from another thread land on the UI thread; one for a bar
    // that has gone is dropped.
    const auto post = CameraModePoster(bar);
    std::thread([&] { post(0x02); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(Faces(*bar), "001000");
    std::thread([&] { post(0x04); }).join();
    delete bar;
    QCoreApplication::processEvents();
    g_lpApp = nullptr;
}

TEST_F(CameraBar, MirrorsFollowOnlyTheReportAndFailuresSayTimeout)
{
    AppState app;
    g_lpApp = &app;
    app.m_strProductID = "K5L1";
    app.m_Setting.m_strDeviceAddress = "127.0.0.1";
    app.m_Setting.m_wWebPort = m_sim.Port();
    g_szSessionID.Clear();
    QWidget main;
    Bar *bar = OpenCameraControlBar(&main, QRect(0, 0, 1280, 1024));
    ASSERT_NE(bar, nullptr);

    // Pressed twice before any report: the same request twice.
    Click(*bar, 8606);
    EXPECT_EQ(LastTarget(), "/OV9653Rotate.cgi?HR=1&VR=0");
    Click(*bar, 8606);
    EXPECT_EQ(LastTarget(), "/OV9653Rotate.cgi?HR=1&VR=0");
    EXPECT_EQ(bar->m_bHorizontalFlip, 0);
    bar->OnCameraMode(0x80);
    Click(*bar, 8607);
    EXPECT_EQ(LastTarget(), "/OV9653Rotate.cgi?VR=1&HR=1");
    EXPECT_EQ(RequestCount(), 3u);

    // Enter and Escape neither close the bar nor send anything.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &event);
        EXPECT_TRUE(event.isAccepted());
    }
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(RequestCount(), 3u);
    EXPECT_TRUE(m_notifier.Shown().empty());

    // A device that does not answer: the text, and the faces keep the report.
    m_sim.Stop();
    Click(*bar, 8604);
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"Send command timeout"});
    EXPECT_EQ(Faces(*bar), "100000");
    g_lpApp = nullptr;
}

TEST_F(CameraBar, WithoutItsBackgroundTheBarHasNoButtons)
{
    AppState app;
    g_lpApp = &app;
    app.m_strProductID = "K5L1";
    test::TempDir empty;
    test::ScopedEnv folder("VEXLO_PROGRAM_FOLDER", empty.Path() + "/");
    QWidget main;
    auto *bar = new Bar;
    EXPECT_EQ(bar->Create(&main), 0);
    for (int id = 8600; id <= 8607; ++id)
        EXPECT_EQ(bar->Button(id), nullptr);
    bar->OnCameraMode(0x03); // nothing to set
    bar->grab();
    g_lpApp = nullptr;
}

} // namespace
