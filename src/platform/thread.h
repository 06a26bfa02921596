// A named worker thread that is stopped by its owner: request the stop, which
// wakes every wait the thread makes with its stop token, then join. A thread is
// never killed; when it is still running after its owner's wait, the owner is
// told (to write the delay to the debug trace) and the join goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace vexlo {

class Waitable;

class NamedThread {
public:
    // Called from the stopping thread when the thread has not ended within the wait.
    using LateStopReport = std::function<void(std::string_view name, uint32_t waitMs)>;

    NamedThread() = default;
    // Starts `body(stop)` on a new thread named `name` (the system shows the first
    // 15 characters). Throws std::system_error when no thread can be started.
    NamedThread(std::string name, std::function<void(std::stop_token)> body);
    NamedThread(NamedThread &&) noexcept = default;
    NamedThread &operator=(NamedThread &&other) noexcept;
    ~NamedThread(); // stops with no wait report: owners stop their threads first

    bool Started() const { return m_thread.joinable(); }
    // True once the body has returned (also for a thread never started).
    bool Finished() const;
    // Signalled once the body has returned, for a wait that watches the
    // thread's end beside other objects (WaitAny); null for a thread never
    // started. Valid while the thread is not joined.
    Waitable *EndedSignal() const;
    const std::string &Name() const { return m_strName; }

    void RequestStop();
    // Request stop, wait up to `waitMs` for the body to return; if it has not,
    // call `late` once and wait on; join. Nothing when not started. The thread is
    // empty afterwards.
    void Stop(uint32_t waitMs, const LateStopReport &late = {});
    // Waits without a stop request (for a thread that ends on its own).
    void Join();

private:
    struct Done;
    std::string m_strName;
    std::shared_ptr<Done> m_done;
    std::jthread m_thread;
};

} // namespace vexlo
