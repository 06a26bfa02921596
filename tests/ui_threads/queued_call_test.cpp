// Calls handed to the UI thread from workers through Qt's queued calls
// (PostQueued): each runs there, in the order of its poster, with what it
// carries intact (also under ThreadSanitizer); calls still queued when their
// context object goes are dropped unrun, and what they carried is released.
#include "ui/queued_call.h"

#include "platform/sync.h"

#include "support/qt_app.h"
#include "support/time_scale.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vexlo;

namespace {

// Each worker's calls, as the UI thread saw them: all, in the order posted.
void ExpectEveryWorkersCallsInOrder(const std::vector<std::vector<std::string>> &seen, int calls)
{
    for (size_t t = 0; t < seen.size(); ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(calls));
        for (int i = 0; i < calls; ++i)
            EXPECT_EQ(seen[t][i], std::to_string(t) + ":" + std::to_string(i));
    }
}

} // namespace

TEST(PostQueued, WorkersCallsRunOnTheUiThreadInTheirOrderWithWhatTheyCarry)
{
    constexpr int kThreads = 4;
    constexpr int kCalls = 200;
    QObject context;
    std::vector<std::vector<std::string>> seen(kThreads); // UI thread only
    int ran = 0;                                            // UI thread only
    int offThread = 0;                                      // UI thread only
    Event release{Event::Reset::Manual, false};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                // A value built on the worker and read on the UI thread.
                auto text = std::make_unique<std::string>(std::to_string(t) + ":" + std::to_string(i));
                PostQueued(&context, [&, t, text = std::shared_ptr<std::string>(std::move(text))] {
                    if (QThread::currentThread() != QCoreApplication::instance()->thread())
                        ++offThread;
                    seen[t].push_back(*text);
                    ++ran;
                });
            }
            // The workers stay until the UI thread has run every call.
            EXPECT_EQ(release.Wait(test::kUntestedWaitMs), WaitResult::Signalled);
        });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran == kThreads * kCalls; }, test::kUntestedWaitMs));
    release.Set();
    for (auto &w : workers)
        w.join();
    EXPECT_EQ(offThread, 0);
    ExpectEveryWorkersCallsInOrder(seen, kCalls);
}

TEST(PostQueued, ACallWhoseContextGoesFirstIsDroppedWithItsCaptures)
{
    auto carried = std::make_shared<int>(7);
    bool ran = false;
    {
        QObject context;
        std::thread([&, carried] { PostQueued(&context, [&ran, carried] { ran = true; }); }).join();
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_EQ(carried.use_count(), 1); // the dropped call released what it carried
}
