// The one-slot hand-off to the kernel-message thread. A sender takes the lock
// semaphore (so it waits while an earlier command is pending or running), writes
// the command and wakes the kernel-message thread; it never waits for the
// command to run. The kernel-message thread gives the lock back when the command
// has run to its end, so commands run one at a time in the order they were sent.
#pragma once

#include "platform/sync.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace vexlo {

// The commands handed to the kernel-message thread; any other value is ignored.
enum KernelMessageCode : int32_t {
    Get_Image_TimeOut_Message = 1, // the live stream failed: re-login cycle
    Draw_Image_Message = 2,        // draw the current frame
    Exit_Kernel_Message = 6,       // end the thread
    Execute_Player_Message = 7,    // start the player with a file
};

enum class PostResult { Posted, Closed, Stopped, Timeout };

class KernelMailbox {
public:
    struct Command {
        int32_t code = 0;
        std::string playerFile; // a copy, for Execute_Player_Message
    };

    // Waits for the lock, then writes `code` (with `playerFile` for
    // Execute_Player_Message; other codes clear the file) and wakes the
    // kernel-message thread. Closed at once when the mailbox is closed, also for
    // a sender already waiting; Stopped when `stop` is requested; Timeout after
    // `timeoutMs`.
    PostResult Post(int32_t code, std::string playerFile = {}, std::stop_token stop = {},
                    uint32_t timeoutMs = kInfinite);

    // Waits until no command is pending or running (it takes the lock and gives
    // it straight back): a command sent before has then run to its end. False
    // when the mailbox is closed or `timeoutMs` passes first.
    bool WaitIdle(uint32_t timeoutMs);

    // The kernel-message thread: waits for the next command; nothing when `stop`
    // is requested.
    std::optional<Command> Take(std::stop_token stop);
    // The kernel-message thread, after the command has run: the next sender may write.
    void Done();

    // Shut-down: later senders (and those waiting) get Closed. When no command is
    // pending or running, Exit_Kernel_Message is handed over, so that the thread
    // ends on its own; otherwise its stop request ends it.
    void Close();

private:
    Semaphore h_KernelMessageLockSemaphore{1, 1};
    Semaphore h_KernelMessageSemaphore{0, 1};
    Event m_closed{Event::Reset::Manual, false};
    // Written only by the lock's holder; the mutex makes the hand-over of the
    // text explicit.
    std::mutex m_mutex;
    int32_t m_iKernelCommand = 0;
    std::string m_strPlayerFile;
};

} // namespace vexlo
