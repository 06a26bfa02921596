// How a window runs its modal pop-ups: through this interface, so that the
// logic around a pop-up runs in tests without a person. The default form runs
// the dialog's own event loop (QDialog::exec).
#pragma once

class QDialog;

namespace vexlo {

class IModalRunner {
public:
    virtual ~IModalRunner() = default;
    // Runs `dialog` modally until it ends; its result code.
    virtual int Run(QDialog &dialog) = 0;
};

// The runner that calls QDialog::exec.
IModalRunner &DefaultModalRunner();

} // namespace vexlo
