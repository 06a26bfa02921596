#include "platform/sync.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace vexlo {
namespace {

std::mutex &SyncMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

struct Waitable::Waiter {
    std::condition_variable_any wake;
};

void Waitable::WakeWaitersLocked()
{
    // Notified under the lock: a waiter unregisters (and its condition goes)
    // only while holding it.
    for (Waiter *w : m_waiters)
        w->wake.notify_one();
}

WaitResult Waitable::Wait(uint32_t timeoutMs, std::stop_token stop)
{
    Waitable *one[] = {this};
    return WaitAny(std::span<Waitable *const>(one), timeoutMs, std::move(stop)).result;
}

Event::Event(Reset reset, bool initiallySignalled) : m_reset(reset), m_bSignalled(initiallySignalled) {}

void Event::Set()
{
    std::lock_guard lock(SyncMutex());
    m_bSignalled = true;
    WakeWaitersLocked();
}

void Event::ResetEvent()
{
    std::lock_guard lock(SyncMutex());
    m_bSignalled = false;
}

bool Event::IsSet() const
{
    std::lock_guard lock(SyncMutex());
    return m_bSignalled;
}

void Event::ConsumeLocked()
{
    if (m_reset == Reset::Auto)
        m_bSignalled = false;
}

Semaphore::Semaphore(int32_t initialCount, int32_t maximumCount)
    : m_iCount(initialCount), m_iMaximum(maximumCount)
{
}

bool Semaphore::Release(int32_t count)
{
    std::lock_guard lock(SyncMutex());
    if (count <= 0 || m_iCount > m_iMaximum - count)
        return false;
    m_iCount += count;
    WakeWaitersLocked();
    return true;
}

int32_t Semaphore::Count() const
{
    std::lock_guard lock(SyncMutex());
    return m_iCount;
}

WaitAnyResult WaitAny(std::span<Waitable *const> objects, uint32_t timeoutMs, std::stop_token stop)
{
    WaitAnyResult out;
    std::unique_lock lock(SyncMutex());
    const auto ready = [&] {
        for (size_t i = 0; i < objects.size(); ++i) {
            if (objects[i] && objects[i]->IsSignalledLocked()) {
                out.index = static_cast<int>(i);
                return true;
            }
        }
        return false;
    };

    bool signalled = ready();
    if (!signalled && timeoutMs != 0 && !stop.stop_requested()) {
        // One waiter per thread, made once: a thread waits in one call at a
        // time, and the condition allocates when it is built.
        thread_local Waitable::Waiter self;
        for (Waitable *o : objects)
            if (o)
                o->m_waiters.push_back(&self);
        if (timeoutMs == kInfinite) {
            signalled = self.wake.wait(lock, stop, ready);
        } else {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            signalled = self.wake.wait_until(lock, stop, deadline, ready);
        }
        for (Waitable *o : objects) {
            if (!o)
                continue;
            auto &list = o->m_waiters;
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (*it == &self) {
                    list.erase(it);
                    break;
                }
            }
        }
    }
    // A stop that was asked for wins over a signalled object: the worker leaves
    // without taking what it would have worked on.
    if (stop.stop_requested()) {
        out.index = -1;
        out.result = WaitResult::Stopped;
        return out;
    }
    if (!signalled) {
        out.index = -1;
        out.result = WaitResult::Timeout;
        return out;
    }
    objects[static_cast<size_t>(out.index)]->ConsumeLocked();
    out.result = WaitResult::Signalled;
    return out;
}

WaitAnyResult WaitAny(std::initializer_list<Waitable *> objects, uint32_t timeoutMs, std::stop_token stop)
{
    return WaitAny(std::span<Waitable *const>(objects.begin(), objects.size()), timeoutMs, std::move(stop));
}

bool SleepFor(uint32_t ms, std::stop_token stop)
{
    // Its own lock and condition: nothing but the stop wakes a sleeper.
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    cv.wait_until(lock, stop, deadline, [] { return false; });
    return !stop.stop_requested();
}

} // namespace vexlo
