// Calls handed to the UI thread from workers: each runs there, in the order
// of its poster, with what it carries intact (also under ThreadSanitizer,
// which sees the queue's lock); calls still queued when the queue goes are
// dropped.
#include "ui/ui_call_queue.h"

#include "support/qt_app.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace vexlo;

TEST(UiCallQueue, WorkersCallsRunOnTheUiThreadInTheirOrderWithWhatTheyCarry)
{
    constexpr int kThreads = 4;
    constexpr int kCalls = 200;
    UiCallQueue queue;
    std::vector<std::vector<std::string>> seen(kThreads); // UI thread only
    int offThread = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                // A value built on the worker and read on the UI thread.
                std::string text = std::to_string(t) + ":" + std::to_string(i);
                queue.Post([&, t, text] {
                    if (QThread::currentThread() != QCoreApplication::instance()->thread())
                        ++offThread;
                    seen[t].push_back(text);
                });
            }
        });
    for (auto &w : workers)
        w.join();
    QCoreApplication::sendPostedEvents(&queue);
    EXPECT_EQ(offThread, 0);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kCalls));
        for (int i = 0; i < kCalls; ++i)
            EXPECT_EQ(seen[t][i], std::to_string(t) + ":" + std::to_string(i));
    }
}

TEST(UiCallQueue, CallsStillQueuedWhenTheQueueGoesAreDropped)
{
    bool ran = false;
    {
        UiCallQueue queue;
        std::thread([&] { queue.Post([&] { ran = true; }); }).join();
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}
