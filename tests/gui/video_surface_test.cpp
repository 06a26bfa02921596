#include "mainwnd/video_surface.h"

#include "core/kernel_mailbox.h"
#include "liveview/frame_drawer.h"
#include "liveview/frame_header_parser.h"
#include "liveview/image_threads.h"
#include "liveview/jpeg_codec.h"
#include "liveview/live_state_fixture.h"
#include "liveview/picture_fixtures.h"
#include "liveview/receive_thread.h"
#include "net/cgi_channel.h"
#include "support/devicesim_process.h"
#include "support/qt_app.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <random>
#include <set>
#include <thread>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;

namespace {

QImage Filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Runs the UI thread's event loop until `done` (bounded only against a hang).
template <typename Predicate>
bool ProcessEventsUntil(Predicate done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < test::kUntestedWaitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A main window stand-in with the surface inside, both shown.
struct SurfaceWindow {
    explicit SurfaceWindow(int width, int height)
    {
        window.resize(width, height);
        surface.show();
        window.show();
    }
    QWidget window;
    VideoSurface surface{&window};
};

class WindowedHost : public IFrameDrawerHost {
public:
    bool IsFullScreen() const override { return false; }
    bool IsFullScreenPending() const override { return false; }
    void EnterFullScreen() override {}
    QRect WorkArea() const override { return {0, 0, 1280, 1024}; }
    QPoint VideoOrigin() const override { return {42, 96}; }
    void SetStatusText(const std::string &) override {}
    void SetHeaderText(const std::string &) override {}
    void SetAlarmText(const std::string &) override {}
    void PostShowInfoArea() override {}
};

} // namespace

TEST(VideoSurface, ShowsTheLatestFrameFromAnotherThreadAtItsTarget)
{
    SurfaceWindow shown(722, 680);
    VideoSurface &surface = shown.surface;

    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(10, 20, 30)};
    std::thread drawer([&] {
        for (QRgb c : colours)
            surface.Present({Filled(320, 240, c), QRect(24, 90, 320, 240)});
    });
    drawer.join();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !surface.ShownImage().isNull() && surface.ShownImage().pixel(0, 0) == qRgb(10, 20, 30); }));
    EXPECT_EQ(surface.DroppedFrames(), 3u); // the UI thread took only the last of four
    EXPECT_EQ(surface.geometry(), QRect(24, 90, 320, 240));
    const QImage onScreen = surface.grab().toImage();
    EXPECT_EQ(onScreen.size(), QSize(320, 240));
    EXPECT_EQ(onScreen.pixel(319, 239), qRgb(10, 20, 30));

    // A larger picture is clipped to its target.
    surface.Present({Filled(800, 600, qRgb(200, 100, 50)), QRect(0, 0, 720, 576)});
    ASSERT_TRUE(ProcessEventsUntil([&] { return surface.geometry() == QRect(0, 0, 720, 576); }));
    EXPECT_EQ(surface.grab().toImage().pixel(719, 575), qRgb(200, 100, 50));
}

TEST(VideoSurface, ShowsADecodedFieldDoubledByTheDrawer)
{
    LiveState state("K3T1");
    AppState &app = state.App();
    app.m_bStreamRunning = 1;
    SurfaceWindow shown(722, 680);
    VideoSurface &surface = shown.surface;
    CFrameHeaderParser parser;
    CFrameDrawer drawer(parser);
    WindowedHost host;
    drawer.SetHost(&host);
    drawer.SetVideoSink(&surface);

    const std::string jpeg = BrightTopJpeg(640, 240);
    CJpegDecoder decoder;
    uint16_t w = 0, h = 0;
    ASSERT_EQ(DecodeJpegBuffer(decoder, Bytes(jpeg), static_cast<uint32_t>(jpeg.size()), app.m_pImageBuffer.get(),
                               kImageSlotBytes, w, h),
              1);
    app.m_wShowWidth = w;
    app.m_wShowHeight = h;
    app.m_pShowImage = app.m_pImageBuffer.get();
    // The drawer runs on its own thread, as on the kernel-message thread.
    std::thread([&] { drawer.DrawVideoFrame(); }).join();

    ASSERT_TRUE(ProcessEventsUntil([&] { return !surface.ShownImage().isNull(); }));
    EXPECT_EQ(surface.geometry(), QRect(42, 96, 640, 480));
    const QImage onScreen = surface.grab().toImage();
    ASSERT_EQ(onScreen.size(), QSize(640, 480));
    EXPECT_GT(qGray(onScreen.pixel(10, 10)), 200);  // the picture's top half is bright
    EXPECT_GT(qGray(onScreen.pixel(630, 230)), 200);
    EXPECT_LT(qGray(onScreen.pixel(10, 250)), 50);  // its bottom half dark
    EXPECT_LT(qGray(onScreen.pixel(630, 479)), 50);
}

// The doubled field, top-down, computed here byte by byte: counted from the
// bottom, row 2i is field row i and row 2i+1 the rounded-up average of field
// rows i and i+1; the top row repeats the one below it.
QImage DoubledByBytes(const QImage &field)
{
    const int h = field.height();
    QImage out(field.width(), 2 * h, QImage::Format_RGB32);
    const size_t bytes = static_cast<size_t>(field.width()) * 4;
    for (int r = 0; r < 2 * h; ++r) {
        const int i = r / 2;
        const uint8_t *lower = field.constScanLine(h - 1 - i);
        const bool between = r % 2 == 1 && i + 1 < h;
        const uint8_t *upper = between ? field.constScanLine(h - 2 - i) : lower;
        uint8_t *row = out.scanLine(2 * h - 1 - r);
        for (size_t b = 0; b < bytes; ++b)
            row[b] = static_cast<uint8_t>((lower[b] + upper[b] + 1) / 2);
    }
    return out;
}

