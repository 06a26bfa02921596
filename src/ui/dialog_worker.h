// DialogWorker: the one way a window runs work off the UI thread. A named
// thread that the window owns, progress reports that reach the window
// coalesced and throttled, the result handed to the window by value, and the
// results of an older run dropped. Login, program copy, device search,
// firmware upgrade, server log, event search, backup download and CD writer
// all run on it.
//
// Use (a member of the window, made on the UI thread and declared after
// everything its handlers use):
//
//   DialogWorker<CopyReport, int> m_copy {Timing::CopyProgramStopWait,
//       [this](CopyReport report) { OnCopyFinished(std::move(report)); },   // UI thread
//       [this](int percent) { SetPercent(percent); }};                       // UI thread
//
//   m_copy.Start("CopyProgram", [src, dst](std::stop_token stop, const auto &report) {
//       return CopyFiles(src, dst, stop, [&](int percent) { report(percent); }); // worker thread
//   });
//
// The body runs on the new thread with copies of what it needs (never
// pointers into the window), watches `stop` in every wait, may call
// `report(value)` as often as it likes, and returns the result.
//
// Threads: the constructor, Start, Stop, Running and the destructor are called
// on the UI thread, and both handlers run there. The body and the reporter run
// on the worker thread and never wait for the UI thread. Values cross in the
// run's slot under its lock; the thread only posts a bare wake-up, and the UI
// thread takes the slot's contents under the same lock.
//
// Progress: `report` keeps only the latest value and wakes the window once
// while a wake is pending; the window shows a value at most once per
// Timing::DialogProgressInterval. Values replaced before they were shown are
// counted (ProgressDropped). The last value a run reported is shown before its
// result. Progress is a state, not a queue: a body that finds items one by one
// reports all it has so far, and the window adds those it has not shown yet
// (the device search's answers). A worker without progress is
// DialogWorker<Result>, and its body leaves the reporter alone.
//
// Runs: Start first stops a run still going (Connect again, SEARCH AGAIN). A
// run's result and progress reach the handlers only while it is the current
// run: once Stop, a new Start or the destructor has retired it, whatever it
// still had queued is dropped. A body that sees its stop posts nothing. The
// handlers may Stop or Start the worker again.
//
// Stop: request the stop (which ends every wait made with the token), wait
// the stop wait from the timings table, then write the delay to the debug
// trace if the thread is still running, and join. The destructor does the
// same, so the window never outlives its thread's access to what it handed
// over; the owner's destructor stops the worker first when its body reads
// anything the owner frees before its members.
#pragma once

#include "platform/thread.h"
#include "platform/timings.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

namespace vexlo {

// The progress type of a worker that reports none.
struct NoProgress {};

template <typename Result, typename Progress> class DialogWorker;

namespace detail {

// The latest progress value of one run, shared by the worker thread (which
// writes it) and the UI thread (which takes it).
template <typename Progress> struct ProgressSlot {
    std::mutex mutex;
    std::optional<Progress> latest; // guarded by mutex
    bool wakePending = false;       // guarded by mutex: a wake is queued or the interval timer runs
    uint64_t dropped = 0;           // guarded by mutex: values replaced before they were shown
};

} // namespace detail

// What a body reports its progress through. Worker thread; never blocks on
// the UI thread. Copyable (it refers to the run it belongs to).
template <typename Progress> class ProgressReporter {
public:
    void operator()(Progress value) const
    {
        std::lock_guard lock(m_slot->mutex);
        if (m_slot->latest)
            ++m_slot->dropped;
        m_slot->latest = std::move(value);
        if (!m_slot->wakePending) {
            m_slot->wakePending = true;
            m_wake();
        }
    }

private:
    template <typename, typename> friend class DialogWorker; // the only maker
    ProgressReporter(std::shared_ptr<detail::ProgressSlot<Progress>> slot, std::function<void()> wake)
        : m_slot(std::move(slot)), m_wake(std::move(wake))
    {
    }

    std::shared_ptr<detail::ProgressSlot<Progress>> m_slot;
    std::function<void()> m_wake;
};

// The parts that do not depend on the result and progress types.
class DialogWorkerBase {
public:
    DialogWorkerBase(const DialogWorkerBase &) = delete;
    DialogWorkerBase &operator=(const DialogWorkerBase &) = delete;

    // True while a started body has not returned. Whether the window is busy
    // is Pending(): the result may still wait in the UI thread's queue.
    bool Running() const { return m_thread.Started() && !m_thread.Finished(); }
    // Progress values that were replaced by a later one before the window showed them.
    uint64_t ProgressDropped() const { return m_uProgressDropped; }

protected:
    explicit DialogWorkerBase(Timing stopWait);
    ~DialogWorkerBase() = default;

