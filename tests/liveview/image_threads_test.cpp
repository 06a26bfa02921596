#include "liveview/image_threads.h"

#include "core/kernel_mailbox.h"
#include "liveview/frame_drawer.h"
#include "liveview/frame_header_parser.h"
#include "liveview/live_state_fixture.h"
#include "liveview/picture_fixtures.h"
#include "liveview/receive_thread.h"
#include "liveview/video_size_mode.h"
#include "support/time_scale.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;

namespace {

struct Fed {
    uint32_t size;
    uint32_t timeStamp;
    uint8_t videoLoss;
    uint8_t firstByte;
};

class ComposeThreadTest : public ::testing::Test {
protected:
    ComposeThreadTest() : m_state("K3T1")
    {
        m_outlets.syncFromStream = [this](uint8_t mode) {
            std::lock_guard lock(m_mutex);
            m_streamModes.push_back(mode);
        };
        m_outlets.feedPreAlarmRing = [this](const uint8_t *jpeg, uint32_t size, uint32_t timeStamp, uint8_t loss,
                                            std::stop_token) {
            std::lock_guard lock(m_mutex);
            m_fed.push_back({size, timeStamp, loss, size ? jpeg[0] : uint8_t{0}});
            return 1;
        };
    }
    ~ComposeThreadTest() override { StopThread(); }

    AppState &App() { return m_state.App(); }
    void StartThread()
    {
        m_thread = std::jthread([this](std::stop_token stop) { Jpeg_Compose_Image_Data_Thread(stop, m_outlets); });
    }
    void StopThread()
    {
        if (m_thread.joinable()) {
            m_thread.request_stop();
            m_thread.join();
        }
    }

    // The receive thread's side: a free socket slot, the picture and its record, the slot handed over.
    void Receive(const std::string &jpeg, RTPH_Struct record)
    {
        ASSERT_EQ(App().h_SocketBufferSem->Wait(kUntestedWaitMs), WaitResult::Signalled);
        const uint16_t slot = m_writeIndex;
        std::memcpy(App().m_pSocketBuffer.get() + size_t{slot} * kSocketSlotBytes, jpeg.data(), jpeg.size());
        record.dwFrameLength = static_cast<uint32_t>(jpeg.size());
        StoreFrameRecord(App(), slot, record);
        m_writeIndex = static_cast<uint16_t>((slot + 1) % 2);
        App().h_SocketBufferRelSem->Release(1);
    }
    // The show thread's side: takes the decoded image, gives the slot back.
    bool TakeImage()
    {
        if (App().h_JPEGImageBufferRelSem->Wait(kUntestedWaitMs) != WaitResult::Signalled)
            return false;
        App().h_JPEGImageBufferSem->Release(1);
        return true;
    }
    std::vector<Fed> FedFrames()
    {
        std::lock_guard lock(m_mutex);
        return m_fed;
    }
    // One entry per frame the thread has finished with, decoded or skipped.
    std::vector<uint8_t> StreamModes()
    {
        std::lock_guard lock(m_mutex);
        return m_streamModes;
    }

    LiveState m_state;
    ComposeOutlets m_outlets;
    std::mutex m_mutex;
    std::vector<uint8_t> m_streamModes;
    std::vector<Fed> m_fed;
    uint16_t m_writeIndex = 0;
    std::jthread m_thread;
};

} // namespace

