// The receive thread against the simulator program: frames arrive byte-equal
// in both header forms, the simulator's stream faults cost frames but not the
// session, a cut stream hands kernel command 1, and the client's stops end the
// thread quietly.
#include "liveview/receive_harness.h"
#include "support/devicesim_process.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vexlo;
using test::Harness;

namespace {

std::string Fingerprint(const std::vector<uint8_t> &picture)
{
    return test::PictureFingerprint(picture.data(), picture.size());
}

struct Simulator {
    test::DevicesimProcess sim;
    bool Start(const char *model, const char *firmware = nullptr)
    {
        std::string error;
        std::vector<std::string> args = {"--model", model};
        if (firmware)
            args.insert(args.end(), {"--firmware", firmware});
        if (!sim.Start(args, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        return true;
    }
};

TEST(LiveStream, FramesArriveByteEqualInBothHeaderForms)
{
    struct Case {
        const char *model;
        const char *firmware;
        uint32_t newHeader; // as the login sets it for the model
        const char *settings;
        uint8_t channel;
    } cases[] = {
        {"K9P2", "1060", 1, "fps=0 channel=3", 3},        // family A, new form
        {"K9P2", "1060", 1, "fps=0 channel=16", 16},      // channel 16 through the extension
        {"K7Z3", "1010", 0, "fps=0 channel=1 mode=1", 1}, // family D, flag form, PAL
        {"K5L1", "1010", 1, "fps=0 res=1", 1},            // family C: the length counts the header
        {"K3T1", "1005", 0, "fps=0 channel=2", 2},        // family B before the new form
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        Simulator s;
        ASSERT_TRUE(s.Start(c.model, c.firmware));
        ASSERT_EQ(s.sim.Control(std::string("stream ") + c.settings), "OK");
        Harness h(s.sim.Port());
        h.app.m_strProductID = c.model;
        g_FrameHeaderParser.m_bNewHeader = c.newHeader;
        h.StartThread();

        constexpr size_t kFrames = 300;
        std::vector<std::string> received;
        for (size_t i = 0; i < kFrames; ++i) {
            std::vector<uint8_t> picture;
            RTPH_Struct record;
            ASSERT_TRUE(h.TakeFrame(picture, record)) << i;
            ASSERT_GE(picture.size(), 4u);
            EXPECT_EQ(picture[3], 0xDB);
            EXPECT_NE(record.stTime.wYear, 0);
            EXPECT_EQ(record.byStreamMode, c.channel);
            received.push_back(Fingerprint(picture));
        }
        const std::vector<std::string> sent = s.sim.SentPictures();
        ASSERT_GE(sent.size(), kFrames);
        EXPECT_TRUE(std::equal(received.begin(), received.end(), sent.begin()));
        EXPECT_TRUE(h.KernelCommands().empty());
    }
}

// Faults between frames cost frames, not the session.
TEST(LiveStream, StreamFaultsAreSkippedAndTheStreamGoesOn)
{
    struct Case {
        const char *model;
        uint32_t newHeader;
        const char *fault;
    } cases[] = {
        {"K9P2", 1, "garbage=3"},  {"K7Z3", 0, "garbage=3"}, {"K9P2", 1, "rejected=3"},
        {"K9P2", 1, "app0=3"},     {"K7Z3", 0, "app0=3"},    {"K7Z3", 0, "oversize=3"},
        {"K7Z3", 0, "pause=3,300"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.model << " " << c.fault);
        Simulator s;
        ASSERT_TRUE(s.Start(c.model));
        ASSERT_EQ(s.sim.Control(std::string("stream fps=100 ") + c.fault), "OK");
        Harness h(s.sim.Port()); // the pause stays well inside the receive wait
        h.app.m_strProductID = c.model;
        g_FrameHeaderParser.m_bNewHeader = c.newHeader;
        h.StartThread();
        std::vector<std::string> received;
        for (int i = 0; i < 12; ++i) {
            std::vector<uint8_t> picture;
            RTPH_Struct record;
            ASSERT_TRUE(h.TakeFrame(picture, record)) << i;
            received.push_back(Fingerprint(picture));
        }
        // Every picture taken is one the simulator sent whole, in order.
        const std::vector<std::string> sent = s.sim.SentPictures();
        size_t at = 0;
        for (const std::string &r : received) {
            while (at < sent.size() && sent[at] != r)
                ++at;
            ASSERT_LT(at, sent.size()) << r;
        }
        EXPECT_TRUE(h.KernelCommands().empty());
        EXPECT_EQ(h.TraceLog(), "Got start event\r\n");
    }
}

TEST(LiveStream, CutMidPictureHandsKernelCommandOne)
{
    Simulator s;
    ASSERT_TRUE(s.Start("K9P2"));
    ASSERT_EQ(s.sim.Control("stream fps=0 cut=5"), "OK");
    Harness h(s.sim.Port()); // the close ends the stream, not a wait
    g_FrameHeaderParser.m_bNewHeader = 1;
    h.StartThread();
    for (int i = 0; i < 4; ++i) { // the fifth waits for the bytes behind it
        std::vector<uint8_t> picture;
        RTPH_Struct record;
        ASSERT_TRUE(h.TakeFrame(picture, record)) << i;
    }
    std::vector<uint8_t> picture;
    RTPH_Struct record;
    h.TakeFrame(picture, record);
    ASSERT_TRUE(h.WaitFinished());
    EXPECT_EQ(h.KernelCommands(), std::vector<int32_t>{Get_Image_TimeOut_Message});
    EXPECT_EQ(h.TraceLog(), "Got start event\r\nRtpRecvLength == SOCKET_ERROR\r\n");
}

TEST(LiveStream, ResetRequestEndsTheThreadAndSetsItsLeftEvent)
{
    Simulator s;
    ASSERT_TRUE(s.Start("K3T1"));
    ASSERT_EQ(s.sim.Control("stream fps=60"), "OK");
    Harness h(s.sim.Port());
    g_FrameHeaderParser.m_bNewHeader = 1;
    h.StartThread();
    std::vector<uint8_t> picture;
    RTPH_Struct record;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(h.TakeFrame(picture, record));
    ASSERT_TRUE(h.ResetAndWaitLeft());
    EXPECT_TRUE(h.KernelCommands().empty());
    EXPECT_EQ(h.TraceLog(), "Got start event\r\n");
    EXPECT_EQ(h.app.m_bStreamSession.load(), 0);
}

// The decoder stalls: no slot comes free within the slot wait.
TEST(LiveStream, StallWithoutAFreeSlotHandsKernelCommandOne)
{
    Simulator s;
    ASSERT_TRUE(s.Start("K7Z5"));
    ASSERT_EQ(s.sim.Control("stream fps=30"), "OK");
    // The slot wait is tested; the receive wait is not: the next picture may
    // come late on a busy machine, and only a hang meets this one.
    test::ScopedTiming receiveWait(Timing::StreamReceiveTimeout);
    test::ScopedTiming slotWait(Timing::StreamSlotWait, 0); // given back after the test
    Harness h(s.sim.Port());
    g_FrameHeaderParser.m_bNewHeader = 0;
    h.StartThread();
    std::vector<uint8_t> picture;
    RTPH_Struct record;
    // From here on the test takes no more frames: the thread fills the other
    // slot and waits 1 s for a free one.
    ASSERT_TRUE(h.TakeFrame(picture, record, [] { SetTimingOverride(Timing::StreamSlotWait, 1000); }));
    ASSERT_TRUE(h.WaitFinished());
    EXPECT_EQ(h.KernelCommands(), std::vector<int32_t>{Get_Image_TimeOut_Message});
    EXPECT_EQ(h.TraceLog(), "Got start event\r\ndwResult == WAIT_TIMEOUT Get_Image_TimeOut_Message\r\n");
    EXPECT_EQ(h.app.m_bStreamSession.load(), 0);
    EXPECT_EQ(h.app.m_bStreamReceiving.load(), 0);
}

} // namespace
