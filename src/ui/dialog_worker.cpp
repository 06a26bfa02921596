/*
 * Implements the half of the worker that does not depend on its types: launching and stopping the
 * thread, wake-ups delivered through the mailbox's event queue, and progress throttling with a
 * single-shot timer.
 */
#include "ui/dialog_worker.h"

#include "core/vexlo_app.h"

#include <QCoreApplication>
#include <QEvent>

#include <system_error>

namespace vexlo {
namespace {

// Registered once; the mailbox reacts to every event it receives, whatever its type.
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

DialogWorkerBase::DialogWorkerBase(Timing stopWait) : m_stopWait(stopWait), m_mailbox(*this)
{
    m_intervalTimer.setSingleShot(true);
    // With the mailbox as context, the timeout runs on the UI thread; being single-shot, each
    // WakeAfter arms only one wake.
    QObject::connect(&m_intervalTimer, &QTimer::timeout, &m_mailbox, [this] { OnWake(); });
}

void DialogWorkerBase::PostWake()
{
    QCoreApplication::postEvent(&m_mailbox, new QEvent(kWakeEvent));
}

bool DialogWorkerBase::Launch(std::string name, std::function<void(std::stop_token)> body)
{
    try {
        // A std::system_error from thread creation becomes false instead of propagating to Start.
        m_thread = NamedThread(std::move(name), std::move(body));
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

void DialogWorkerBase::StopAndJoin()
{
    m_intervalTimer.stop();
    StopThread(m_thread, Ms(m_stopWait));
}

uint32_t DialogWorkerBase::ProgressDelayMs() const
{
    if (!m_lastProgress)
        return 0;
    using namespace std::chrono;
    const auto since = duration_cast<milliseconds>(steady_clock::now() - *m_lastProgress).count();
    const auto interval = static_cast<long long>(Ms(Timing::DialogProgressInterval));
    // E.g. with a 100 ms interval and 30 ms elapsed the result is 70; before any progress has been
    // shown it is 0.
    return since >= interval ? 0 : static_cast<uint32_t>(interval - since);
}

void DialogWorkerBase::WakeAfter(uint32_t delayMs)
{
    // A timer that is already running keeps its earlier deadline, and the new delay is ignored.
    if (!m_intervalTimer.isActive())
        m_intervalTimer.start(std::chrono::milliseconds(delayMs));
}

void DialogWorkerBase::NoteProgressShown(uint64_t dropped)
{
    m_lastProgress = std::chrono::steady_clock::now();
    m_uProgressDropped += dropped;
}

} // namespace vexlo
