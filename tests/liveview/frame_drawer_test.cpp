#include "liveview/frame_drawer.h"
#include "liveview/frame_header_encoder.h"
#include "liveview/frame_header_parser.h"
#include "liveview/live_state_fixture.h"
#include "liveview/picture_fixtures.h"
#include "liveview/snapshot.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <utility>

using namespace vexlo;
using namespace vexlo::test;

namespace {

std::vector<uint8_t> RandomPicture(int width, int height, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * 3);
    for (auto &b : p)
        b = static_cast<uint8_t>(rng());
    return p;
}

// The linearly doubled picture, bottom-up 3-byte rows, computed independently.
std::vector<uint8_t> Doubled(const std::vector<uint8_t> &src, int width, int height)
{
    std::vector<uint8_t> out(src.size() * 2);
    const size_t row = static_cast<size_t>(width) * 3;
    for (int y = 0; y < 2 * height; ++y) {
        const int i = y / 2;
        for (size_t b = 0; b < row; ++b) {
            const int lower = src[i * row + b];
            const bool between = y % 2 == 1 && i + 1 < height;
            out[y * row + b] = static_cast<uint8_t>(between ? (lower + src[(i + 1) * row + b] + 1) / 2 : lower);
        }
    }
    return out;
}

// The colour of bottom-up pixel (x, y) of a 3-byte picture as a QImage pixel.
QRgb PixelOf(const std::vector<uint8_t> &bottomUp, int width, int x, int y)
{
    const uint8_t *p = &bottomUp[(static_cast<size_t>(y) * width + x) * 3];
    return qRgb(p[2], p[1], p[0]);
}

// Compares a top-down presented image with a bottom-up 3-byte picture.
::testing::AssertionResult SamePicture(const QImage &image, const std::vector<uint8_t> &bottomUp, int width,
                                       int height)
{
    if (image.width() != width || image.height() != height)
        return ::testing::AssertionFailure() << "size " << image.width() << "x" << image.height();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (image.pixel(x, height - 1 - y) != PixelOf(bottomUp, width, x, y))
                return ::testing::AssertionFailure() << "pixel x " << x << " bottom-up row " << y;
    return ::testing::AssertionSuccess();
}

class FakeHost : public IFrameDrawerHost {
public:
    bool IsFullScreen() const override { return fullScreen; }
    bool IsFullScreenPending() const override { return fullScreenPending; }
    void EnterFullScreen() override
    {
        ++enterFullScreenCalls;
        fullScreenPending = false;
    }
    QRect WorkArea() const override { return workArea; }
    QPoint VideoOrigin() const override { return origin; }
    void SetStatusText(const std::string &text) override { statusTexts.push_back(text); }
    void SetHeaderText(const std::string &text) override { headerText = text; }
    void SetAlarmText(const std::string &text) override { alarmText = text; }
    void PostShowInfoArea() override { ++infoAreaPosts; }

    bool fullScreen = false;
    bool fullScreenPending = false;
    int enterFullScreenCalls = 0;
    QRect workArea{0, 0, 1280, 1024};
    QPoint origin{42, 96};
    std::vector<std::string> statusTexts;
    std::string headerText = "unset";
    std::string alarmText = "unset";
    int infoAreaPosts = 0;
};

class FakeSink : public IVideoSink {
public:
    void Present(VideoFrame frame) override
    {
        frames.push_back(std::move(frame));
        ++presented;
    }
    bool DoublesFields() const override { return doublesFields; }
    std::vector<VideoFrame> frames;   // the drawing thread's
    std::atomic<int> presented{0};    // for other threads
    bool doublesFields = false;
};

// A snapshot write held as a slow folder (a USB stick, a network share) holds
// it: it waits until the test releases it, then writes the file whole. It
// notes the frames the sink got meanwhile. Installed on `writer` while it
// lives; it lets the write go and stops the writer when it goes.
class HeldWrite {
public:
    HeldWrite(const FakeSink &sink, CSnapshotWriter &writer) : m_sink(sink), m_writer(writer)
    {
        writer.SetWrite([this](const SnapshotFile &file) {
            {
                std::unique_lock lock(m_mutex);
                ++m_iEntered;
                m_presentedAtEntry = m_sink.presented.load();
                m_changed.notify_all();
                m_bReleasedInTime = m_changed.wait_for(lock, std::chrono::milliseconds(kUntestedWaitMs),
                                                       [this] { return m_bReleased; });
                m_iFramesWhileHeld = m_sink.presented.load() - m_presentedAtEntry;
                m_strBytes = file.bytes;
            }
            return WriteSnapshotFile(file);
        });
    }
    ~HeldWrite()
    {
        Release();
        m_writer.Stop();
    }
    HeldWrite(const HeldWrite &) = delete;
    HeldWrite &operator=(const HeldWrite &) = delete;

