// Events, semaphores and multi-object waits with the semantics of the device
// client's thread hand-offs: auto- and manual-reset events, counting semaphores
// with a maximum, and waits that take a time-out in milliseconds and the waiting
// thread's stop token.
//
// All sync objects share one process-wide mutex, which makes WaitAny over any
// mix of objects simple and exact (the lowest-listed signalled object wins and
// only it is consumed). A waiting thread registers itself with the objects it
// waits for, and a signal wakes only the threads registered with that object,
// so the live pipeline's hand-offs wake no other thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <stop_token>
#include <vector>

namespace vexlo {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

enum class WaitResult { Signalled, Timeout, Stopped };

struct WaitAnyResult;
class Waitable;
WaitAnyResult WaitAny(std::span<Waitable *const> objects, uint32_t timeoutMs, std::stop_token stop);

// Something a thread can wait for. The two hooks run with the shared lock held.
class Waitable {
public:
    Waitable() = default;
    Waitable(const Waitable &) = delete;
    Waitable &operator=(const Waitable &) = delete;
    virtual ~Waitable() = default;

    // Waits for this object alone: Signalled (and consumed), Timeout or Stopped.
    WaitResult Wait(uint32_t timeoutMs = kInfinite, std::stop_token stop = {});

    struct Waiter; // a thread blocked in WaitAny

protected:
    friend WaitAnyResult WaitAny(std::span<Waitable *const>, uint32_t, std::stop_token);
    virtual bool IsSignalledLocked() const = 0;
    virtual void ConsumeLocked() = 0;
    // Wakes the threads waiting for this object; runs with the shared lock held.
    void WakeWaitersLocked();

private:
    std::vector<Waiter *> m_waiters; // guarded by the shared lock
};

class Event final : public Waitable {
public:
    enum class Reset { Auto, Manual };
    explicit Event(Reset reset = Reset::Auto, bool initiallySignalled = false);

    void Set();
    void ResetEvent();
    bool IsSet() const;

private:
    bool IsSignalledLocked() const override { return m_bSignalled; }
    void ConsumeLocked() override;

    const Reset m_reset;
    bool m_bSignalled;
};

class Semaphore final : public Waitable {
public:
    Semaphore(int32_t initialCount, int32_t maximumCount);

    // Adds `count`; past the maximum it fails and leaves the count as it was.
    bool Release(int32_t count = 1);
    int32_t Count() const;

private:
    bool IsSignalledLocked() const override { return m_iCount > 0; }
    void ConsumeLocked() override { --m_iCount; }

    int32_t m_iCount;
    const int32_t m_iMaximum;
};

struct WaitAnyResult {
    WaitResult result = WaitResult::Timeout;
    int index = -1; // the object that was consumed, when Signalled
};

// Waits until one of `objects` is signalled; the lowest-listed signalled object
// wins and only it is consumed. A stop request ends the wait with Stopped and
// consumes nothing. Null entries are skipped.
WaitAnyResult WaitAny(std::initializer_list<Waitable *> objects, uint32_t timeoutMs = kInfinite,
                      std::stop_token stop = {});

// Sleeps `ms` milliseconds unless the stop is requested first.
// Returns false when the stop ended the sleep.
bool SleepFor(uint32_t ms, std::stop_token stop = {});

} // namespace vexlo
