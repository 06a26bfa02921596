// What the recorder's channel-list pages (DVR, Device) share: a list of the
// model's rows with an "Edit" button, run through a modal runner (tests give
// their own), and their edit pop-ups, one row of labelled cells with an OK.
#pragma once

#include "setup/pages/setup_page.h"

#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace vexlo {

class IModalRunner;

class DvrListPage : public SetupSheetPage {
public:
    using SetupSheetPage::SetupSheetPage;

    void SetModalRunner(IModalRunner &runner) { m_pRunner = &runner; }
    QTreeWidget *List() const { return m_pList; }
    QPushButton *EditButton() const { return m_pEdit; }

protected:
    // The list (`name`, columns of `headers` with `widths` in pixels at scale 1)
    // with one row per model row, each numbered "%2d"; the "Edit" button below
    // runs `onEdit`, a double click `onDoubleClick`.
    void BuildList(const char *name, std::initializer_list<const char *> headers,
        std::initializer_list<int> widths, std::function<void()> onEdit, std::function<void()> onDoubleClick);
    // The first selected row; -1 for none.
    int SelectedRow() const;
    IModalRunner &Runner() const;

private:
    QTreeWidget *m_pList = nullptr;
    QPushButton *m_pEdit = nullptr;
    IModalRunner *m_pRunner = nullptr;
};

// An edit pop-up "Edit": labels in the first row, their cells in the second,
// left to right in the order added, the "NO." cell first and OK last; placed in
// dialog units at `uiScale`, each column as wide as its cell or its label.
class DvrEditDialog : public QDialog {
public:
    DvrEditDialog(QWidget *parent, float uiScale);

protected:
    // Object names are the labels' texts; the number cell's is "No".
    QLabel *AddNumberCell();
    // `width` in dialog units.
    QLineEdit *AddDigitsEdit(const char *label, int width);
    QLineEdit *AddEdit(const char *label, int width);
    QComboBox *AddList(const char *label, const QStringList &items);
    void AddOk();
    // Shows `index` in `combo`; outside its items nothing is chosen.
    static void Choose(QComboBox *combo, int32_t index);

private:
    void AddCell(const char *label, QWidget *cell, int width);

    float m_fUIScale;
    int m_iLeft = 5; // the next column's left edge (dialog units)
};

} // namespace vexlo
