// The client's windows as the X server shows them: run by ctest on a virtual X
// display of the test's own (support/on_xvfb), with the xcb platform. Elsewhere
// (the offscreen runs of this program) these tests are skipped.
//
// What the user sees is the root window's picture, not what a window would
// draw if asked: a window drawn into its own buffer but never shown, or shown
// and then painted over, is caught only by reading the screen back. Where a
// window manager stacks the windows, what a window's own raise does is the
// manager's call: the family-C bar is also seen under openbox.
#include "liveview/image_threads.h"
#include "gui/main_window_session.h"

#include "core/helpers.h"
#include "mainwnd/camera_control_bar.h"
#include "mainwnd/core/camera_bar_dock.h"
#include "mainwnd/main_layout.h"
#include "mainwnd/panel_plan.h"
#include "setup/system_dialog.h"
#include "support/qt_app.h"
#include "support/qt_print.h"
#include "support/sheet_exchange_wait.h"
#include "support/x11_desktop.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

#include <mutex>

using namespace vexlo;
using namespace vexlo::test;

namespace {

constexpr int kFullScreen = 8201;
constexpr int kSetup = 1006;
// Waits that end as soon as their condition holds: the house's long bound.
constexpr int kLongMs = static_cast<int>(kUntestedWaitMs);
// A word to the simulator reaches the client behind the frames already on
// their way: ten seconds of the stream are many times what that takes.
constexpr uint32_t kWordFrames = 300;

bool OnXServer()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

// The share of pixels of `window`'s area on the screen (the root window's
// picture) that match its own rendering (within a small tolerance for the X
// server's colour round trip).
double ScreenMatch(QWidget &window)
{
    const QImage own = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown = X11Desktop().RootImage(QRect(window.mapToGlobal(QPoint(0, 0)), window.size()));
    if (shown.size() != own.size() || own.isNull())
        return 0.0;
    qint64 same = 0;
    for (int y = 0; y < own.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(own.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        for (int x = 0; x < own.width(); ++x) {
            if (std::abs(qRed(a[x]) - qRed(b[x])) <= 8 && std::abs(qGreen(a[x]) - qGreen(b[x])) <= 8 &&
                std::abs(qBlue(a[x]) - qBlue(b[x])) <= 8)
                ++same;
        }
    }
    return double(same) / (double(own.width()) * own.height());
}

// Waits until the screen shows `window` as it draws itself, up to `timeoutMs`;
// the last share seen.
double WaitForScreenMatch(QWidget &window, int timeoutMs)
{
    double share = 0.0;
    static_cast<void>(QTest::qWaitFor([&] { return (share = ScreenMatch(window)) > 0.97; }, timeoutMs));
    return share;
}

class OnScreenSession : public MainWindowSession {
protected:
    std::vector<std::string> Device() const override { return {"--model", "K9P4"}; }
    std::string Stream() const override { return "stream form=auto fps=25 res=0 mode=0 repeat=8"; }
    void SetUp() override
    {
        if (!OnXServer())
            GTEST_SKIP() << "runs on an X display of its own (ctest: OnScreen.gui)";
        MainWindowSession::SetUp();
    }
};

// Windows opened over the main window after a round of full screen (a tool
// tip, a message box, the setup sheet) stand on the screen as they draw
// themselves, as ones opened before any full screen.
TEST_F(OnScreenSession, WindowsOpenedOverTheWindowAfterFullScreenAreDrawnOnTheScreen)
{
    ASSERT_TRUE(Connect());
    CVexloDlg &window = *m_window;
    const QRect windowed = window.geometry();

    window.OnCommand(kFullScreen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.geometry() == window.WorkArea(); }, kLongMs));
    ASSERT_TRUE(PictureRuns());
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_FALSE(window.IsFullScreen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.geometry().size() == windowed.size(); }, kLongMs));
    ASSERT_TRUE(PictureRuns());

    {
        SCOPED_TRACE("a tool tip over the picture");
        QToolTip::showText(window.mapToGlobal(QPoint(300, 300)), QStringLiteral("CH 1"), &window);
        QWidget *tip = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->windowType() == Qt::ToolTip && w->isVisible())
                        tip = w;
                return tip && tip->windowHandle() && tip->windowHandle()->isExposed();
            },
            kLongMs));
        EXPECT_GT(WaitForScreenMatch(*tip, kLongMs), 0.97);
        QToolTip::hideText();
    }
    {
        SCOPED_TRACE("a message box over the window");
        QMessageBox box(QMessageBox::Warning, QStringLiteral("vexlo"),
                        QStringLiteral("You should connect the video server first"), QMessageBox::Ok, &window);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, kLongMs));
        ASSERT_TRUE(window.geometry().intersects(box.frameGeometry()));
        EXPECT_GT(WaitForScreenMatch(box, kLongMs), 0.97);
    }

    window.OnCommand(kSetup);
    ASSERT_TRUE(WaitForSetupRead(window, kLongMs));
    MySystemDialog *sheet = window.SystemDialog();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, kLongMs));
    ASSERT_TRUE(window.geometry().intersects(sheet->frameGeometry())) << "the sheet must stand over the window";
    EXPECT_GT(WaitForScreenMatch(*sheet, kLongMs), 0.97);
    // The screen as the user sees it: the sheet over the main window.
    const QRect area = sheet->frameGeometry().united(window.geometry());
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    QDir().mkpath(folder);
    sheet->screen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(folder + QStringLiteral("/setup_sheet_after_full_screen.png"));
}

