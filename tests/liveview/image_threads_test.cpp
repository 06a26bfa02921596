#include "liveview/image_threads.h"

#include "core/kernel_mailbox.h"
#include "liveview/live_state_fixture.h"
#include "liveview/picture_fixtures.h"
#include "liveview/receive_thread.h"
#include "liveview/video_size_mode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;

namespace {

constexpr uint32_t kWaitMs = 5000; // a wait that only a fault lets run out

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
        ASSERT_EQ(App().h_SocketBufferSem->Wait(kWaitMs), WaitResult::Signalled);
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
        if (App().h_JPEGImageBufferRelSem->Wait(kWaitMs) != WaitResult::Signalled)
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
        for (int i = 0; i < 2500 && StreamModes().size() == framesBefore; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(App().h_JPEGImageBufferSem->Wait(kWaitMs), WaitResult::Signalled);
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
        for (int i = 0; i < 500 && App().h_SocketBufferRelSem->Count() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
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
    for (int i = 0; i < 2500 && App().h_JPEGImageBufferRelSem->Count() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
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
    ASSERT_EQ(App().h_JPEGImageBufferSem->Wait(kWaitMs), WaitResult::Signalled);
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
        ASSERT_EQ(App().h_JPEGImageBufferSem->Wait(kWaitMs), WaitResult::Signalled); // the compose thread's side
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
    ASSERT_EQ(App().h_JPEGImageBufferSem->Wait(kWaitMs), WaitResult::Signalled);
}

TEST_F(ShowThreadTest, AStopWakesTheWaitForAFinishThatNeverComes)
{
    App().h_StartToShowImageEvent->Set();
    ASSERT_EQ(App().h_JPEGImageBufferSem->Wait(kWaitMs), WaitResult::Signalled);
    App().h_JPEGImageBufferRelSem->Release(1);
    ASSERT_TRUE(App().m_pKernelMailbox->Take({}).has_value());
    // The drawer returned without a finish event (the stream was not running).
    App().m_pKernelMailbox->Done();
    App().h_EndofShowImageEvent->Set();
    m_thread.join(); // ends on the event alone
    EXPECT_EQ(App().h_JPEGImageBufferSem->Count(), 0); // no finish, no free image slot
}
