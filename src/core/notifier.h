// Message boxes from any thread. The window form (installed by the program's
// main) shows them on the UI thread; tests install a recorder.
#pragma once

#include <string>

namespace vexlo {

class Notifier {
public:
    virtual ~Notifier() = default;
    // Shows a text with an OK button. Safe from any thread; returns without
    // waiting for the user when called from a worker.
    virtual void ShowMessage(const std::string &text) = 0;
    // Asks a yes/no question and waits for the answer (UI thread only, or a
    // worker that may wait for the user).
    virtual bool AskYesNo(const std::string &text) = 0;
};

// The installed notifier; a notifier that writes to stderr until one is installed.
Notifier &GetNotifier();
// Installs `n` (not owned; nullptr restores the stderr form). Returns the previous one.
Notifier *SetNotifier(Notifier *n);

// Shows text `id` of the text table.
void ShowTextId(int id);

} // namespace vexlo
