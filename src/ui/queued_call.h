// PostQueued: runs a call on the thread of a context object on a later turn of
// its event loop (a queued QMetaObject::invokeMethod), from any thread.
//
// The call and its captures travel inside Qt's queued slot object; Qt's event
// queue orders the hand-over with a lock that ThreadSanitizer cannot see in the
// uninstrumented Qt. QueuedCall shows it the hand-over: its last move, the one
// into the slot object on the posting thread, releases at the call's address,
// and the receiving thread acquires there before it runs or destroys the call.
// What the call itself reads beyond its captures needs its own guard.
//
// A posted call is dropped unrun when the context object goes first.
#pragma once

#include "platform/hand_over.h"

#include <QObject>
#include <QThread>

#include <type_traits>
#include <utility>

namespace vexlo {

template <typename F> class QueuedCall {
public:
    explicit QueuedCall(F call) : m_call(std::move(call)) { HandOverRelease(this); }
    QueuedCall(QueuedCall &&other) noexcept(std::is_nothrow_move_constructible_v<F>)
        : m_call(std::move(other.m_call))
    {
        HandOverRelease(this);
    }
    QueuedCall(const QueuedCall &) = delete;
    QueuedCall &operator=(const QueuedCall &) = delete;
    QueuedCall &operator=(QueuedCall &&) = delete;
    ~QueuedCall() { HandOverAcquire(this); }

    void operator()()
    {
        HandOverAcquire(this);
        m_call();
    }

private:
    F m_call;
};

template <typename F> void PostQueued(QObject *context, F call)
{
    QMetaObject::invokeMethod(context, QueuedCall<F>(std::move(call)), Qt::QueuedConnection);
}

// Runs the call at once when this is the context object's own thread, else
// posts it there (PostQueued).
template <typename F> void CallOnThreadOf(QObject *context, F call)
{
    if (QThread::currentThread() == context->thread())
        call();
    else
        PostQueued(context, std::move(call));
}

} // namespace vexlo