    bool WaitEntered()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kUntestedWaitMs),
                                  [this] { return m_iEntered > 0; });
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_bReleased = true;
        m_changed.notify_all();
    }
    int Entered()
    {
        std::lock_guard lock(m_mutex);
        return m_iEntered;
    }
    // Whether the test's release ended the hold (not the fault wait).
    bool ReleasedInTime()
    {
        std::lock_guard lock(m_mutex);
        return m_bReleasedInTime;
    }
    int FramesWhileHeld()
    {
        std::lock_guard lock(m_mutex);
        return m_iFramesWhileHeld;
    }
    std::string Bytes()
    {
        std::lock_guard lock(m_mutex);
        return m_strBytes;
    }

private:
    const FakeSink &m_sink;
    CSnapshotWriter &m_writer;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_iEntered = 0;
    int m_presentedAtEntry = 0;
    bool m_bReleased = false;
    bool m_bReleasedInTime = false;
    int m_iFramesWhileHeld = 0;
    std::string m_strBytes;
};

std::vector<std::filesystem::path> FilesIn(const std::string &folder)
{
    return {std::filesystem::directory_iterator(folder), {}};
}

class FrameDrawerTest : public ::testing::Test {
protected:
    explicit FrameDrawerTest(const char *product = "K3T1") : m_state(product)
    {
        m_drawer.SetHost(&m_host);
        m_drawer.SetVideoSink(&m_sink);
        m_drawer.SetTickSource([this] { return m_now; });
        App().m_bStreamRunning = 1;
        App().m_dwStatusTick = m_now; // stream start
    }
    AppState &App() { return m_state.App(); }

    // Draws one frame; expects the finish event.
    void Draw()
    {
        ASSERT_EQ(m_drawer.DrawVideoFrame(), 1);
        EXPECT_EQ(App().h_FinishShowImageJobEvent->Wait(0), WaitResult::Signalled);
    }
    const VideoFrame &Last() { return m_sink.frames.back(); }

    LiveState m_state;
    CFrameHeaderParser m_parser;
    CFrameDrawer m_drawer{m_parser};
    FakeHost m_host;
    FakeSink m_sink;
    uint32_t m_now = 0xFFFFF000u; // close to the 32-bit wrap
};

} // namespace

