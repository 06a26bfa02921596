// The Detection page and the motion-area editor against the simulator program
// with the client's own threads: the editor shows the live pictures the frame
// drawer draws (704, 640 and 352 pixels wide, reduced to 320), cells painted
// and erased with the mouse give the mask bytes, APPLY sends them in DVRLIVE
// exactly as the device's log shows, a refused DVRLIVE shows 4012, and closing
// the editor stops its frame thread. A screenshot of the grid over the video.
#include "mainwnd/vexlo_dlg.h"

#include "app/client_parts.h"
#include "core/app_parts.h"
#include "core/app_state.h"
#include "core/vexlo_app.h"
#include "liveview/frame_drawer.h"
#include "liveview/image_threads.h"
#include "liveview/receive_thread.h"
#include "liveview/video_size_mode.h"
#include "mainwnd/main_window_start.h"
#include "mainwnd/video_surface.h"
#include "net/cgi_channel.h"
#include "recording/recorders.h"
#include "recording/system_config.h"
#include "setup/motion_area_dialog.h"
#include "setup/pages/detection_page.h"
#include "setup/system_dialog.h"

#include "support/devicesim_process.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/scripted_modal_runner.h"
#include "support/sim_request_log.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"
#include "main_window_session.h"
#include "support/sheet_exchange_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

using namespace vexlo;
using namespace vexlo::test;

namespace {

class DetectionSession : public MainWindowSession {
protected:
    void SetUp() override {} // each test starts its own device

    void Start(const std::string &model, const std::string &stream)
    {
        StartWindow({"--model", model}, "stream form=auto fps=25 mode=0 repeat=8 " + stream);
        if (HasFatalFailure())
            return;
        m_window->OnCommand(1002);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_frames >= 5 && !m_window->VideoArea()->ShownImage().isNull(); }, kUntestedWaitMs))
            << m_frames << " frames; " << (m_notifier.Shown().empty() ? "" : m_notifier.Shown().front()) << " "
            << (LoggedTargets(m_log).empty() ? "-" : LoggedTargets(m_log).back());
    }

    // The editor's picture after Setup: the first one the frame thread handed over.
    static bool WaitForPicture(MotionAreaDialog &editor)
    {
        return QTest::qWaitFor([&] { return editor.FrameShown(); }, kUntestedWaitMs);
    }

    static void Click(QWidget *view, QPoint p)
    {
        QTest::mouseMove(view, p);
        QTest::mousePress(view, Qt::LeftButton, {}, p);
        QTest::mouseRelease(view, Qt::LeftButton, {}, p);
    }
    static void Drag(QWidget *view, QPoint from, QPoint to)
    {
        QTest::mouseMove(view, from);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, from + QPoint(1, 1));
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    }
};

std::string BodyOf(const std::string &request)
{
    const size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

} // namespace

