// The close on TERM, INT or HUP, on the UI thread: the open modal windows end
// as their cancel ends them (QDialog::reject), innermost first and one at a
// time, each once its own modal run has given the control back; then the main
// window closes through its Close command, as its close key closes it
// (recordings completed, settings saved). The login window before a session
// is the first modal window: its cancel ends the start-up. A signal that
// comes while no window runs (between the login and the main window) ends
// the next one as it opens. The bound of that close and the signals that come
// while it runs are EndSignals' (platform/end_signals.h).
//
// UI thread only. The application owns one from the start of its start-up to
// the end of its shut-down.
#pragma once

#include "platform/end_signals.h"

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

namespace vexlo {

class SignalClose final : public QObject {
public:
    // Throws std::system_error as EndSignals does.
    SignalClose();

private:
    // One step of the close: ends the innermost modal window, or asks the
    // main window to close once it is the only one left.
    void Step();

    EndSignals m_signals;
    QSocketNotifier m_notifier;
    QTimer m_steps;
    QPointer<QWidget> m_closingMainWindow; // asked to close; not asked again
};

} // namespace vexlo