TEST_F(FrameDrawerTest, WindowedPicturesAreDoubledOrDrawnAsTheyAre)
{
    const struct {
        const char *name;
        const char *product;
        int w, h;
        bool doubled;
        QSize clip;
    } cases[] = {
        {"640x240 field, family B", "K3T1", 640, 240, true, {640, 480}},
        {"704x288 field, family D", "K7Z3", 704, 288, true, {704, 576}},
        {"640x228 field, family A", "K9P2", 640, 228, true, {640, 456}},
        {"320x240, family B", "K3T1", 320, 240, false, {320, 240}},
        {"640x480, family C", "K5L1", 640, 480, false, {640, 480}},
        // Doubling would not fit the field-double buffer: drawn undoubled.
        {"704x576, family B", "K3T1", 704, 576, false, {704, 576}},
        {"800x600, family A, clipped", "K9P4", 800, 600, false, {720, 576}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        App().m_strProductID = c.product;
        const auto picture = RandomPicture(c.w, c.h);
        m_state.ShowPicture(picture, c.w, c.h);
        Draw();
        ASSERT_FALSE(m_sink.frames.empty());
        EXPECT_EQ(Last().target, QRect(m_host.origin, c.clip));
        EXPECT_EQ(Last().image.format(), QImage::Format_RGB32);
        if (c.doubled)
            EXPECT_TRUE(SamePicture(Last().image, Doubled(picture, c.w, c.h), c.w, 2 * c.h));
        else
            EXPECT_TRUE(SamePicture(Last().image, picture, c.w, c.h));
    }
}

// A sink that doubles fields as it paints gets a plain windowed field as it
// came; a picture whose drawn form is read here (marked, grabbed, saved,
// scaled to full screen) is doubled by the drawer as before.
TEST_F(FrameDrawerTest, ASinkThatDoublesFieldsGetsThemUndoubled)
{
    m_sink.doublesFields = true;
    TempDir dir;
    App().m_Setting.m_strSnapshotPath = dir.Path();
    const auto picture = RandomPicture(640, 240);
    const auto doubled = Doubled(picture, 640, 240);
    const struct {
        const char *name;
        std::function<void()> arrange;
        bool field;
    } cases[] = {
        {"plain", [] {}, true},
        {"marked",
         [&] {
             App().m_byHotPointMode = 2;
             App().m_wHotPointMark[0] = 10;
             App().m_wHotPointMark[1] = 10;
             App().m_wHotPointMarkFrames = 1;
         },
         false},
        {"grabbed", [&] { App().m_bGrabFrame = 1; }, false},
        {"saved", [&] { App().m_bSnapshotRequest = 1; }, false},
        {"plain again", [] {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        m_state.ShowPicture(picture, 640, 240);
        Draw();
        EXPECT_EQ(Last().field, c.field);
        EXPECT_EQ(Last().target, QRect(m_host.origin, QSize(640, 480)));
        if (c.field) {
            EXPECT_TRUE(SamePicture(Last().image, picture, 640, 240));
        } else {
            auto expected = doubled;
            if (std::string(c.name) == "marked")
                DrawMarkerRGB24(expected.data(), 640, 480, 0xFF0000, 2, 10, 10, 50, 50);
            EXPECT_TRUE(SamePicture(Last().image, expected, 640, 480));
        }
    }
    EXPECT_EQ(App().m_wGrabHeight, 480);
    EXPECT_TRUE(m_drawer.SnapshotWriter().WaitIdle(kUntestedWaitMs)); // before the folder goes

    // An undoubled size and full screen: never a field.
    m_state.ShowPicture(RandomPicture(320, 240), 320, 240);
    Draw();
    EXPECT_FALSE(Last().field);
    m_host.fullScreen = true;
    m_state.ShowPicture(picture, 640, 240);
    Draw();
    EXPECT_FALSE(Last().field);
    EXPECT_EQ(Last().image.size(), m_host.workArea.size());
}

TEST_F(FrameDrawerTest, FullScreenScalesTheDoubledFieldToTheWorkArea)
{
    m_host.fullScreen = true;
    m_host.fullScreenPending = true;
    const auto picture = RandomPicture(640, 240);
    const auto doubled = Doubled(picture, 640, 240);
    m_state.ShowPicture(picture, 640, 240);
    Draw();
    Draw();
    EXPECT_EQ(m_host.enterFullScreenCalls, 1); // the first full-screen frame only
    ASSERT_EQ(m_sink.frames.size(), 2u);
    const QImage &image = Last().image;
    EXPECT_EQ(Last().target, QRect(0, 0, 1280, 1024));
    ASSERT_EQ(image.size(), QSize(1280, 1024));
    // Factors 2.0 and 1024 / 480 = 2.1333...: bottom-up target row y shows doubled row floor(y * 480 / 1024).
    for (int y = 0; y < 1024; ++y) {
        const int sy = static_cast<int>(y / (1024.0 / 480.0));
        for (int x = 0; x < 1280; x += 7)
            ASSERT_EQ(image.pixel(x, 1023 - y), PixelOf(doubled, 640, x / 2, sy)) << x << "," << y;
    }
    // A new work area (another screen size) gets a picture of its size.
    m_host.workArea = QRect(0, 0, 1920, 1080);
    Draw();
    EXPECT_EQ(Last().image.size(), QSize(1920, 1080));
    EXPECT_EQ(Last().image.pixel(1919, 0), PixelOf(doubled, 640, 639, 479));
}

TEST_F(FrameDrawerTest, AFieldDoubledBehindTheFillsStripsIsTheFieldDoubledWhole)
{
    // The fill writes the picture top row first and tells of its rows in
    // strips of `strip` rows (0: never); the rows between are filled behind it.
    const auto drawInStrips = [this](const std::vector<uint8_t> &picture, int w, int h, int strip) {
        return m_drawer.DrawPicture(w, h, [&](uint8_t *topRow, ptrdiff_t step, const CFrameDrawer::RowsFilled &told) {
            for (int row = 0; row < h; ++row) {
                const uint8_t *from = picture.data() + static_cast<size_t>(h - 1 - row) * w * 3;
                for (int x = 0; x < w; ++x) {
                    std::memcpy(topRow + row * step + 4 * x, from + 3 * x, 3);
                    topRow[row * step + 4 * x + 3] = 0xFF;
                }
                if (strip > 0 && ((row + 1) % strip == 0 || row + 1 == h))
                    told(row + 1);
            }
            return true;
        });
    };
    const struct {
        const char *name;
        int w, h;
    } sizes[] = {{"704x288", 704, 288}, {"odd height 640x241", 640, 241}, {"one row 640x1", 640, 1}};
    for (const bool fullScreen : {false, true}) {
        m_host.fullScreen = fullScreen;
        m_host.workArea = QRect(0, 0, 1000, 700);
        for (const auto &size : sizes) {
            const auto picture = RandomPicture(size.w, size.h, static_cast<unsigned>(size.h));
            // The whole-picture route: a fill that tells nothing.
            ASSERT_EQ(drawInStrips(picture, size.w, size.h, 0), 1);
            const QImage whole = Last().image.copy();
            if (!fullScreen) {
                EXPECT_TRUE(SamePicture(whole, Doubled(picture, size.w, size.h), size.w, 2 * size.h));
            }
            for (const int strip : {1, 7, 8, 16, size.h}) {
                SCOPED_TRACE(std::string(size.name) + (fullScreen ? " full screen" : " windowed") + ", strips of " +
                             std::to_string(strip));
                ASSERT_EQ(drawInStrips(picture, size.w, size.h, strip), 1);
                EXPECT_EQ(Last().image, whole);
            }
        }
    }
}

TEST(DrawMarkerRGB24, WritesTheCrossAndCornerTicksInsideThePictureOnly)
{
    // The expected pixels, bottom-up (column, row), for a centre at column x, row r = height - y.
    const auto expectedPixels = [](int x, int r) {
        std::set<std::pair<int, int>> s;
        for (int d = -8; d <= 8; ++d)
            for (int t = -1; t <= 1; ++t) {
                s.insert({x + d, r + t}); // horizontal bar
                s.insert({x + t, r + d}); // vertical bar
            }
        for (int d : {-8, -7, -6, -5, 5, 6, 7, 8})
            for (int edge : {-8, 8}) {
                s.insert({x + d, r + edge}); // ticks at the bar ends
                s.insert({x + edge, r + d});
            }
        return s;
    };
    const struct {
        const char *name;
        int x, y;
    } cases[] = {{"middle", 20, 20}, {"left edge", 2, 15}, {"bottom-right corner", 38, 39}, {"outside", -30, 90}};
    const int width = 40, height = 40;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image(width * height * 3, 0x11);
        DrawMarkerRGB24(image.data(), width, height, 0xFF0000, 2, c.x, c.y, 50, 50);
        const auto expected = expectedPixels(c.x, height - c.y);
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col) {
                const uint8_t *p = &image[(row * width + col) * 3];
                const bool marked = expected.count({col, row}) > 0;
                ASSERT_EQ(p[0], marked ? 0x00 : 0x11) << col << "," << row;
                ASSERT_EQ(p[1], marked ? 0x00 : 0x11) << col << "," << row;
                ASSERT_EQ(p[2], marked ? 0xFF : 0x11) << col << "," << row;
            }
    }
}

TEST_F(FrameDrawerTest, HotPointMarkerOnTheNextFourWindowedFramesOnly)
{
    App().m_byHotPointMode = 2;
    App().m_wHotPointMark[0] = 100;
    App().m_wHotPointMark[1] = 50;
    App().m_wHotPointMarkFrames = 4;
    const std::vector<uint8_t> black(320 * 240 * 3, 0);
    const QRgb red = qRgb(255, 0, 0);
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        m_state.ShowPicture(black, 320, 240);
        Draw();
        // Bottom-up row 240 - 50 = 190 is top-down row 49.
        EXPECT_EQ(Last().image.pixel(100, 49) == red, frame < 4);
        EXPECT_EQ(Last().image.pixel(108, 49 + 8) == red, frame < 4);
        EXPECT_NE(Last().image.pixel(104, 49 + 4), red);
    }
    EXPECT_EQ(App().m_wHotPointMarkFrames.load(), 0);

    // Not in full screen, and full screen leaves the count alone.
    App().m_wHotPointMarkFrames = 4;
    m_host.fullScreen = true;
    m_host.workArea = QRect(0, 0, 320, 240);
    m_state.ShowPicture(black, 320, 240);
    Draw();
    EXPECT_NE(Last().image.pixel(100, 49), red);
    EXPECT_EQ(App().m_wHotPointMarkFrames.load(), 4);
}

