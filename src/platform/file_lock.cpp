/*
 * Implements the lock-file wait and two helpers for the private folder that holds such files.
 * TryAcquire opens the file once, keeps the descriptor across attempts and tries a non-blocking
 * exclusive flock. Acquire repeats TryAcquire, sleeping between tries, until the lock is taken,
 * the deadline passes or a stop is requested. RandomHex hex-encodes system random bytes.
 * MakePrivateFolder picks a base folder and lets mkdtemp create the folder.
 */
#include "platform/file_lock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <thread>

namespace vexlo {

LockResult FileLock::TryAcquire(const std::string &path)
{
    // The descriptor is opened only on the first attempt and reused on later ones. O_NOFOLLOW
    // refuses a link at the last name.
    if (!m_fd) {
        m_fd.Reset(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
        if (!m_fd)
            return LockResult::Failed;
    }
    if (::flock(m_fd.Get(), LOCK_EX | LOCK_NB) == 0)
        return LockResult::Locked;
    // Both a lock held elsewhere and an interrupted call count as a retryable Timeout, and the
    // descriptor stays open for the next try.
    if (errno == EWOULDBLOCK || errno == EINTR)
        return LockResult::Timeout;
    // Any other flock failure drops the descriptor, so a later call opens the file again.
    m_fd.Reset();
    return LockResult::Failed;
}

LockResult FileLock::Acquire(
    const std::string &path, uint32_t timeoutMs, std::stop_token stop, uint32_t pollMs)
{
    // With timeoutMs 0 the deadline is now, so exactly one attempt is made before Timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const LockResult r = TryAcquire(path);
        if (r != LockResult::Timeout)
            return r;
        // Stop is checked only after an attempt, so a free lock is still taken when stop was
        // already requested.
        if (stop.stop_requested()) {
            m_fd.Reset();
            return LockResult::Stopped;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            m_fd.Reset();
            return LockResult::Timeout;
        }
        // A pollMs of 0 becomes 1 ms, so the loop never spins.
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs ? pollMs : 1));
    }
}

std::string RandomHex(size_t bytes)
{
    std::string raw(bytes, '\0');
    size_t got = 0;
    while (got < bytes) {
        // getrandom may fill fewer bytes than asked, so the loop continues from where it stopped.
        const ssize_t n = ::getrandom(raw.data() + got, bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {};
        }
        got += static_cast<size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : raw) {
        // High nibble first: byte 0xA5 becomes "a5", so the text is twice `bytes` long.
        out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
        out += kHex[static_cast<unsigned char>(c) & 0xF];
    }
    return out;
}

std::string MakePrivateFolder(const std::string &prefix)
{
    std::string base;
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        base = runtime;
    else {
        std::error_code ec;
        base = std::filesystem::temp_directory_path(ec).string();
        if (ec || base.empty())
            base = "/tmp";
    }
    // mkdtemp makes the folder 0700 with a name nobody can guess.
    std::string pattern = base + "/" + prefix + "XXXXXXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

} // namespace vexlo
