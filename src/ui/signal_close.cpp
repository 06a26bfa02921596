#include "ui/signal_close.h"

#include "core/app_parts.h"
#include "platform/timings.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace vexlo {

SignalClose::SignalClose() : m_notifier(m_signals.NotifyFd(), QSocketNotifier::Read)
{
    QObject::connect(&m_notifier, &QSocketNotifier::activated, this, [this] {
        if (!m_signals.Take())
            return;
        m_notifier.setEnabled(false); // only the first signal reaches this descriptor
        Step();
        m_steps.start(static_cast<int>(Ms(Timing::EndSignalCloseStep)));
    });
    QObject::connect(&m_steps, &QTimer::timeout, this, &SignalClose::Step);
}

void SignalClose::Step()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return; // no window runs yet: the next one ends as it opens
    if (auto *mainWindow = dynamic_cast<IMainWindow *>(modal)) {
        // Its Close command, as the close key gives it: the window's close
        // path completes the recordings, saves the settings and ends its run.
        if (m_closingMainWindow != modal) {
            m_closingMainWindow = modal;
            mainWindow->PostCloseRequest();
        }
        return;
    }
    // One window per step: the step's timer fires once per pass of an event
    // loop, so the next step runs once this window's modal run has returned
    // the control to the one below it.
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->close();
}

} // namespace vexlo
