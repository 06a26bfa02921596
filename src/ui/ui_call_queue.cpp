#include "ui/ui_call_queue.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

namespace vexlo {
namespace {

const QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

void UiCallQueue::Post(std::function<void()> call)
{
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
    // One wake per call, posted under the lock: the wakes and the calls stay
    // in the same order, and each wake finds its call.
    QCoreApplication::postEvent(this, new QEvent(kCallEvent));
}

void UiCallQueue::customEvent(QEvent *event)
{
    if (event->type() != kCallEvent)
        return;
    std::function<void()> call;
    {
        std::lock_guard lock(m_mutex);
        if (m_calls.empty())
            return;
        call = std::move(m_calls.front());
        m_calls.pop_front();
    }
    // Outside the lock: a call may open a modal box, whose loop runs the next calls.
    call();
}

} // namespace vexlo