TEST_F(ComposeThreadTest, APictureIsDecodedBottomRowFirstAndHandedOn)
{
    StartThread();
    const std::string jpeg = BrightTopJpeg(640, 240);
    RTPH_Struct record;
    record.dwTimeStamp = 12345;
    record.byStreamMode = 3;
    Receive(jpeg, record);
    ASSERT_TRUE(TakeImage());

    EXPECT_EQ(App().m_wImageWidth.load(), 640);
    EXPECT_EQ(App().m_wImageHeight.load(), 240);
    EXPECT_EQ(App().m_bVideoLoss.load(), 0);
    const uint8_t *image = App().m_pImageBuffer.get();
    EXPECT_GT(image[3 * 4 + 1], 200);          // top row first, 4-byte pixels: bright
    EXPECT_LT(image[239 * 640 * 4], 60);       // bottom row last: dark
    EXPECT_EQ(g_VideoSizeMode.Width(), 640);
    EXPECT_EQ(g_VideoSizeMode.Height(), 240);
    // The recorders get the JPEG bytes and the record's time stamp.
    const auto fed = FedFrames();
    ASSERT_EQ(fed.size(), 1u);
    EXPECT_EQ(fed[0].size, jpeg.size());
    EXPECT_EQ(fed[0].timeStamp, 12345u);
    EXPECT_EQ(fed[0].videoLoss, 0);
    EXPECT_EQ(fed[0].firstByte, 0xFF);
    std::lock_guard lock(m_mutex);
    EXPECT_EQ(m_streamModes, std::vector<uint8_t>{3});
}

TEST_F(ComposeThreadTest, VideoLossFramesBlankBySizeByteAndVideoModeAndFeedNoBytes)
{
    const struct {
        uint8_t imageSize, videoMode;
        uint16_t w, h;
    } cases[] = {{0, 0, 640, 228}, {1, 1, 320, 276}, {2, 0, 320, 228}, {0, 1, 640, 276}};
    StartThread();
    size_t frames = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.imageSize) + "/" + std::to_string(c.videoMode));
        App().m_byVideoMode = c.videoMode;
        std::memset(App().m_pImageBuffer.get(), 0x77, kImageSlotBytes);
        RTPH_Struct record;
        record.bVideoLoss = 1;
        record.byImageSize = c.imageSize;
        Receive("stale bytes of no picture", record);
        ASSERT_TRUE(TakeImage());
        ++frames;
        EXPECT_EQ(App().m_bVideoLoss.load(), 1);
        EXPECT_EQ(App().m_wImageWidth.load(), c.w);
        EXPECT_EQ(App().m_wImageHeight.load(), c.h);
        const size_t blank = size_t{c.w} * c.h * 4;
        const uint8_t *image = App().m_pImageBuffer.get();
        // Black in the slot's form: blue, green, red 0 and the opaque fourth byte.
        for (size_t i = 0; i < blank; ++i)
            ASSERT_EQ(image[i], i % 4 == 3 ? 0xFF : 0) << i;
        EXPECT_EQ(image[blank], 0x77);
        const auto fed = FedFrames();
        ASSERT_EQ(fed.size(), frames);
        EXPECT_EQ(fed.back().size, 0u);
        EXPECT_EQ(fed.back().videoLoss, 1);
    }
    // The next real picture clears the flag.
    Receive(BrightTopJpeg(320, 240), RTPH_Struct{});
    ASSERT_TRUE(TakeImage());
    EXPECT_EQ(App().m_bVideoLoss.load(), 0);
}

TEST_F(ComposeThreadTest, CorruptAndOversizePicturesAreSkippedAndTheNextShows)
{
    StartThread();
    const std::string good = BrightTopJpeg(320, 240);
    const struct {
        const char *name;
        std::string jpeg;
        uint16_t leftWidth, leftHeight; // the size the decoder leaves
    } cases[] = {
        {"cut", good.substr(0, good.size() / 2), 320, 240},
        {"oversize 1024x768", BrightTopJpeg(1024, 768), 1024, 768},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t fedBefore = FedFrames().size();
        const size_t framesBefore = StreamModes().size();
        Receive(c.jpeg, RTPH_Struct{});
        // Skipped: the image slot comes back, nothing is handed on.
        WaitUntil([&] { return StreamModes().size() != framesBefore; });
        ASSERT_EQ(App().h_JPEGImageBufferSem->Wait(kUntestedWaitMs), WaitResult::Signalled);
        App().h_JPEGImageBufferSem->Release(1);
        EXPECT_EQ(App().h_JPEGImageBufferRelSem->Count(), 0);
        EXPECT_EQ(FedFrames().size(), fedBefore);
        // The layout still followed, with the size the decoder read.
        EXPECT_EQ(g_VideoSizeMode.Width(), c.leftWidth);
        EXPECT_EQ(g_VideoSizeMode.Height(), c.leftHeight);

        Receive(good, RTPH_Struct{});
        ASSERT_TRUE(TakeImage());
        EXPECT_EQ(App().m_wImageWidth.load(), 320);
        EXPECT_GT(App().m_pImageBuffer.get()[0], 200);
        EXPECT_EQ(FedFrames().size(), fedBefore + 1);
    }
}

