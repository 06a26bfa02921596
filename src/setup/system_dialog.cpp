#include "setup/system_dialog.h"

#include "core/app_state.h"

#include <QCloseEvent>

namespace vexlo {

MySystemDialog::MySystemDialog(const QString &title, QWidget *parent, int selectPage)
    : QDialog(parent), m_iSelectPage(selectPage)
{
    setWindowTitle(title);
    setModal(false);
}

MySystemDialog::~MySystemDialog()
{
    ClearOpenFlag();
}

int MySystemDialog::Create(QWidget *parent)
{
    if (parent != parentWidget())
        setParent(parent, windowFlags());
    show();
    return 1;
}

void MySystemDialog::ClearOpenFlag()
{
    if (g_lpApp)
        g_lpApp->m_lSystemDialogOpen.exchange(0);
}

void MySystemDialog::closeEvent(QCloseEvent *event)
{
    ClearOpenFlag();
    QDialog::closeEvent(event);
}

void MySystemDialog::reject()
{
    // Escape hides the window as its close does.
    ClearOpenFlag();
    QDialog::reject();
}

} // namespace vexlo