TEST_F(FrameDrawerTest, FrameGrabCopiesThePictureAsDrawnAndReleasesTheSemaphore)
{
    App().m_byHotPointMode = 2;
    App().m_wHotPointMark[0] = 10;
    App().m_wHotPointMark[1] = 10;
    App().m_wHotPointMarkFrames = 1;
    App().m_bGrabFrame = 1;
    const auto picture = RandomPicture(640, 240);
    m_state.ShowPicture(picture, 640, 240);
    Draw();
    EXPECT_EQ(App().m_bGrabFrame.load(), 0);
    EXPECT_EQ(App().m_wGrabWidth, 640);
    EXPECT_EQ(App().m_wGrabHeight, 480);
    EXPECT_EQ(App().h_GrabFrameSem->Count(), 1);
    // The doubled field with the marker, bottom-up 3-byte rows.
    auto expected = Doubled(picture, 640, 240);
    DrawMarkerRGB24(expected.data(), 640, 480, 0xFF0000, 2, 10, 10, 50, 50);
    EXPECT_EQ(std::memcmp(App().m_pGrabBuffer.get(), expected.data(), expected.size()), 0);
    EXPECT_TRUE(SamePicture(Last().image, expected, 640, 480));

    // No request: no grab; the semaphore stays at its maximum.
    Draw();
    EXPECT_EQ(App().h_GrabFrameSem->Count(), 1);
}

