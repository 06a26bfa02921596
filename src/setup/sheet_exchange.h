// SheetExchange: the setup sheet's exchanges with the device (APPLY with its
// senders, REBOOT, the page reads) run here, one at a time, on the sheet's
// dialog worker, so that a slow or silent device never holds the UI thread:
// the window keeps painting and the live picture keeps being drawn.
//
// While an exchange runs the sheet is busy: the busy handler disables what
// would start another command (the sheet's buttons, its page tree and its
// page area), so the commands keep the order in which the user gave them, and
// the sheet's progress bar moves with the exchange's steps and the time of the
// current step's wait. When the body has returned, the sheet is no longer busy
// and the finish it returned runs on the UI thread (the message boxes and
// window changes that follow the exchange).
//
// A body that needs the page's controls (a sender reading what the user
// typed) takes them with OnUi: the call runs on the UI thread while the body
// waits for it with its stop. The device exchange sees the body's stop through
// StopOfThisThread (the sheet's command exchange passes it on), so Stop ends
// the exchange at its next wait and joins the worker.
//
// Threads: Run, Stop, Busy and the destructor on the UI thread; the body, OnUi
// and StopOfThisThread on the worker. The owner stops the exchange (Stop, or
// its destructor) before anything the body reads goes.
#pragma once

#include "core/notifier.h"
#include "platform/sync.h"
#include "setup_core/page_context.h"
#include "ui/dialog_worker.h"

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

namespace vexlo {

class SheetProgressBlock;

class SheetExchange {
public:
    // What follows the exchange on the UI thread (may be empty).
    using Finish = std::function<void()>;
    // Worker thread; `stepDone()` after each of the run's steps.
    using Body = std::function<Finish(std::stop_token stop, const std::function<void()> &stepDone)>;

    // `context`: the window whose thread is the UI thread and which the UI
    // calls of OnUi land on; `onBusy(true|false)` when an exchange starts and
    // ends.
    SheetExchange(QObject *context, std::function<void(bool busy)> onBusy);
    ~SheetExchange();
    SheetExchange(const SheetExchange &) = delete;
    SheetExchange &operator=(const SheetExchange &) = delete;

    // Starts `body` as a run of `steps` steps on the thread `name`; false when
    // an exchange runs already (the command is not taken) or no thread starts.
    bool Run(std::string name, int steps, Body body);
    bool Busy() const { return m_bBusy; }
    // The sheet's bar, which moves while an exchange runs (none: no bar).
    void SetProgress(std::shared_ptr<SheetProgressBlock> progress) { m_pProgress = std::move(progress); }
    // Stops the exchange at its next wait and joins it; its finish is dropped.
    void Stop();

    // The stop of the exchange running on this thread; none elsewhere.
    static std::stop_token StopOfThisThread();

    // Worker thread: runs `read` on the UI thread and waits for its value;
    // nothing when the stop came first. On the UI thread it runs at once.
    template <typename T> std::optional<T> OnUi(std::function<T()> read)
    {
        auto slot = std::make_shared<UiSlot<T>>();
        if (!CallOnUi(
                [slot, read = std::move(read)] {
                    std::lock_guard lock(slot->mutex);
                    slot->value = read();
                },
                slot))
            return std::nullopt;
        std::lock_guard lock(slot->mutex);
        return std::move(slot->value);
    }

private:
    // The hand-over of one UI call: `done` is set after the call, under the
    // shared lock of the sync objects, which orders the value's write before
    // the worker's read.
    struct UiCallState {
        Event done{Event::Reset::Manual, false};
        std::mutex mutex; // guards what the call writes for the worker
    };
    template <typename T> struct UiSlot : UiCallState {
        std::optional<T> value; // guarded by mutex
    };
    bool CallOnUi(std::function<void()> call, std::shared_ptr<UiCallState> state);
    void OnStepDone(int done);
    void OnTick();
    void EndBusy();

    QObject *m_pContext;
    std::function<void(bool)> m_OnBusy;
    std::shared_ptr<SheetProgressBlock> m_pProgress;
    bool m_bBusy = false;
    int m_iSteps = 1;
    int m_iStepsDone = 0;
    std::chrono::steady_clock::time_point m_StepStart;
    QTimer m_Tick;
    // Last: joined before the rest goes.
    DialogWorker<Finish, int> m_Worker;
};

// The command exchange and the notifier of the sheet's pages: they pass
// everything on to the session's own. A send on the exchange's worker that
// gives no stop of its own ends with the exchange's stop, and a message that
// a stopped exchange would show is dropped (a stop we asked for ends quietly).
class SheetCommands final : public CommandExchange {
public:
    explicit SheetCommands(CommandExchange &inner) : m_Inner(inner) {}
    std::string SessionId() const override { return m_Inner.SessionId(); }
    int Send(const CgiRequest &request, std::span<const uint8_t> body, std::span<uint8_t> reply,
             size_t *replyLength, std::stop_token stop) override;

private:
    CommandExchange &m_Inner;
};

class SheetNotifier final : public Notifier {
public:
    explicit SheetNotifier(Notifier &inner) : m_Inner(inner) {}
    void ShowMessage(const std::string &text) override;
    bool AskYesNo(const std::string &text) override;

private:
    Notifier &m_Inner;
};

// `context` with the sheet's command exchange, notifier and progress bar in place of its own.
PageContext WithSheetLinks(const PageContext &context, CommandExchange &commands, Notifier &notifier,
                           std::shared_ptr<SheetProgressBlock> progress);

} // namespace vexlo
