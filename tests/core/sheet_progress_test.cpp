// The sheet's progress bar: the paint rule, the two-semaphore handshake with
// senders on several threads (also under ThreadSanitizer), a sender stopped
// while it waits, and the process-wide handle with and without a sheet.
#include "core/sheet_progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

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

TEST(SheetProgressBlock, CommandsChangeTheStateTheAreaShows)
{
    std::atomic<int> repaints{0}, wholeSheet{0};
    SheetProgressBlock block([&](bool whole) { ++(whole ? wholeSheet : repaints); });
    const auto settled = [&] {
        // A command is done when the next one is accepted: send a no-op.
        ASSERT_TRUE(block.Send(kProgressNone));
        ASSERT_TRUE(block.Send(kProgressNone));
    };
    ASSERT_TRUE(block.Send(kProgressStart));
    ASSERT_TRUE(block.Send(kProgressSetRange, 100));
    ASSERT_TRUE(block.Send(kProgressSetPos, 40));
    settled();
    SheetProgressState s = block.State();
    EXPECT_TRUE(s.shown);
    EXPECT_EQ(s.range, 100);
    EXPECT_EQ(s.pos, 40);
    EXPECT_EQ(repaints.load(), 2); // start and position; the range paints nothing
    ASSERT_TRUE(block.Send(kProgressClear));
    settled();
    s = block.State();
    EXPECT_FALSE(s.shown);
    EXPECT_EQ(s.pos, 0);
    EXPECT_EQ(wholeSheet.load(), 1);
}

TEST(SheetProgressBlock, TwoSendersGoOneAfterAnotherAndNothingIsLost)
{
    std::atomic<int> repaints{0};
    SheetProgressBlock block([&](bool) { ++repaints; });
    constexpr int kPerThread = 300;
    const auto sender = [&] {
        for (int i = 0; i < kPerThread; ++i)
            ASSERT_TRUE(block.Send(kProgressSetPos, i));
    };
    std::thread a(sender), b(sender);
    a.join();
    b.join();
    ASSERT_TRUE(block.Send(kProgressNone));
    ASSERT_TRUE(block.Send(kProgressNone)); // the last position is painted by now
    EXPECT_EQ(repaints.load(), 2 * kPerThread);
}

TEST(SheetProgressBlock, ASenderStoppedWhileWaitingLeavesTheBarFree)
{
    // The painter is held inside a command, so the next sender waits for it.
    std::mutex m;
    std::condition_variable cv;
    bool inside = false, release = false;
    SheetProgressBlock block([&](bool) {
        std::unique_lock lock(m);
        inside = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    });
    ASSERT_TRUE(block.Send(kProgressStart));
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return inside; });
    }
    std::stop_source stopWorker;
    std::atomic<int> result{-1};
    std::thread worker([&] { result = block.Send(kProgressSetPos, 5, stopWorker.get_token()) ? 1 : 0; });
    stopWorker.request_stop();
    worker.join();
    EXPECT_EQ(result.load(), 0); // it gave up and wrote nothing
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    // Another worker gets the bar at once: nothing is left taken.
    std::thread next([&] { result = block.Send(kProgressSetPos, 9) ? 1 : 0; });
    next.join();
    EXPECT_EQ(result.load(), 1);
    ASSERT_TRUE(block.Send(kProgressNone));
    ASSERT_TRUE(block.Send(kProgressNone));
    EXPECT_EQ(block.State().pos, 9);
}

TEST(SheetProgressHandle, SendsGoToThePublishedSheetAndNowhereWithoutOne)
{
    EXPECT_FALSE(SheetProgressHandle::Send(kProgressStart)); // no sheet: nothing happens
    auto block = std::make_shared<SheetProgressBlock>([](bool) {});
    auto other = std::make_shared<SheetProgressBlock>([](bool) {});
    SheetProgressHandle::Set(block);
    EXPECT_TRUE(SheetProgressHandle::Send(kProgressStart));
    SheetProgressHandle::Clear(other.get()); // another sheet's clear leaves it
    EXPECT_TRUE(SheetProgressHandle::IsSet());

    // A worker sending while the sheet goes: its send ends, the later ones do nothing.
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop.load())
            SheetProgressHandle::Send(kProgressSetPos, 1);
    });
    SheetProgressHandle::Clear(block.get());
    block->Stop();
    block.reset();
    EXPECT_FALSE(SheetProgressHandle::Send(kProgressSetPos, 2));
    stop = true;
    worker.join();
    EXPECT_FALSE(SheetProgressHandle::IsSet());
}

TEST(SheetProgressBlock, SendsAfterStopDoNothingAndDoNotHang)
{
    SheetProgressBlock block([](bool) {});
    block.Stop();
    EXPECT_FALSE(block.Send(kProgressStart));
    EXPECT_FALSE(block.Send(kProgressSetPos, 3));
}

} // namespace
