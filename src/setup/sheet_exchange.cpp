/*
 * Runs the setup sheet's device exchanges on a DialogWorker and moves the sheet's busy state and
 * progress bar with them. Run records the step count, starts the body on the worker and marks the
 * sheet busy. The worker's step reports come back to OnStepDone and the timer's ticks to OnTick,
 * and both set the bar's position. When the body returns, the busy state ends and the returned
 * finish runs. The body's stop is kept per thread, so SheetCommands, SheetNotifier and CallOnUi
 * end with it when they run on that worker.
 */
#include "setup/sheet_exchange.h"

#include "platform/timings.h"
#include "setup_core/sheet_progress.h"
#include "ui/queued_call.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>

namespace vexlo {
namespace {

// The bar's range while an exchange runs: each step a thousandth part.
constexpr int32_t kStepUnits = 1000;

// Set only while a body runs on this thread and cleared after it; elsewhere it is a default
// stop_token, which can never be stopped.
thread_local std::stop_token t_ExchangeStop;

} // namespace

SheetExchange::SheetExchange(QObject *context, std::function<void(bool busy)> onBusy)
    : m_pContext(context), m_OnBusy(std::move(onBusy)),
      m_Worker(
          Timing::SheetExchangeStopWait,
          [this](Finish finish) {
              // Busy ends before the finish runs, so a finish that calls Run again is taken.
              EndBusy();
              if (finish)
                  finish();
          },
          [this](int done) { OnStepDone(done); })
{
    m_Tick.setInterval(static_cast<int>(Ms(Timing::SheetExchangeProgressTick)));
    QObject::connect(&m_Tick, &QTimer::timeout, m_pContext, [this] { OnTick(); });
}

SheetExchange::~SheetExchange()
{
    Stop();
}

bool SheetExchange::Run(std::string name, int steps, Body body)
{
    if (m_bBusy)
        return false;
    // A count of zero or less counts as one, so the bar's range is never zero; 3 steps give a
    // range of 3000.
    m_iSteps = steps > 0 ? steps : 1;
    m_iStepsDone = 0;
    m_StepStart = std::chrono::steady_clock::now();
    const bool started = m_Worker.Start(std::move(name), [body = std::move(body)](std::stop_token stop,
                                                                                  const auto &report) {
        t_ExchangeStop = stop;
        int done = 0;
        // Each stepDone call reports the running count: the third call reports 3.
        Finish finish = body(stop, [&report, &done] { report(++done); });
        t_ExchangeStop = {};
        return finish;
    });
    if (!started)
        return false;
    m_bBusy = true;
    if (m_OnBusy)
        m_OnBusy(true);
    if (m_pProgress) {
        m_pProgress->Send(kProgressStart);
        m_pProgress->Send(kProgressSetRange, kStepUnits * m_iSteps);
    }
    m_Tick.start();
    return true;
}

void SheetExchange::Stop()
{
    m_Worker.Stop();
    if (m_bBusy)
        EndBusy();
}

std::stop_token SheetExchange::StopOfThisThread()
{
    return t_ExchangeStop;
}

bool SheetExchange::CallOnUi(std::function<void()> call, std::shared_ptr<UiCallState> state)
{
    if (QThread::currentThread() == m_pContext->thread()) {
        call();
        return true;
    }
    PostQueued(m_pContext, [call = std::move(call), state] {
        call();
        state->done.Set();
    });
    // Waits without a time-out but with the body's stop; false when the stop came first. The
    // posted call still holds its own share of state, so it can run later without touching freed
    // memory.
    return state->done.Wait(kInfinite, t_ExchangeStop) == WaitResult::Signalled;
}

void SheetExchange::OnStepDone(int done)
{
    m_iStepsDone = done;
    m_StepStart = std::chrono::steady_clock::now();
    OnTick();
}

void SheetExchange::OnTick()
{
    if (!m_bBusy || !m_pProgress)
        return;
    // The steps done, and of the current one a part that grows with its wait
    // (half at the command time-out) and never reaches the next step.
    using namespace std::chrono;
    const int64_t elapsedMs = duration_cast<milliseconds>(steady_clock::now() - m_StepStart).count();
    const int64_t boundMs = std::max<int64_t>(1, Ms(Timing::CommandTimeout));
    // For a 10000 ms time-out: after 10000 ms part is 999*10000/20000 = 499, after 30000 ms it is
    // 749, and it stays below 999. With 2 steps done the first gives position 2499.
    const int64_t part = (kStepUnits - 1) * elapsedMs / (elapsedMs + boundMs);
    m_pProgress->Send(kProgressSetPos, static_cast<int32_t>(int64_t(kStepUnits) * m_iStepsDone + part));
}

void SheetExchange::EndBusy()
{
    m_Tick.stop();
    m_bBusy = false;
    if (m_pProgress)
        m_pProgress->Send(kProgressClear);
    if (m_OnBusy)
        m_OnBusy(false);
}

int SheetCommands::Send(const CgiRequest &request, std::span<const uint8_t> body, std::span<uint8_t> reply,
                        size_t *replyLength, std::stop_token stop)
{
    // A stop the caller gives passes through unchanged; only an empty one takes the exchange's.
    if (!stop.stop_possible())
        stop = t_ExchangeStop;
    return m_Inner.Send(request, body, reply, replyLength, std::move(stop));
}

void SheetNotifier::ShowMessage(const std::string &text)
{
    if (t_ExchangeStop.stop_requested())
        return;
    m_Inner.ShowMessage(text);
}

bool SheetNotifier::AskYesNo(const std::string &text)
{
    if (t_ExchangeStop.stop_requested())
        return false;
    return m_Inner.AskYesNo(text);
}

PageContext WithSheetLinks(const PageContext &c, CommandExchange &commands, Notifier &notifier,
                           std::shared_ptr<SheetProgressBlock> progress)
{
    // Every field is copied from c except the commands, the notifier and the progress block, which
    // come from the arguments.
    return PageContext{c.session,  c.sections, c.sectionsLock,    c.settings, c.turboStep, notifier,
                       commands,   c.uiScale,  c.liveView,        c.resetAlarmState, c.backup,
                       std::move(progress)};
}

} // namespace vexlo