TEST_F(FrameDrawerTest, StatusEveryIntervalWithFrameAndDataRateOrVideoLoss)
{
    ScopedTimeScale fast(0.01); // the 2-second period becomes 20 ms
    const auto parsed = EncodeRtphFlagHeader({.szText = HeaderText("DVR-7")});
    uint32_t headerLength = 0;
    RTPH_Struct record;
    m_parser.Parse(parsed.data(), parsed.size(), headerLength, record);
    m_parser.m_wAlarmData = 0x0008;
    m_state.ShowPicture(RandomPicture(320, 240), 320, 240);

    m_now += 19; // before the period: no status
    Draw();
    EXPECT_TRUE(m_host.statusTexts.empty());
    EXPECT_EQ(m_host.alarmText, "4"); // every frame

    // 2,500 ms after the last update, 60 frames shown, 640,000 bytes received.
    App().m_dwStatusTick = m_now - 2500;
    App().m_dwStatusFrames = 100;
    App().m_dwShownFrames = 160;
    App().m_dwReceivedBytes = 640000;
    Draw();
    ASSERT_EQ(m_host.statusTexts.size(), 1u);
    EXPECT_EQ(m_host.statusTexts[0], "FR:24.00 fps DR:2000 kbps ");
    EXPECT_EQ(m_host.headerText, "HU: DVR-7");
    EXPECT_EQ(App().m_dwStatusTick.load(), m_now);
    EXPECT_EQ(App().m_dwStatusFrames.load(), 160u);
    EXPECT_EQ(App().m_dwReceivedBytes.load(), 0u);
    EXPECT_EQ(m_host.infoAreaPosts, 0); // family B

    m_parser.m_wAlarmData = 0;
    App().m_bVideoLoss = 1;
    App().m_strProductID = "K9P6";
    m_now += 20;
    Draw();
    ASSERT_EQ(m_host.statusTexts.size(), 2u);
    EXPECT_EQ(m_host.statusTexts[1], "Video Loss!");
    EXPECT_EQ(m_host.alarmText, "");
    EXPECT_EQ(m_host.infoAreaPosts, 1); // family A
}

