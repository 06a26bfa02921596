// The lock file that the client and the player take around every access to a
// file they share (flock on a file of a private folder). Each holder opens the
// lock file itself, so the lock also orders threads of one process.
#pragma once

#include "platform/handle.h"

#include <cstdint>
#include <stop_token>
#include <string>

namespace vexlo {

enum class LockResult { Locked, Timeout, Stopped, Failed };

class FileLock {
public:
    FileLock() = default;
    FileLock(FileLock &&) noexcept = default;
    FileLock &operator=(FileLock &&) noexcept = default;
    ~FileLock() = default; // closing the descriptor releases the lock

    // Opens `path` (it must exist) and takes the exclusive lock, trying again
    // every `pollMs` until `timeoutMs` has passed or `stop` is requested.
    LockResult Acquire(
        const std::string &path, uint32_t timeoutMs, std::stop_token stop, uint32_t pollMs = 5);
    // One attempt that does not wait.
    LockResult TryAcquire(const std::string &path);
    bool Held() const { return static_cast<bool>(m_fd); }
    void Release() { m_fd.Reset(); }

private:
    UniqueFd m_fd;
};

// Creates a folder only the user can enter (0700) under $XDG_RUNTIME_DIR, else
// the temporary folder, with a random name that begins with `prefix`. Returns
// the folder without a trailing "/", empty on failure.
std::string MakePrivateFolder(const std::string &prefix);

// `bytes` random bytes from the system as lower-case hex text; empty on failure.
std::string RandomHex(size_t bytes);

} // namespace vexlo