    // UI thread: a wake posted by the thread, or the interval timer.
    virtual void OnWake() = 0;
    // Worker thread, with the run's lock held: queues a bare wake-up to the
    // UI thread. The lock, not Qt's event queue, orders the hand-over: OnWake
    // takes it before it reads anything (which also keeps ThreadSanitizer,
    // blind to Qt's own locks, able to check it).
    void PostWake();
    // Starts `body` on a thread named `name`; false when no thread can be started.
    bool Launch(std::string name, std::function<void(std::stop_token)> body);
    // Request, wait the stop wait, write a late stop to the debug trace, join.
    void StopAndJoin();
    // Joins a thread whose body has handed over its result (its last act).
    void JoinFinished() { m_thread.Join(); }
    // How long a progress value must wait to keep to the interval; 0: show it now.
    uint32_t ProgressDelayMs() const;
    void WakeAfter(uint32_t delayMs);
    void NoteProgressShown(uint64_t dropped);

private:
    // Receives the thread's wake-ups on the UI thread; it reads nothing of
    // the event, which the thread made.
    class Mailbox final : public QObject {
    public:
        explicit Mailbox(DialogWorkerBase &worker) : m_worker(worker) {}

    protected:
        void customEvent(QEvent *) override { m_worker.OnWake(); }

    private:
        DialogWorkerBase &m_worker;
    };

    const Timing m_stopWait;
    std::optional<std::chrono::steady_clock::time_point> m_lastProgress;
    uint64_t m_uProgressDropped = 0;
    // Destroyed in reverse: the thread is joined before the mailbox and the
    // timer go, and the wakes still queued go with the mailbox.
    Mailbox m_mailbox;
    QTimer m_intervalTimer;
    NamedThread m_thread;
};

template <typename Result, typename Progress = NoProgress> class DialogWorker final : public DialogWorkerBase {
public:
    using Reporter = ProgressReporter<Progress>;
    using Body = std::function<Result(std::stop_token, const Reporter &)>;
    using ResultHandler = std::function<void(Result)>;
    using ProgressHandler = std::function<void(Progress)>;

    // `stopWait` is the wait before a late stop is written to the debug trace.
    DialogWorker(Timing stopWait, ResultHandler onResult, ProgressHandler onProgress = {})
        : DialogWorkerBase(stopWait), m_onResult(std::move(onResult)), m_onProgress(std::move(onProgress))
    {
    }
    ~DialogWorker() { Stop(); }

    // Stops a run still going, then starts `body` as the current run on a
    // thread named `name`. False when no thread could be started (nothing runs
    // then and no handler is called).
    bool Start(std::string name, Body body)
    {
        Stop();
        auto run = std::make_shared<Run>();
        DialogWorker *self = this; // outlives the thread: the destructor joins it
        const bool started = Launch(std::move(name), [run, self, body = std::move(body)](std::stop_token stop) {
            const Reporter report(run, [self] { self->PostWake(); });
            Result result = body(stop, report);
            if (stop.stop_requested())
                return; // a stop we asked for ends quietly
            std::lock_guard lock(run->mutex);
            run->result = std::move(result);
            self->PostWake(); // not held back by the interval
        });
        if (!started)
            return false;
        m_run = std::move(run);
        return true;
    }

    // True from Start until the current run's result has reached the result
    // handler, or the run was stopped. Running() ends earlier: when the body
    // has returned, while its result may still wait in the UI thread's queue.
    bool Pending() const { return m_run != nullptr; }

    // Retires the current run (what it has queued is dropped), then requests
    // its stop and joins it. Nothing when none runs.
    void Stop()
    {
        m_run.reset();
        StopAndJoin();
    }

private:
    struct Run : detail::ProgressSlot<Progress> {
        std::optional<Result> result; // guarded by mutex
    };

    void OnWake() override
    {
        if (!m_run)
            return; // the wake of a run that has been stopped or has ended
        const std::shared_ptr<Run> run = m_run;
        std::optional<Progress> progress;
        std::optional<Result> result;
        uint64_t dropped = 0;
        uint32_t delayMs = 0;
        {
            std::lock_guard lock(run->mutex);
            if (!run->result)
                delayMs = ProgressDelayMs();
            if (delayMs == 0) {
                progress.swap(run->latest);
                run->wakePending = false;
                dropped = std::exchange(run->dropped, 0);
                result.swap(run->result);
            }
        }
        if (delayMs > 0) {
            WakeAfter(delayMs); // the value waits; later ones replace it
            return;
        }
        // The run's last progress goes before its result.
        if (progress) {
            NoteProgressShown(dropped);
            if (m_onProgress)
                m_onProgress(std::move(*progress));
        }
        if (!result || m_run != run)
            return; // no result yet, or the progress handler stopped or restarted the worker
        m_run.reset();
        JoinFinished();
        if (m_onResult)
            m_onResult(std::move(*result));
    }

    ResultHandler m_onResult;
    ProgressHandler m_onProgress;
    std::shared_ptr<Run> m_run; // the current run
};

} // namespace vexlo