// A stall: the drawer runs only for pictures, so the status clock reports the
// periods without one. The period that still had pictures shows their rate, the
// next one a rate of 0; a period is reported once, by the clock or the drawer.
TEST_F(FrameDrawerTest, StalledStreamShowsARateOfZeroAfterAStatusPeriodWithoutPictures)
{
    ScopedTimeScale fast(0.01); // the 2-second period becomes 20 ms
    m_state.ShowPicture(RandomPicture(320, 240), 320, 240);
    const uint32_t start = m_now;

    m_now = start + 10;
    App().m_dwShownFrames = 4;
    m_drawer.StatusClock(); // within the period: nothing
    EXPECT_TRUE(m_host.statusTexts.empty());

    // The period ends without a picture to draw: the clock reports its 4 frames.
    m_now = start + 20;
    App().m_dwReceivedBytes = 2560;
    m_drawer.StatusClock();
    ASSERT_EQ(m_host.statusTexts.size(), 1u);
    EXPECT_EQ(m_host.statusTexts[0], "FR:200.00 fps DR:1000 kbps ");
    m_drawer.StatusClock(); // the same period again: nothing
    Draw();                 // nor does the drawer report it a second time
    EXPECT_EQ(m_host.statusTexts.size(), 1u);

    // A whole period without a picture: a rate of 0.
    m_now = start + 45;
    m_drawer.StatusClock();
    ASSERT_EQ(m_host.statusTexts.size(), 2u);
    EXPECT_EQ(m_host.statusTexts[1], "FR:0.00 fps DR:0 kbps ");

    // Pictures again: the drawer reports the period as before.
    App().m_dwShownFrames = 6;
    m_now = start + 70;
    Draw();
    ASSERT_EQ(m_host.statusTexts.size(), 3u);
    EXPECT_EQ(m_host.statusTexts[2], "FR:80.00 fps DR:0 kbps ");

    // Not streaming: the clock says nothing.
    App().m_bStreamRunning = 0;
    m_now = start + 200;
    m_drawer.StatusClock();
    EXPECT_EQ(m_host.statusTexts.size(), 3u);
}

TEST(FrameDrawerStatus, RatesAreComputedWithoutOverflow)
{
    const struct {
        uint64_t bytes;
        uint32_t elapsed;
        const char *text;
    } dataRates[] = {
        {640000, 2500, "DR:2000 kbps "},
        {0, 2000, "DR:0 kbps "},
        {4294967295u, 2000, "DR:16777215 kbps "}, // 4 GB in 2 s: above 32-bit range at x 1000
        {5000000, 2000, "DR:19531 kbps "},
    };
    for (const auto &d : dataRates)
        EXPECT_EQ(DataRateText(d.bytes, d.elapsed), d.text);
    EXPECT_EQ(FrameRateText(160, 100, 2500), "FR:24.00 fps ");
    EXPECT_EQ(FrameRateText(100, 160, 2500), "FR:24.00 fps "); // absolute difference
    EXPECT_EQ(FrameRateText(5, 0xFFFFFFFEu, 2000), "FR:3.50 fps "); // across the counter's wrap
    EXPECT_EQ(FrameRateText(1, 0, 3000), "FR:0.33 fps ");
}

TEST_F(FrameDrawerTest, SnapshotOfThePictureAsDrawnOrOneFailureMessage)
{
    RecordingNotifier notifier;
    TempDir dir;
    App().m_Setting.m_strSnapshotPath = dir.Path();
    m_state.ShowPicture(BrightTopPicture(640, 240), 640, 240);
    App().m_bSnapshotRequest = 1;
    Draw();
    EXPECT_EQ(App().m_bSnapshotRequest.load(), 0);
    ASSERT_TRUE(m_drawer.SnapshotWriter().WaitIdle(kUntestedWaitMs));
    const std::vector<std::filesystem::path> files = FilesIn(dir.Path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".jpg");
    const QImage saved(QString::fromStdString(files[0].string()));
    EXPECT_EQ(saved.size(), QSize(640, 480)); // field-doubled
    EXPECT_GT(qGray(saved.pixel(0, 0)), 200);
    EXPECT_TRUE(notifier.Shown().empty());

    App().m_Setting.m_strSnapshotPath = dir / "no such folder";
    App().m_bSnapshotRequest = 1;
    Draw();
    Draw();
    EXPECT_EQ(App().m_bSnapshotRequest.load(), 0);
    ASSERT_TRUE(m_drawer.SnapshotWriter().WaitIdle(kUntestedWaitMs));
    EXPECT_EQ(notifier.Shown(), std::vector<std::string>{"Snapshot is failed,please check snapshot path is valid."});
}

