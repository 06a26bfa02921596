// UiCallQueue: calls handed from any thread to the thread that made the queue
// (the UI thread), in the order they were posted, one event each.
//
// The call crosses under the queue's own lock; the posting thread only queues
// a bare wake-up event, and the UI thread takes the call under the same lock.
// So the hand-over is ordered by a lock that ThreadSanitizer sees, not only by
// Qt's event queue, whose lock it cannot see in the uninstrumented Qt (the
// dialog worker hands its values over the same way).
//
// Calls still queued when the queue goes are dropped with it.
#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace vexlo {

class UiCallQueue final : public QObject {
public:
    UiCallQueue() = default;

    // Any thread: `call` runs on the queue's thread after what is queued
    // before it, also when posted from that thread itself.
    void Post(std::function<void()> call);

protected:
    void customEvent(QEvent *event) override;

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls; // guarded by m_mutex
};

} // namespace vexlo
