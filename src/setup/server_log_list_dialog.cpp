/*
 * Builds the fixed-size "Server Log List" window: a list without root decoration, a row of four
 * kind check boxes under it, and OK and CLEAR ALL buttons below. Only OK is connected, and it
 * accepts the dialog.
 */
#include "setup/server_log_list_dialog.h"

#include "setup/pages/page_parts.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>

namespace vexlo {

ServerLogListDialog::ServerLogListDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Server Log List"));
    const float s = 1.0f;
    PlaceDlu(this, 0, 0, 300, 150, s);
    m_pList = new QTreeWidget(this);
    m_pList->setRootIsDecorated(false);
    PlaceDlu(m_pList, 7, 7, 286, 100, s);
    static constexpr const char *kKinds[] = {"System", "Network", "User", "Error"};
    for (int i = 0; i < 4; ++i) {
        m_apKind[i] = new QCheckBox(QString::fromUtf8(kKinds[i]), this);
        // Each box is 45 wide and set 50 units after the last, so the four start at x 7, 57, 107
        // and 157, with 5 units between them.
        PlaceDlu(m_apKind[i], 7 + 50 * i, 112, 45, 10, s);
    }
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    PlaceDlu(ok, 180, 128, 50, 14, s);
    m_pClearAll = new QPushButton(QStringLiteral("CLEAR ALL"), this);
    PlaceDlu(m_pClearAll, 240, 128, 53, 14, s);
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace vexlo
