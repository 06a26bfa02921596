// "Server Log List": a list with the four kind check boxes and CLEAR ALL.
// Nothing opens it; its check boxes and CLEAR ALL do nothing, OK ends it.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class QTreeWidget;

namespace vexlo {

class ServerLogListDialog final : public QDialog {
public:
    explicit ServerLogListDialog(QWidget *parent = nullptr);

    QTreeWidget *List() const { return m_pList; }
    // 0 "System", 1 "Network", 2 "User", 3 "Error".
    QCheckBox *Kind(int i) const { return m_apKind[i]; }
    QPushButton *ClearAllButton() const { return m_pClearAll; }

private:
    QTreeWidget *m_pList = nullptr;
    QCheckBox *m_apKind[4] = {};
    QPushButton *m_pClearAll = nullptr;
};

} // namespace vexlo
