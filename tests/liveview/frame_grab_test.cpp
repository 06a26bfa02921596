// The frame grab between the frame drawer (its own thread here, as the
// kernel-message thread) and a requester (the motion-area editor's frame
// thread): every picture handed over is one whole drawn picture, a release
// left over from a withdrawn request is passed over, and a stop wakes the wait.
#include "liveview/frame_drawer.h"
#include "liveview/frame_grab.h"
#include "liveview/frame_header_parser.h"
#include "liveview/receive_thread.h"
#include "liveview/live_state_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vexlo;
using namespace vexlo::test;

namespace {

class NoHost final : public IFrameDrawerHost {
public:
    bool IsFullScreen() const override { return false; }
    bool IsFullScreenPending() const override { return false; }
    void EnterFullScreen() override {}
    QRect WorkArea() const override { return {}; }
    QPoint VideoOrigin() const override { return {}; }
    void SetStatusText(const std::string &) override {}
    void SetHeaderText(const std::string &) override {}
    void SetAlarmText(const std::string &) override {}
    void PostShowInfoArea() override {}
};

class FrameGrabTest : public ::testing::Test {
protected:
    FrameGrabTest()
    {
        m_drawer.SetHost(&m_host);
        App().m_bStreamRunning = 1;
    }
    AppState &App() { return m_state.App(); }
    // One frame of 320 x 120 whose every byte is `value`, drawn.
    void DrawUniform(uint8_t value)
    {
        m_state.ShowPicture(std::vector<uint8_t>(320 * 120 * 3, value), 320, 120);
        ASSERT_EQ(m_drawer.DrawVideoFrame(), 1);
        App().h_FinishShowImageJobEvent->Wait(0);
    }
    static bool Uniform(const GrabbedPicture &p)
    {
        return !p.bgr.empty() && std::all_of(p.bgr.begin(), p.bgr.end(), [&](uint8_t b) { return b == p.bgr[0]; });
    }

    LiveState m_state;
    NoHost m_host;
    CFrameDrawer m_drawer{g_FrameHeaderParser};
    AppFrameGrab m_grab{App()};
};

} // namespace

TEST_F(FrameGrabTest, EveryPictureHandedOverIsOneWholeDrawnPicture)
{
    std::atomic<bool> done{false};
    std::jthread drawer([&] {
        for (uint32_t n = 0; !done.load(); ++n)
            DrawUniform(static_cast<uint8_t>(n));
    });
    int last = -1, changes = 0;
    for (int i = 0; i < 40; ++i) {
        const std::optional<GrabbedPicture> p = m_grab.NextPicture({});
        ASSERT_TRUE(p);
        ASSERT_EQ(p->width, 320);
        ASSERT_EQ(p->height, 120);
        ASSERT_TRUE(Uniform(*p)) << i;
        changes += p->bgr[0] != last;
        last = p->bgr[0];
    }
    done = true;
    EXPECT_GT(changes, 1);
}

TEST_F(FrameGrabTest, LeftOverReleaseIsPassedOverAndStopWakesTheWait)
{
    // A request withdrawn by its stop before any frame: nothing taken.
    std::stop_source first;
    std::jthread waiter([&] { EXPECT_FALSE(m_grab.NextPicture(first.get_token())); });
    while (App().m_bGrabFrame.load() == 0)
        std::this_thread::yield();
    first.request_stop();
    waiter.join();
    EXPECT_EQ(App().m_bGrabFrame.load(), 0);

    // A request the drawer served after its requester left: the release stays.
    App().m_bGrabFrame = 12345;
    DrawUniform(7);
    EXPECT_EQ(App().h_GrabFrameSem->Count(), 1);
    // The next request passes over it and takes the next drawn picture.
    std::optional<GrabbedPicture> taken;
    std::jthread next([&] { taken = m_grab.NextPicture({}); });
    while (App().h_GrabFrameSem->Count() != 0 || App().m_bGrabFrame.load() == 0)
        std::this_thread::yield();
    DrawUniform(9);
    next.join();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->bgr[0], 9);
}
