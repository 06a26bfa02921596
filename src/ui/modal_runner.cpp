/*
 * Supplies the default modal runner, a single shared object whose Run calls the dialog's exec.
 */
#include "ui/modal_runner.h"

#include <QDialog>

namespace vexlo {
namespace {

class ExecModalRunner final : public IModalRunner {
public:
    int Run(QDialog &dialog) override { return dialog.exec(); }
};

} // namespace

IModalRunner &DefaultModalRunner()
{
    static ExecModalRunner runner;
    return runner;
}

} // namespace vexlo
