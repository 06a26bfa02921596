// A scripted stand-in for the discovery sockets, so that the discovery engine
// and the search dialog run without a network. Every call is recorded in order;
// each wait for an answer takes the next step of the script, and an empty script
// times out at once (or, with BlockWhenIdle, waits until the stop).
#pragma once

#include "net/device_discovery.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace vexlo::test {

// Implements IDiscoveryTransport from a queue of steps. Push or a Broadcast's responder appends
// steps, and each ReceiveAnswer pops one. All shared state sits under m_mutex, so a test thread
// can push steps and read the records while the engine's thread calls in.
class FakeDiscoveryTransport final : public IDiscoveryTransport {
public:
    // One scripted answer: the result ReceiveAnswer returns, the bytes it hands back in
    // `datagram`, and an optional delay.
    struct Step {
        DiscoveryWait wait = DiscoveryWait::Timeout;
        std::vector<uint8_t> datagram;
        int sleepMs = 0; // before the step is returned
    };
    static Step Datagram(std::vector<uint8_t> bytes, int sleepMs = 0)
    {
        return {DiscoveryWait::Datagram, std::move(bytes), sleepMs};
    }
    // Encodes the packet with EncodeSearchPacket, then copies the encoded bytes into a Datagram
    // step.
    static Step Datagram(const SearchPacket &p, int sleepMs = 0)
    {
        const SearchDatagram d = EncodeSearchPacket(p);
        return Datagram(std::vector<uint8_t>(d.begin(), d.end()), sleepMs);
    }
    // A step with no bytes, for any result other than Datagram.
    static Step Wait(DiscoveryWait w) { return {w, {}, 0}; }

    // Steps for the answers to one broadcast request; called under the lock.
    using Responder = std::function<std::vector<Step>(const SearchPacket &request)>;

    // Notifies so that a ReceiveAnswer blocked by BlockWhenIdle wakes and takes this step.
    void Push(Step step)
    {
        std::lock_guard lock(m_mutex);
        m_script.push_back(std::move(step));
        m_wake.notify_all();
    }
    void SetResponder(Responder r)
    {
        std::lock_guard lock(m_mutex);
        m_responder = std::move(r);
    }
    // SetOpenFails makes OpenAnswerSocket return false. SetBroadcastResult sets what Broadcast
    // returns; any result but Sent also keeps the responder from being asked.
    void SetOpenFails(bool fails) { m_bOpenFails = fails; }
    void SetBroadcastResult(BroadcastResult r) { m_broadcastResult = r; }
    void BlockWhenIdle(bool block) { m_bBlockWhenIdle = block; }

    // Each getter returns a copy taken under the lock, so a test can read it while the engine
    // still runs.
    std::vector<std::string> Calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::vector<std::vector<uint8_t>> Broadcasts()
    {
        std::lock_guard lock(m_mutex);
        return m_broadcasts;
    }
    std::vector<std::string> LocalAddresses()
    {
        std::lock_guard lock(m_mutex);
        return m_localAddresses;
    }
    std::vector<uint32_t> Waits()
    {
        std::lock_guard lock(m_mutex);
        return m_waits;
    }

    // Keeps the engine's stop token so that later ReceiveAnswer calls can be woken and answer
    // Stopped. The call is recorded even when opening is set to fail.
    bool OpenAnswerSocket(std::stop_token stop) override
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back("open");
        m_stop = stop;
        return !m_bOpenFails;
    }

    DiscoveryWait ReceiveAnswer(std::vector<uint8_t> &datagram, uint32_t timeoutMs) override
    {
        // Copied under the lock, because OpenAnswerSocket may replace m_stop.
        std::stop_token stop;
        {
            std::lock_guard lock(m_mutex);
            stop = m_stop;
        }
        // Made before the lock is taken: it may run at once, and it takes the lock.
        std::stop_callback wake(stop, WakeOnStop{this});
        std::unique_lock lock(m_mutex);
        m_calls.push_back("receive");
        m_waits.push_back(timeoutMs);
        // The predicate is checked again after every wake, so only a new step or the stop ends the
        // wait.
        if (m_script.empty() && m_bBlockWhenIdle)
            m_wake.wait(lock, [this] { return m_stop.stop_requested() || !m_script.empty(); });
        // A stop wins over queued steps: once it is requested, every call answers Stopped even
        // with steps left.
        if (m_stop.stop_requested())
            return DiscoveryWait::Stopped;
        if (m_script.empty())
            return DiscoveryWait::Timeout;
        Step step = std::move(m_script.front());
        m_script.pop_front();
        // Unlocked before the step's delay, so pushes and getters on other threads do not wait it
        // out.
        lock.unlock();
        if (step.sleepMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(step.sleepMs));
        datagram = std::move(step.datagram);
        return step.wait;
    }

    void CloseAnswerSocket() override
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back("close");
    }

    // Records the bytes and the address. A datagram that DecodeSearchPacket rejects adds no steps.
    BroadcastResult Broadcast(std::span<const uint8_t> datagram, const std::string &localAddress) override
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back("broadcast");
        m_broadcasts.emplace_back(datagram.begin(), datagram.end());
        m_localAddresses.push_back(localAddress);
        if (m_responder && m_broadcastResult == BroadcastResult::Sent) {
            if (const auto request = DecodeSearchPacket(datagram))
                for (Step &s : m_responder(*request))
                    m_script.push_back(std::move(s));
        }
        m_wake.notify_all();
        return m_broadcastResult;
    }

private:
    // Takes the lock before notifying, so the wake cannot fall between a waiter's predicate check
    // and its wait.
    struct WakeOnStop {
        FakeDiscoveryTransport *self;
        void operator()() const
        {
            std::lock_guard lock(self->m_mutex);
            self->m_wake.notify_all();
        }
    };

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Step> m_script;
    Responder m_responder;
    std::stop_token m_stop;
    std::vector<std::string> m_calls;
    std::vector<std::vector<uint8_t>> m_broadcasts;
    std::vector<std::string> m_localAddresses;
    std::vector<uint32_t> m_waits;
    bool m_bOpenFails = false;
    bool m_bBlockWhenIdle = false;
    BroadcastResult m_broadcastResult = BroadcastResult::Sent;
};

} // namespace vexlo::test
