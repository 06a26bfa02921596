// Requests to the terminate and init threads. A requester wakes the serving
// thread through its notify event and waits for the job to have run; the job's
// reply event is set as before. Tickets tie each answer to the requests it
// answers: a requester that stopped waiting (a stop, a time-out) leaves its
// answer behind, and that answer must not end the wait of a later request whose
// job has not run yet (the later requester would go on while the job still
// rebuilds what it is about to use).
#pragma once

#include "platform/sync.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace vexlo {

struct RequestTickets {
    std::mutex mutex;
    std::condition_variable_any answered;
    uint64_t requested = 0; // guarded by mutex
    uint64_t served = 0;    // guarded by mutex
};

// The requester: takes the next ticket and wakes the serving thread.
inline uint64_t PostRequest(RequestTickets &tickets, Event &notify)
{
    uint64_t ticket = 0;
    {
        std::lock_guard lock(tickets.mutex);
        ticket = ++tickets.requested;
    }
    notify.Set();
    return ticket;
}

// The requester: true once a job that began after `ticket` was posted has run;
// false when `waitMs` passes or `stop` is requested first.
inline bool WaitAnswered(RequestTickets &tickets, uint64_t ticket, uint32_t waitMs, std::stop_token stop = {})
{
    std::unique_lock lock(tickets.mutex);
    const auto served = [&] { return tickets.served >= ticket; };
    if (waitMs == kInfinite)
        return tickets.answered.wait(lock, stop, served);
    return tickets.answered.wait_for(lock, stop, std::chrono::milliseconds(waitMs), served);
}

// The serving thread, before its job: the newest request the job answers.
inline uint64_t TicketForJob(RequestTickets &tickets)
{
    std::lock_guard lock(tickets.mutex);
    return tickets.requested;
}

// The serving thread, after its job: every request up to `ticket` is answered.
inline void AnswerRequests(RequestTickets &tickets, Event &reply, uint64_t ticket)
{
    {
        std::lock_guard lock(tickets.mutex);
        tickets.served = std::max(tickets.served, ticket);
    }
    tickets.answered.notify_all();
    reply.Set();
}

} // namespace vexlo
