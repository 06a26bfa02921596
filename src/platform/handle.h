// The one owner of C handles: file descriptors, TurboJPEG and ALSA handles,
// libburn drives and discs, libisofs images. A handle is freed exactly once, by
// the owner that holds it; moving hands it on.
//
//   using UniqueFd = UniqueHandle<int, CloseFd, -1>;
//   using Disc = UniqueHandle<burn_disc *, [](burn_disc *d) { burn_disc_free(d); }>;
#pragma once

#include <unistd.h>
#include <utility>

namespace vexlo {

template <typename T, auto Free, T Null = T {}> class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(T handle)
        : m_handle(handle)
    {
    }
    UniqueHandle(UniqueHandle &&other) noexcept
        : m_handle(std::exchange(other.m_handle, Null))
    {
    }
    UniqueHandle &operator=(UniqueHandle &&other) noexcept
    {
        if (this != &other)
            Reset(std::exchange(other.m_handle, Null));
        return *this;
    }
    UniqueHandle(const UniqueHandle &) = delete;
    UniqueHandle &operator=(const UniqueHandle &) = delete;
    ~UniqueHandle() { Reset(); }

    T Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != Null; }
    // Frees the held handle and takes `handle`.
    void Reset(T handle = Null)
    {
        const T old = std::exchange(m_handle, handle);
        if (old != Null)
            Free(old);
    }
    // Gives the handle up without freeing it.
    T Release() { return std::exchange(m_handle, Null); }
    // For C calls that return a handle through a pointer: frees the held one first.
    T *Out()
    {
        Reset();
        return &m_handle;
    }

private:
    T m_handle = Null;
};

inline void CloseFd(int fd)
{
    ::close(fd);
}
using UniqueFd = UniqueHandle<int, CloseFd, -1>;

// Closes now, for a writer that must know: false (errno set) when the close
// reports a failed write. The descriptor is given up either way (Linux frees it
// even when close fails, so a second close could hit another thread's file).
inline bool CloseNow(UniqueFd &fd)
{
    const int handle = fd.Release();
    return handle < 0 || ::close(handle) == 0;
}

} // namespace vexlo
