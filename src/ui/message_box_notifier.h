// The window form of the Notifier: message boxes on the UI thread.
#pragma once

#include "core/notifier.h"

#include <QObject>

namespace vexlo {

// Shows QMessageBox on the UI thread. From a worker thread ShowMessage queues
// the box and returns at once; AskYesNo from a worker waits for the answer.
// Create and install it on the UI thread after the QApplication; boxes still
// queued when it goes are not shown.
class MessageBoxNotifier final : public Notifier {
public:
    void ShowMessage(const std::string &text) override;
    bool AskYesNo(const std::string &text) override;

private:
    QObject m_uiCalls; // the context of the workers' boxes on the UI thread (PostQueued)
};

} // namespace vexlo
