// A modal runner for window tests: shows the dialog, lets its start run, then
// plays a script against it in place of a person and returns the dialog's
// result. A dialog that the script did not end is hidden afterwards.
#pragma once

#include "ui/modal_runner.h"

#include <QCoreApplication>
#include <QDialog>

#include <functional>

namespace vexlo::test {

class ScriptedModalRunner final : public IModalRunner {
public:
    using Script = std::function<void(QDialog &dialog)>;
    explicit ScriptedModalRunner(Script script = {}) : m_script(std::move(script)) {}

    int Run(QDialog &dialog) override
    {
        ++m_runs;
        dialog.setResult(0);
        dialog.show();
        QCoreApplication::processEvents();
        if (m_script)
            m_script(dialog);
        QCoreApplication::processEvents();
        const int result = dialog.result();
        dialog.hide();
        return result;
    }
    int Runs() const { return m_runs; }

private:
    Script m_script;
    int m_runs = 0;
};

} // namespace vexlo::test
