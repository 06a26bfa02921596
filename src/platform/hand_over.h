// Marks a hand-over between threads that a library built without
// ThreadSanitizer orders (Qt's event queue: its lock sits in the uninstrumented
// Qt, where the sanitizer cannot see it). The posting thread releases at an
// address once the value it hands over is complete; the receiving thread
// acquires at the same address before it reads the value. Without the
// sanitizer both are empty.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define VEXLO_HAND_OVER_SEEN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VEXLO_HAND_OVER_SEEN 1
#endif
#endif

#ifdef VEXLO_HAND_OVER_SEEN
#include <sanitizer/tsan_interface.h>
#endif

namespace vexlo {

// Posting thread: everything written before this is seen by a thread that
// calls HandOverAcquire(address) after it.
inline void HandOverRelease([[maybe_unused]] const void *address)
{
#ifdef VEXLO_HAND_OVER_SEEN
    __tsan_release(const_cast<void *>(address));
#endif
}

// Receiving thread: takes what was released at `address`.
inline void HandOverAcquire([[maybe_unused]] const void *address)
{
#ifdef VEXLO_HAND_OVER_SEEN
    __tsan_acquire(const_cast<void *>(address));
#endif
}

} // namespace vexlo