// The widgets that stand over the full-screen picture: every shown child of
// the window other than the picture itself.
std::vector<QWidget *> OverThePicture(CVexloDlg &window)
{
    std::vector<QWidget *> over;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        if (w->isWindow() || !w->isVisible())
            continue;
        if (w != window.VideoArea() && !window.VideoArea()->isAncestorOf(w))
            over.push_back(w);
    }
    return over;
}

// The device switches to half size while the window is full screen: the
// window keeps the screen with only the picture on it, and Escape brings it
// back in the half-size layout, centred.
TEST_F(OnScreenSession, APictureSizeChangeInFullScreenKeepsTheScreenUntilEscape)
{
    ASSERT_TRUE(Connect());
    CVexloDlg &window = *m_window;
    ASSERT_EQ(g_lpApp->m_wLayoutMode.load(), 0);

    window.OnCommand(kFullScreen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.geometry() == window.WorkArea(); }, kLongMs));
    ASSERT_EQ(m_sim.Control("stream form=auto fps=25 res=1 mode=0 repeat=8"), "OK");
    std::string why;
    ASSERT_TRUE(WithinFrames([] { return g_lpApp->m_wLayoutMode.load() == 1; }, kWordFrames, &why))
        << "the layout stayed " << g_lpApp->m_wLayoutMode.load() << ": " << why;
    ASSERT_TRUE(PictureRuns());
    EXPECT_EQ(window.geometry(), window.WorkArea()) << "the window left the screen in full screen";
    EXPECT_TRUE(window.IsFullScreen());
    EXPECT_EQ(OverThePicture(window).size(), 0u) << "keys or the channel strip stand over the full-screen picture";

    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_FALSE(window.IsFullScreen());
    const QRect half = CentredOnWorkArea(ToQRect(LayoutRowOf(1).rcWindow), window.WorkArea());
    static_cast<void>(QTest::qWaitFor([&] { return window.geometry() == half; }, kLongMs));
    EXPECT_EQ(window.geometry(), half);
    ASSERT_TRUE(PictureRuns());
}

// The window manager a family-C test runs under.
enum class WindowManager { None, Openbox };

