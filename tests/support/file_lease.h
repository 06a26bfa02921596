// Test helper: a write lease on a file, held as another program (a local file
// server) holds one: on a thread of its own, through an open file description
// of its own, let go a set time after the kernel asked for it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <unistd.h>

namespace vexlo::test {

class FileLease {
public:
    // Takes a write lease on `path`, an existing regular file that nothing else
    // holds open. The holder lets go `letGoAfterMs` after the kernel first asks
    // it to (a reader's open broke the lease), or at LetGo. While the lease is
    // held, SIGIO (the kernel's word to the holder, whose default action ends
    // the process) is ignored: one lease at a time.
    FileLease(const std::string &path, uint32_t letGoAfterMs)
    {
        struct sigaction ignore { };
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGIO, &ignore, &m_oldAction);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
            if (fd >= 0)
                ::close(fd);
            ::sigaction(SIGIO, &m_oldAction, nullptr);
            return;
        }
        m_thread = std::jthread([this, fd, letGoAfterMs](std::stop_token stop) {
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            const auto never = [] { return false; };
            // While the kernel's request is pending, F_GETLEASE names what the
            // lease is to become.
            while (!stop.stop_requested() && ::fcntl(fd, F_GETLEASE) == F_WRLCK)
                wake.wait_for(lock, stop, std::chrono::milliseconds(1), never);
            if (!stop.stop_requested()) {
                m_asked = true;
                wake.wait_for(lock, stop, std::chrono::milliseconds(letGoAfterMs), never);
            }
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
            ::close(fd);
        });
    }
    FileLease(const FileLease &) = delete;
    FileLease &operator=(const FileLease &) = delete;
    ~FileLease() { LetGo(); }

    // False when the system gave no lease (it needs the file's owner or
    // CAP_LEASE, and fs.leases-enable).
    bool Held() const { return m_thread.joinable(); }
    // Whether the kernel asked the holder to let go.
    bool Asked() const { return m_asked; }
    // Lets go now, if not yet, and ends the holder's thread.
    void LetGo()
    {
        if (!m_thread.joinable())
            return;
        m_thread.request_stop();
        m_thread.join();
        ::sigaction(SIGIO, &m_oldAction, nullptr);
    }

private:
    struct sigaction m_oldAction { };
    std::atomic<bool> m_asked {false};
    std::jthread m_thread;
};

} // namespace vexlo::test
