/*
 * Runs each body on a std::jthread that names itself, runs the body with its stop token, then sets
 * a manual-reset event held in a shared Done. The event lives in a shared_ptr, so the running
 * lambda and the owner each hold it, and moves between owners leave it alive. Stop asks for the
 * stop, waits a bounded time on the event, reports lateness, then joins without a bound. Join
 * skips the stop request.
 */
#include "platform/thread.h"

#include "platform/sync.h"

#include <pthread.h>

namespace vexlo {

// Set by the thread itself when its body has returned; the stopper's bounded
// wait watches it.
struct NamedThread::Done {
    Event ended{Event::Reset::Manual, false};
};

NamedThread::NamedThread(std::string name, std::function<void(std::stop_token)> body)
    : m_strName(std::move(name)), m_done(std::make_shared<Done>())
{
    // The lambda captures its own copy of the shared Done, so the event it sets stays alive
    // whatever the owner does with m_done.
    m_thread = std::jthread([done = m_done, name = m_strName, body = std::move(body)](std::stop_token stop) {
        ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
        body(std::move(stop));
        done->ended.Set();
    });
}

NamedThread &NamedThread::operator=(NamedThread &&other) noexcept
{
    if (this != &other) {
        // The running thread is stopped and joined before the other's is taken, so no thread is
        // left without an owner.
        Stop(kInfinite);
        m_strName = std::move(other.m_strName);
        m_done = std::move(other.m_done);
        m_thread = std::move(other.m_thread);
    }
    return *this;
}

NamedThread::~NamedThread()
{
    Stop(kInfinite);
}

bool NamedThread::Finished() const
{
    return !m_done || m_done->ended.IsSet();
}

Waitable *NamedThread::EndedSignal() const
{
    return m_done ? &m_done->ended : nullptr;
}

void NamedThread::RequestStop()
{
    if (m_thread.joinable())
        m_thread.request_stop();
}

void NamedThread::Stop(uint32_t waitMs, const LateStopReport &late)
{
    if (!m_thread.joinable())
        return;
    m_thread.request_stop();
    // The event is manual-reset, so this wait does not consume it and Finished still reads true
    // afterwards.
    if (m_done->ended.Wait(waitMs) == WaitResult::Timeout && late)
        late(m_strName, waitMs);
    // The join itself has no bound: a late thread is still waited for.
    m_thread.join();
    m_thread = std::jthread();
    // Leaves the object empty: Started reads false, Finished true and EndedSignal null.
    m_done.reset();
}

void NamedThread::Join()
{
    if (!m_thread.joinable())
        return;
    m_thread.join();
    m_thread = std::jthread();
    m_done.reset();
}

} // namespace vexlo