// A folder that holds the write (a USB stick, a network share) holds only the
// snapshot writer's thread: the live picture goes on, and the snapshot arrives
// whole once the folder lets the write go.
TEST_F(FrameDrawerTest, ASnapshotWriteHeldByTheFolderDoesNotHoldTheLivePicture)
{
    RecordingNotifier notifier;
    TempDir dir;
    App().m_Setting.m_strSnapshotPath = dir.Path();
    HeldWrite held(m_sink, m_drawer.SnapshotWriter());
    m_state.ShowPicture(BrightTopPicture(640, 240), 640, 240);
    App().m_bSnapshotRequest = 1;
    Draw();
    EXPECT_EQ(App().m_bSnapshotRequest.load(), 0);
    ASSERT_TRUE(held.WaitEntered());
    constexpr int kFramesWhileHeld = 3;
    for (int i = 0; i < kFramesWhileHeld; ++i)
        Draw();
    EXPECT_TRUE(FilesIn(dir.Path()).empty()); // still held: no file, no temporary one
    held.Release();
    ASSERT_TRUE(m_drawer.SnapshotWriter().WaitIdle(kUntestedWaitMs));

    EXPECT_TRUE(held.ReleasedInTime()) << "the write was held until the fault wait ran out";
    EXPECT_EQ(held.FramesWhileHeld(), kFramesWhileHeld);
    const std::vector<std::filesystem::path> files = FilesIn(dir.Path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".jpg");
    EXPECT_EQ(ReadFileBytes(files[0].string()), held.Bytes());
    const QImage saved(QString::fromStdString(files[0].string()));
    EXPECT_EQ(saved.size(), QSize(640, 480)); // the picture as drawn: doubled
    EXPECT_GT(qGray(saved.pixel(0, 0)), 200);
    EXPECT_TRUE(notifier.Shown().empty());
    EXPECT_EQ(m_drawer.SnapshotWriter().Dropped(), 0u);
}

// While one write is held, the writer queues a bounded number of snapshots and
// drops the next with a message of its own (the folder is not at fault). A
// stop finishes the held write whole and abandons the queued ones quietly: the
// folder holds the one file.
TEST_F(FrameDrawerTest, SnapshotsBeyondTheQueueAreDroppedAndAStopAbandonsTheQueued)
{
    RecordingNotifier notifier;
    TempDir dir;
    App().m_Setting.m_strSnapshotPath = dir.Path();
    CSnapshotWriter &writer = m_drawer.SnapshotWriter();
    HeldWrite held(m_sink, writer);
    m_state.ShowPicture(RandomPicture(320, 240), 320, 240);
    const auto snapshot = [&] {
        App().m_bSnapshotRequest = 1;
        Draw();
    };
    snapshot();
    ASSERT_TRUE(held.WaitEntered());
    for (size_t i = 0; i < CSnapshotWriter::kQueueDepth; ++i)
        snapshot();
    EXPECT_TRUE(notifier.Shown().empty());
    snapshot();
    EXPECT_EQ(notifier.Shown(),
              std::vector<std::string>{"Snapshot is dropped, the earlier snapshots are still being written."});
    EXPECT_EQ(writer.Dropped(), 1u);

    writer.RequestStop();
    held.Release();
    writer.Stop();
    EXPECT_TRUE(held.ReleasedInTime());
    EXPECT_EQ(held.Entered(), 1);
    EXPECT_EQ(writer.Dropped(), 1u + CSnapshotWriter::kQueueDepth);
    const std::vector<std::filesystem::path> files = FilesIn(dir.Path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(ReadFileBytes(files[0].string()), held.Bytes());
    EXPECT_EQ(notifier.Shown().size(), 1u); // the stop shows nothing
}

TEST_F(FrameDrawerTest, NothingIsDrawnOrFinishedWhileTheStreamIsNotRunning)
{
    App().m_bStreamRunning = 0;
    m_state.ShowPicture(RandomPicture(320, 240), 320, 240);
    EXPECT_EQ(m_drawer.DrawVideoFrame(), 0);
    EXPECT_EQ(App().h_FinishShowImageJobEvent->Wait(0), WaitResult::Timeout);
    EXPECT_TRUE(m_sink.frames.empty());
}

TEST_F(FrameDrawerTest, BackBuffersAreReusedOnceTheSurfaceLetsThemGo)
{
    m_state.ShowPicture(RandomPicture(320, 240), 320, 240);
    std::set<const uchar *> buffers;
    for (int i = 0; i < 10; ++i) {
        Draw();
        buffers.insert(Last().image.constBits());
        m_sink.frames.erase(m_sink.frames.begin(), m_sink.frames.end() - 1); // the surface keeps the latest
    }
    EXPECT_LE(buffers.size(), 3u);
}
