// The sheet's progress bar: the paint rule, the commands and the one pending
// wake, senders on several threads (also under ThreadSanitizer), and sends
// after the sheet went.
#include "setup_core/sheet_progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace vexlo;

namespace {

TEST(SheetProgressPaint, BarAndPercentageFollowRangeAndPosition)
{
    const PixelRect area{100, 200, 304, 225}; // W = 204: inner width 200
    struct Case {
        int32_t range, pos;
        bool bar;
        int barRight;
        const char *text;
        int textX;
        bool inBar;
    } cases[] = {
        {100, 0, false, 102, "  0 %", 104, false},   // started, nothing yet
        {100, 50, true, 202, " 50 %", 204, false},   // right of the bar, in the bar's colour
        {100, 51, true, 204, " 51 %", 159, true},    // inside the bar's end, in the area's colour
        {100, 100, true, 302, "100 %", 257, true},   // the full inner width
        {0, 7, false, 102, "  0 %", 104, false},     // no range: no division, no bar
        {3, 1, true, 168, " 33 %", 170, false},      // truncated
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.range) + "/" + std::to_string(c.pos));
        const ProgressPaint p = PlanProgressPaint(area, c.range, c.pos);
        EXPECT_EQ(p.bar, c.bar);
        EXPECT_EQ(p.barRect, (PixelRect{102, 203, c.barRight, 222}));
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(p.textX, c.textX);
        EXPECT_EQ(p.textY, 203);
        EXPECT_EQ(p.textInBar, c.inBar);
    }
}

TEST(SheetProgressBlock, CommandsChangeTheStateAndOneWakeCarriesThem)
{
    std::atomic<int> wakes{0};
    SheetProgressBlock block([&] { ++wakes; });
    ASSERT_TRUE(block.Send(kProgressSetRange, 100)); // nothing painted: no wake
    EXPECT_EQ(wakes.load(), 0);
    EXPECT_EQ(block.TakeRepaint(), SheetRepaint::None);

    ASSERT_TRUE(block.Send(kProgressStart));
    ASSERT_TRUE(block.Send(kProgressSetRange, 100));
    ASSERT_TRUE(block.Send(kProgressSetPos, 40));
    SheetProgressState s = block.State();
    EXPECT_TRUE(s.shown);
    EXPECT_EQ(s.range, 100);
    EXPECT_EQ(s.pos, 40);
    EXPECT_EQ(wakes.load(), 1); // one pending wake for the three
    EXPECT_EQ(block.TakeRepaint(), SheetRepaint::Area);
    EXPECT_EQ(block.TakeRepaint(), SheetRepaint::None);

    // Once taken, the next change wakes again; a clear raises the pending
    // repaint to the whole sheet.
    ASSERT_TRUE(block.Send(kProgressSetPos, 60));
    ASSERT_TRUE(block.Send(kProgressClear));
    EXPECT_EQ(wakes.load(), 2);
    s = block.State();
    EXPECT_FALSE(s.shown);
    EXPECT_EQ(s.pos, 0);
    EXPECT_EQ(block.TakeRepaint(), SheetRepaint::WholeSheet);
}

TEST(SheetProgressBlock, SendersOnSeveralThreadsNeverWaitAndTheLastStateIsShown)
{
    // The "UI thread" takes the repaint whenever it is woken, as the posted call does.
    std::mutex m;
    std::condition_variable cv;
    int pendingWakes = 0;
    SheetProgressBlock block([&] {
        std::lock_guard lock(m);
        ++pendingWakes;
        cv.notify_all();
    });
    std::atomic<bool> done{false};
    std::atomic<int> repaints{0};
    std::thread ui([&] {
        std::unique_lock lock(m);
        for (;;) {
            cv.wait(lock, [&] { return pendingWakes > 0 || done.load(); });
            if (pendingWakes == 0)
                return;
            --pendingWakes;
            lock.unlock();
            if (block.TakeRepaint() != SheetRepaint::None)
                ++repaints;
            (void)block.State();
            lock.lock();
        }
    });
    constexpr int kPerThread = 2000;
    const auto sender = [&](int base) {
        for (int i = 0; i < kPerThread; ++i)
            ASSERT_TRUE(block.Send(kProgressSetPos, base + i));
    };
    std::thread a(sender, 0), b(sender, 10000);
    a.join();
    b.join();
    ASSERT_TRUE(block.Send(kProgressSetPos, 7));
    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_all();
    ui.join();
    EXPECT_EQ(block.State().pos, 7);
    EXPECT_GE(repaints.load(), 1);
    EXPECT_LE(repaints.load(), 2 * kPerThread + 1);
    EXPECT_EQ(block.TakeRepaint(), SheetRepaint::None); // every wake was taken
}

TEST(SheetProgressBlock, SendsAfterStopDoNothingAndWakeNoOne)
{
    std::atomic<int> wakes{0};
    auto block = std::make_shared<SheetProgressBlock>([&] { ++wakes; });
    // A worker keeps its copy and sends while the sheet goes.
    std::shared_ptr<SheetProgressBlock> workerCopy = block;
    std::atomic<bool> stop{false};
    std::thread worker([workerCopy, &stop] {
        while (!stop.load())
            workerCopy->Send(kProgressSetPos, 1);
    });
    block->Stop();
    const int wakesAtStop = wakes.load();
    block.reset(); // the sheet is gone; the worker's copy keeps the block
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    worker.join();
    EXPECT_EQ(wakes.load(), wakesAtStop);
    EXPECT_FALSE(workerCopy->Send(kProgressStart));
    EXPECT_FALSE(workerCopy->Send(kProgressSetPos, 3));
}

} // namespace