TEST_F(DetectionSession, PaintedAndErasedCellsReachTheDeviceInDvrlive)
{
    Start("K9P4", "res=0"); // family A: 640 x 228 fields, drawn doubled to 640 x 456
    ASSERT_EQ(m_sim.Control("refuse DVRLIVE 0"), "OK");
    m_window->OnCommand(1006);
    ASSERT_TRUE(WaitForSetupRead(*m_window));
    QPointer<MySystemDialog> sheet = m_window->SystemDialog();
    ASSERT_TRUE(sheet);
    auto &page = static_cast<DetectionPage &>(*sheet->Page(SetupPage::Detection));
    ASSERT_TRUE(sheet->SetActivePage(&page));
    ASSERT_EQ(page.List()->topLevelItemCount(), 8);

    // The device's mask of channel 3, as the page read it.
    const MotionAreaMask stored = page.m_Rows[2].mask;
    MotionAreaMask painted{};
    ScriptedModalRunner runner([&](QDialog &d) {
        auto &editor = static_cast<MotionAreaDialog &>(d);
        QTest::mouseClick(editor.SetupButton(), Qt::LeftButton);
        EXPECT_FALSE(editor.SetupButton()->isEnabled());
        ASSERT_TRUE(WaitForPicture(editor));
        EXPECT_EQ(editor.Picture().width, 320);
        EXPECT_EQ(editor.Picture().height, 228);
        QWidget *view = editor.GridView();
        Click(view, {5, 5});               // (0, 0): byte 1 0x01
        Click(view, {165, 5});             // (0, 8): byte 0 0x01
        Click(view, {315, 225});           // (11, 15): byte 22 0x80
        Drag(view, {25, 25}, {65, 45});    // rows 1-2, columns 1-3
        Click(view, {5, 5});               // (0, 0) erased again
        painted = editor.m_byMask;
        QTest::mouseMove(view, {105, 105}); // a highlighted cell in the screenshot
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
        QDir().mkpath(folder);
        EXPECT_TRUE(editor.grab().save(folder + QStringLiteral("/motion_area_editor.png")));
        editor.OkButton()->click();
        EXPECT_FALSE(editor.FrameThreadRunning());
    });
    page.SetModalRunner(runner);
    page.List()->setCurrentItem(page.List()->topLevelItem(2));
    QTest::mouseClick(page.EditButton(), Qt::LeftButton);
    ASSERT_EQ(runner.Runs(), 1);

    // Toggled: (0, 8) byte 0 0x01; rows 1-2, columns 1-3 bytes 3 and 5 0x0E;
    // (11, 15) byte 22 0x80; (0, 0) painted and erased.
    MotionAreaMask toggled{};
    toggled[0] = 0x01;
    toggled[3] = 0x0E;
    toggled[5] = 0x0E;
    toggled[22] = 0x80;
    MotionAreaMask expected = stored;
    ToggleMotionCells(expected, toggled);
    EXPECT_EQ(painted, expected);

    std::string sectionBefore;
    {
        AppState &app = *g_lpApp;
        std::lock_guard lock(app.m_csSysCfg);
        sectionBefore.assign(app.m_SysCfgDVRLIVE.begin(), app.m_SysCfgDVRLIVE.end());
    }
    const size_t before = LoggedRequestBytes(m_log).size();
    QTest::mouseClick(sheet->Button(8001), Qt::LeftButton);
        ASSERT_TRUE(WaitForSheetExchange(*sheet));
    std::vector<std::string> writes;
    const auto requests = LoggedRequestBytes(m_log);
    for (size_t i = before; i < requests.size(); ++i)
        if (requests[i].find("/SetSysCfg.cgi?Option=DVRLIVE") != std::string::npos ||
            requests[i].find("/SetSysCfg.cgi?Option=ALARM") != std::string::npos)
            writes.push_back(requests[i]);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].rfind("GET /SetSysCfg.cgi?Option=DVRLIVE&Cookie=", 0), 0u) << writes[0];
    const std::string body = BodyOf(writes[0]);
    ASSERT_EQ(body.size(), 772u);
    EXPECT_EQ(body, sectionBefore);
    EXPECT_EQ(body.substr(388 + 24 * 2, 24), std::string(expected.begin(), expected.end()));
    EXPECT_TRUE(m_notifier.Shown().empty());

    // Refused: 4012.
    ASSERT_EQ(m_sim.Control("refuse DVRLIVE 500"), "OK");
    QTest::mouseClick(sheet->Button(8001), Qt::LeftButton);
        ASSERT_TRUE(WaitForSheetExchange(*sheet));
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"Change System Config is failed"});
}

TEST_F(DetectionSession, EditorReducesWideLivePicturesTo320)
{
    Start("K3T1", "res=0"); // 704 x 240 fields, drawn doubled to 704 x 480
    auto *live = static_cast<LiveViewLink *>(nullptr);
    SetupLiveView link(*g_lpApp);
    live = &link;
    for (const auto &[stream, width, height] : {std::tuple{"res=0", 704, 218}, std::tuple{"res=1", 352, 218}}) {
        SCOPED_TRACE(stream);
        ASSERT_EQ(m_sim.Control(std::string("stream ") + stream), "OK");
        // The live picture follows the new size first.
        const int shownWidth = width; // clang captures no structured binding
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return m_window->VideoArea()->ShownImage().width() == shownWidth; },
                            kUntestedWaitMs));
        MotionAreaDialog editor(nullptr, false, live->VideoMode(), &live->Frames(), 1.0f);
        editor.show();
        editor.OnSetup();
        ASSERT_TRUE(WaitForPicture(editor));
        EXPECT_EQ(editor.Picture().width, 320);
        EXPECT_EQ(editor.Picture().height, height);
        EXPECT_EQ(editor.DrawnView().size(), QSize(320, 228));
        editor.reject();
        EXPECT_FALSE(editor.FrameThreadRunning());
    }
}