TEST_F(ComposeThreadTest, StopWhileWaitingForAnImageSlotEndsTheThread)
{
    const struct {
        const char *name;
        bool byEvent;
    } cases[] = {{"thread stop", false}, {"session stop event", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        App().h_EndofGetJpegImageEvent->ResetEvent();
        App().h_SocketBufferSem = std::make_unique<Semaphore>(1, 1);
        App().h_SocketBufferRelSem = std::make_unique<Semaphore>(0, 1);
        App().h_JPEGImageBufferSem = std::make_unique<Semaphore>(0, 1); // the show thread holds the image slot
        StartThread();
        Receive(BrightTopJpeg(64, 48), RTPH_Struct{});
        // The thread takes the filled slot and waits for the image slot.
        WaitUntil([&] { return App().h_SocketBufferRelSem->Count() == 0; });
        if (c.byEvent) {
            App().h_EndofGetJpegImageEvent->Set();
            m_thread.join(); // ends on the event alone
        } else {
            StopThread();
        }
        EXPECT_FALSE(m_thread.joinable());
        EXPECT_EQ(App().h_SocketBufferSem->Count(), 1); // its socket slot went back once copied
        EXPECT_TRUE(FedFrames().empty());
    }
}

TEST_F(ComposeThreadTest, EachPictureReachesTheDrawerWithItsOwnSizeWhileTheNextOneDecodes)
{
    m_state.UseImageSlots(2);
    App().h_StartToShowImageEvent->Set();
    std::jthread show([](std::stop_token stop) { Jpeg_Show_Image_Data_Thread(stop); });
    StartThread();
    Receive(BrightTopJpeg(320, 240), RTPH_Struct{});
    Receive(BrightTopJpeg(640, 480), RTPH_Struct{});

    // The kernel-message thread's side: the first picture is drawn only once
    // the second has been decoded into the other slot.
    auto command = App().m_pKernelMailbox->Take({});
    ASSERT_TRUE(command.has_value());
    WaitUntil([&] { return App().h_JPEGImageBufferRelSem->Count() != 0; });
    ASSERT_EQ(App().h_JPEGImageBufferRelSem->Count(), 1);
    EXPECT_EQ(App().m_wImageWidth.load(), 640); // the latest decode
    EXPECT_EQ(App().m_pShowImage, App().m_pImageBuffer.get());
    EXPECT_EQ(App().m_wShowWidth, 320);
    EXPECT_EQ(App().m_wShowHeight, 240);
    EXPECT_GT(App().m_pShowImage[0], 200); // its own top row, bright
    App().h_FinishShowImageJobEvent->Set();
    App().m_pKernelMailbox->Done();

    command = App().m_pKernelMailbox->Take({});
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(App().m_pShowImage, App().m_pImageBuffer.get() + kImageSlotBytes);
    EXPECT_EQ(App().m_wShowWidth, 640);
    EXPECT_EQ(App().m_wShowHeight, 480);
    EXPECT_GT(App().m_pShowImage[0], 200);
    App().h_FinishShowImageJobEvent->Set();
    App().m_pKernelMailbox->Done();
    ASSERT_EQ(App().h_JPEGImageBufferSem->Wait(kUntestedWaitMs), WaitResult::Signalled);
    App().h_JPEGImageBufferSem->Release(1);
}

namespace {

class ShowThreadTest : public ::testing::Test {
protected:
    ShowThreadTest()
    {
        m_thread = std::jthread([](std::stop_token stop) { Jpeg_Show_Image_Data_Thread(stop); });
    }
    ~ShowThreadTest() override
    {
        if (m_thread.joinable()) {
            m_thread.request_stop();
            m_thread.join();
        }
    }
    AppState &App() { return m_state.App(); }

    LiveState m_state;
    std::jthread m_thread;
};

} // namespace

TEST_F(ShowThreadTest, EachImageIsDrawnByKernelCommandTwoAndItsSlotFreedAfterTheFinish)
{
    App().h_StartToShowImageEvent->Set();
    for (uint32_t frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        // The compose thread's side.
        ASSERT_EQ(App().h_JPEGImageBufferSem->Wait(kUntestedWaitMs), WaitResult::Signalled);
        App().h_JPEGImageBufferRelSem->Release(1);

        // The kernel-message thread's side.
        const auto command = App().m_pKernelMailbox->Take({});
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(command->code, Draw_Image_Message);
        EXPECT_EQ(App().m_pShowImage, App().m_pImageBuffer.get());
        EXPECT_EQ(App().m_dwShownFrames.load(), frame);
        EXPECT_EQ(App().h_JPEGImageBufferSem->Count(), 0); // held while the frame is drawn
        App().h_FinishShowImageJobEvent->Set();
        App().m_pKernelMailbox->Done();
    }
    ASSERT_EQ(App().h_JPEGImageBufferSem->Wait(kUntestedWaitMs), WaitResult::Signalled);
}

TEST_F(ShowThreadTest, AStopWakesTheWaitForAFinishThatNeverComes)
{
    App().h_StartToShowImageEvent->Set();
    ASSERT_EQ(App().h_JPEGImageBufferSem->Wait(kUntestedWaitMs), WaitResult::Signalled);
    App().h_JPEGImageBufferRelSem->Release(1);
    ASSERT_TRUE(App().m_pKernelMailbox->Take({}).has_value());
    // The drawer returned without a finish event (the stream was not running).
    App().m_pKernelMailbox->Done();
    App().h_EndofShowImageEvent->Set();
    m_thread.join(); // ends on the event alone
    EXPECT_EQ(App().h_JPEGImageBufferSem->Count(), 0); // no finish, no free image slot
}

namespace {

// The surface as the compose thread's drawer reaches it: the frames it published.
class CollectingSink : public IVideoSink {
public:
    void Present(VideoFrame frame) override
    {
        std::lock_guard lock(m_mutex);
        m_frames.push_back(std::move(frame));
    }
    // Waits until `count` frames were published; the frames so far.
    std::vector<VideoFrame> Frames(size_t count)
    {
        for (int i = 0; i < 2500; ++i) {
            {
                std::lock_guard lock(m_mutex);
                if (m_frames.size() >= count)
                    return m_frames;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::lock_guard lock(m_mutex);
        return m_frames;
    }

private:
    std::mutex m_mutex;
    std::vector<VideoFrame> m_frames;
};

// The picture as drawn, computed on its own: the decoded rows (top-down,
// 4-byte), a field doubled with each new row the rounded average of its
// neighbours and the top row repeated.
std::vector<uint8_t> DrawnRows(const std::vector<uint8_t> &decoded, int width, int height, bool doubled)
{
    if (!doubled)
        return decoded;
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> out(decoded.size() * 2);
    for (int y = 0; y < 2 * height; ++y) { // top-down: field row t at 2t+1, the top row repeated
        const uint8_t *upper = decoded.data() + static_cast<size_t>(y == 0 ? 0 : (y - 1) / 2) * row;
        const uint8_t *lower = decoded.data() + static_cast<size_t>(y / 2) * row;
        for (size_t b = 0; b < row; ++b)
            out[y * row + b] = static_cast<uint8_t>(y % 2 == 0 && y > 0 ? (upper[b] + lower[b] + 1) / 2 : upper[b]);
    }
    return out;
}

::testing::AssertionResult SameRows(const QImage &image, const std::vector<uint8_t> &rows, int width, int height)
{
    if (image.width() != width || image.height() != height)
        return ::testing::AssertionFailure() << "size " << image.width() << "x" << image.height();
    for (int y = 0; y < height; ++y)
        if (std::memcmp(image.constScanLine(y), rows.data() + static_cast<size_t>(y) * width * 4, width * 4u) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(ComposeThreadTest, WithADrawerEachPictureIsDecodedIntoTheDrawnBufferWithoutTheImageSlot)
{
    CFrameHeaderParser parser;
    CFrameDrawer drawer(parser);
    CollectingSink sink;
    drawer.SetVideoSink(&sink);
    App().m_bStreamRunning = 1;
    m_outlets.drawer = [&drawer] { return &drawer; };
    StartThread();

    // Pictures whose rows all differ, so the interpolation shows (and that fit a socket slot).
    const auto textured = [](int width, int height) {
        std::vector<uint8_t> p(static_cast<size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * 3; ++x)
                p[static_cast<size_t>(y) * width * 3 + x] = static_cast<uint8_t>((x / 3 + 3 * y + x % 3 * 40) & 0xFF);
        std::string jpeg = EncodeJpeg(p, width, height, 75);
        EXPECT_LT(jpeg.size(), kSocketSlotBytes);
        return jpeg;
    };
    const struct {
        const char *name;
        std::string jpeg;
        int width, height;
        bool doubled;
    } cases[] = {
        {"a field, doubled", textured(704, 288), 704, 288, true},
        {"half width, as it is", textured(352, 288), 352, 288, false},
    };
    size_t published = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A cut picture first: nothing drawn, counted or recorded.
        Receive(c.jpeg.substr(0, c.jpeg.size() / 2), RTPH_Struct{});
        Receive(c.jpeg, RTPH_Struct{});
        const auto frames = sink.Frames(++published);
        ASSERT_EQ(frames.size(), published);
        std::vector<uint8_t> decoded(static_cast<size_t>(c.width) * c.height * 4);
        CJpegDecoder decoder;
        uint16_t w = 0, h = 0;
        ASSERT_EQ(DecodeJpegBuffer(decoder, Bytes(c.jpeg), static_cast<uint32_t>(c.jpeg.size()), decoded.data(),
                                   decoded.size(), w, h),
                  1);
        const int drawnHeight = c.doubled ? 2 * c.height : c.height;
        EXPECT_TRUE(SameRows(frames.back().image, DrawnRows(decoded, c.width, c.height, c.doubled), c.width,
                             drawnHeight));
        EXPECT_EQ(App().m_dwShownFrames.load(), published);
        EXPECT_EQ(FedFrames().size(), published);
        EXPECT_EQ(App().m_wImageWidth.load(), c.width);
    }
    // A video-loss frame: the black picture, doubled like a field.
    RTPH_Struct loss;
    loss.bVideoLoss = 1;
    Receive("no picture", loss);
    const auto frames = sink.Frames(++published);
    ASSERT_EQ(frames.size(), published);
    std::vector<uint8_t> black(640 * 456 * 4, 0);
    for (size_t i = 3; i < black.size(); i += 4)
        black[i] = 0xFF;
    EXPECT_TRUE(SameRows(frames.back().image, black, 640, 456));
    EXPECT_EQ(App().m_bVideoLoss.load(), 1);
    // The image slot's hand-off was never used.
    EXPECT_EQ(App().h_JPEGImageBufferSem->Count(), 1);
    EXPECT_EQ(App().h_JPEGImageBufferRelSem->Count(), 0);
}