// A family-C device, its camera bar made before the window is first shown, as
// the window's start makes it; with no window manager (the windows stand as
// the client stacks them) or under openbox as scripts/run starts it.
class OnScreenFamilyC : public OnScreenSession, public ::testing::WithParamInterface<WindowManager> {
protected:
    std::vector<std::string> Device() const override { return {"--model", "K5L1"}; }
    void SetUp() override
    {
        if (!OnXServer())
            GTEST_SKIP() << "runs on an X display of its own (ctest: OnScreen.gui)";
        if (GetParam() == WindowManager::Openbox) {
            if (OpenboxRun::Program().empty())
                GTEST_SKIP() << "openbox is not installed";
            std::string error;
            ASSERT_TRUE(m_manager.Start(kLongMs, &error)) << error;
        }
        OnScreenSession::SetUp();
    }
    void TearDown() override
    {
        OnScreenSession::TearDown();
        m_manager.Stop();
    }
    void BeforeShow(CVexloDlg &window) override
    {
        // The start knows the product from its query of the device.
        {
            std::lock_guard lock(DeviceIdentityMutex());
            g_lpApp->m_strProductID = "K5L1";
        }
        m_bar = OpenCameraControlBar(&window, window.WorkArea());
    }

    // True once the bar stands docked at the window's frame.
    bool BarDocked(CVexloDlg &window) const
    {
        return m_bar->frameGeometry().topLeft() ==
               CameraBarTopLeft(window.frameGeometry(), m_bar->frameGeometry().size(), window.WorkArea());
    }

    OpenboxRun m_manager;
    CCameraControlBar *m_bar = nullptr; // the window's child
};

// Family C's camera bar stays usable in full screen: on the screen, above the
// picture, before and after a picture-size change; Escape brings the window
// back with the bar docked beside it.
TEST_P(OnScreenFamilyC, TheCameraBarStandsOverTheFullScreenPicture)
{
    ASSERT_TRUE(Connect());
    CVexloDlg &window = *m_window;
    ASSERT_NE(m_bar, nullptr);
    CCameraControlBar &bar = *m_bar;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, kLongMs));
    if (GetParam() == WindowManager::Openbox) {
        // The keys (Escape) still go to the window, not to its bar.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, kLongMs));
    }

    window.OnCommand(kFullScreen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.geometry() == window.WorkArea(); }, kLongMs));
    ASSERT_TRUE(PictureRuns());
    EXPECT_TRUE(window.WorkArea().contains(bar.frameGeometry()));
    EXPECT_GT(WaitForScreenMatch(bar, kLongMs), 0.97) << "the camera bar stands under the picture";

    ASSERT_EQ(m_sim.Control("stream form=auto fps=25 res=1 mode=0 repeat=8"), "OK");
    std::string why;
    ASSERT_TRUE(WithinFrames([] { return g_lpApp->m_wLayoutMode.load() == 13; }, kWordFrames, &why))
        << "the layout stayed " << g_lpApp->m_wLayoutMode.load() << ": " << why;
    ASSERT_TRUE(PictureRuns());
    EXPECT_EQ(window.geometry(), window.WorkArea());
    EXPECT_GT(WaitForScreenMatch(bar, kLongMs), 0.97) << "the camera bar went under the picture";

    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_FALSE(window.IsFullScreen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.geometry().width() < window.WorkArea().width(); }, kLongMs));
    ASSERT_TRUE(PictureRuns());
    EXPECT_TRUE(QTest::qWaitFor([&] { return BarDocked(window); }, kLongMs))
        << "bar at " << ::testing::PrintToString(bar.frameGeometry()) << ", window at "
        << ::testing::PrintToString(window.frameGeometry());
    EXPECT_GT(WaitForScreenMatch(bar, kLongMs), 0.97) << "the camera bar is not on the screen beside the window";
}

INSTANTIATE_TEST_SUITE_P(OnScreen, OnScreenFamilyC,
    ::testing::Values(WindowManager::None, WindowManager::Openbox),
    [](const ::testing::TestParamInfo<WindowManager> &info) {
        return std::string(info.param == WindowManager::Openbox ? "Openbox" : "NoWindowManager");
    });

} // namespace
