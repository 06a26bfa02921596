/*
 * Implements the one-slot hand-off with two semaphores and a manual event. The lock semaphore
 * (count 1) is ownership of the slot: Post takes it and keeps it, and Done on the kernel-message
 * thread gives it back. The message semaphore wakes Take. The closed event releases senders that
 * are waiting.
 */
#include "core/kernel_mailbox.h"

namespace vexlo {

PostResult KernelMailbox::Post(int32_t code, std::string playerFile, std::stop_token stop, uint32_t timeoutMs)
{
    // The closed event is listed first: once closed, a waiting sender leaves
    // without taking the lock.
    const WaitAnyResult r = WaitAny({&m_closed, &h_KernelMessageLockSemaphore}, timeoutMs, stop);
    if (r.result == WaitResult::Stopped)
        return PostResult::Stopped;
    if (r.result == WaitResult::Timeout)
        return PostResult::Timeout;
    if (r.index == 0)
        return PostResult::Closed;
    {
        std::lock_guard lock(m_mutex);
        m_iKernelCommand = code;
        if (code == Execute_Player_Message)
            m_strPlayerFile = std::move(playerFile);
        else
            m_strPlayerFile.clear();
    }
    // Released only after the mutex scope ends, so Take reads the finished command.
    h_KernelMessageSemaphore.Release();
    return PostResult::Posted;
}

bool KernelMailbox::WaitIdle(uint32_t timeoutMs)
{
    const WaitAnyResult r = WaitAny({&m_closed, &h_KernelMessageLockSemaphore}, timeoutMs);
    // Index 0 means closed, even when the lock was free too, because the closed event is listed
    // first.
    if (r.result != WaitResult::Signalled || r.index == 0)
        return false;
    h_KernelMessageLockSemaphore.Release();
    return true;
}

std::optional<KernelMailbox::Command> KernelMailbox::Take(std::stop_token stop)
{
    if (h_KernelMessageSemaphore.Wait(kInfinite, stop) != WaitResult::Signalled)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    return Command{m_iKernelCommand, m_strPlayerFile};
}

void KernelMailbox::Done()
{
    h_KernelMessageLockSemaphore.Release();
}

void KernelMailbox::Close()
{
    m_closed.Set();
    // A pending or running command keeps the lock, so Close returns at once. Otherwise the lock is
    // taken and never given back, which keeps every later sender out.
    if (h_KernelMessageLockSemaphore.Wait(0) != WaitResult::Signalled)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_iKernelCommand = Exit_Kernel_Message;
        m_strPlayerFile.clear();
    }
    h_KernelMessageSemaphore.Release();
}

} // namespace vexlo