QImage RandomField(int width, int height)
{
    std::mt19937 rng(7);
    QImage field(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(field.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = 0xFF000000u | (rng() & 0xFFFFFFu);
    }
    return field;
}

// A field is doubled as it is copied into the window's image: the window shows
// what the drawer's doubling gives, only where the surface may paint (an
// opaque sibling above it keeps its pixels), and a grab of the surface alone
// and the shown picture are the same doubled picture.
TEST(VideoSurface, DoublesAFieldAsItCopiesItIntoTheWindow)
{
    SurfaceWindow shown(760, 620);
    VideoSurface &surface = shown.surface;
    QWidget cover(&shown.window);
    QPalette palette = cover.palette();
    const QRgb coverColour = qRgb(1, 2, 3);
    palette.setColor(QPalette::Window, QColor(coverColour));
    cover.setPalette(palette);
    cover.setAutoFillBackground(true);
    cover.setGeometry(100, 100, 50, 40);
    cover.show();
    cover.raise();

    for (const QSize size : {QSize(640, 240), QSize(703, 287)}) {
        SCOPED_TRACE(size.width());
        const QImage field = RandomField(size.width(), size.height());
        const QImage expected = DoubledByBytes(field);
        const QRect target(30, 40, size.width(), 2 * size.height());
        const uint64_t directBefore = surface.DirectFieldPaints();
        std::thread([&] { surface.Present({field, target, true}); }).join();
        ASSERT_TRUE(ProcessEventsUntil([&] { return surface.DirectFieldPaints() > directBefore; }));
        EXPECT_EQ(surface.geometry(), target);
        EXPECT_EQ(surface.ShownImage(), expected);
        EXPECT_EQ(surface.grab().toImage().convertToFormat(QImage::Format_RGB32), expected);

        // A paint of a corner only: what lies outside it, the sibling too, stays.
        surface.repaint(0, 0, 20, 20);
        const QImage window = shown.window.screen()->grabWindow(shown.window.winId()).toImage();
        ASSERT_GE(window.width(), target.right() + 1);
        ASSERT_GE(window.height(), target.bottom() + 1);
        int wrong = 0;
        for (int y = target.top(); y <= target.bottom(); ++y)
            for (int x = target.left(); x <= target.right(); ++x) {
                const QRgb want =
                    cover.geometry().contains(x, y) ? coverColour : expected.pixel(x - target.left(), y - target.top());
                wrong += (window.pixel(x, y) | 0xFF000000u) != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(VideoSurface, ShowsTheSimulatorsStreamThroughTheClientsThreads)
{
    DevicesimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.Start({"--model", "K3T1"}, &error)) << error;
    ASSERT_EQ(sim.Control("stream form=flag mode=1 res=0 fps=30"), "OK"); // PAL fields of 704 x 288

    LiveState state("K3T1");
    AppState &app = state.App();
    app.m_Setting.m_strDeviceAddress = "127.0.0.1";
    app.m_Setting.m_wWebPort = sim.Port();
    g_strLocalAddress.Set("127.0.0.1");
    g_FrameHeaderParser.m_bNewHeader = 0;

    SurfaceWindow shown(722, 776);
    VideoSurface &surface = shown.surface;
    WindowedHost host;
    CFrameDrawer drawer(g_FrameHeaderParser);
    drawer.SetHost(&host);
    drawer.SetVideoSink(&surface);

    {
        std::vector<std::jthread> threads;
        threads.emplace_back([](std::stop_token stop) { Jpeg_TCP_Get_Image_Data_Thread(stop); });
        threads.emplace_back([](std::stop_token stop) { Jpeg_Compose_Image_Data_Thread(stop, ComposeOutlets{}); });
        threads.emplace_back([](std::stop_token stop) { Jpeg_Show_Image_Data_Thread(stop); });
        threads.emplace_back([&](std::stop_token stop) { // the kernel-message thread's command 2
            while (auto command = app.m_pKernelMailbox->Take(stop)) {
                if (command->code == Draw_Image_Message)
                    drawer.DrawVideoFrame();
                app.m_pKernelMailbox->Done();
            }
        });
        app.h_StartToGetJpegImageEvent->Set();

        // Several different pictures reach the screen, field-doubled at the video origin.
        std::set<QRgb> seen;
        ASSERT_TRUE(ProcessEventsUntil([&] {
            if (!surface.ShownImage().isNull())
                seen.insert(surface.ShownImage().pixel(500, 500));
            return seen.size() >= 3;
        }));
        EXPECT_EQ(surface.geometry(), QRect(42, 96, 704, 576));
        EXPECT_EQ(surface.grab().toImage().size(), QSize(704, 576));
        EXPECT_GE(app.m_dwShownFrames.load(), 3u);

        // Stop: the session's stop events, then each thread's stop; the threads
        // go before the state object and the simulator.
        app.h_EndofGetJpegImageEvent->Set();
        app.h_EndofShowImageEvent->Set();
    }
}
