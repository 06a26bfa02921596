/*
 * Builds the shared channel list and its edit pop-up. BuildList creates the list with scaled
 * column widths, places the list and the Edit button in dialog units, connects both handlers and
 * adds one numbered row for each channel of the product. DvrEditDialog lays out its cells left to
 * right: each Add call places a label and its cell and moves m_iLeft on, and AddOk places OK after
 * the last column and sizes the dialog from m_iLeft, so AddOk must be called last.
 */
#include "setup/pages/dvr_list_page.h"

#include "setup/pages/page_parts.h"
#include "setup_core/dvr_channel_rows.h"
#include "ui/modal_runner.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace vexlo {

void DvrListPage::BuildList(const char *name, std::initializer_list<const char *> headers,
    std::initializer_list<int> widths, std::function<void()> onEdit, std::function<void()> onDoubleClick)
{
    // All widgets are parented to the page's window, which owns and deletes them.
    QWidget *w = Window();
    const float s = Context().uiScale;
    m_pList = new QTreeWidget(w);
    m_pList->setObjectName(QString::fromLatin1(name));
    m_pList->setRootIsDecorated(false);
    m_pList->setColumnCount(static_cast<int>(headers.size()));
    QStringList labels;
    for (const char *h : headers)
        labels << QString::fromLatin1(h);
    m_pList->setHeaderLabels(labels);
    int column = 0;
    // Widths are pixels at scale 1, so with uiScale 1.5 a width of 70 becomes 105 pixels.
    for (int width : widths)
        m_pList->setColumnWidth(column++, static_cast<int>(static_cast<float>(width) * Context().uiScale));
    // Single selection makes the first selected item the only one, and SelectedRow relies on this.
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    PlaceDlu(m_pList, 5, 5, 270, 177, s);
    m_pEdit = new QPushButton(QStringLiteral("Edit"), w);
    m_pEdit->setObjectName(QStringLiteral("Edit"));
    PlaceDlu(m_pEdit, 229, 185, 46, 13, s);
    // Passing the page as the context object disconnects the handlers when the page is destroyed.
    connect(m_pEdit, &QPushButton::clicked, this, std::move(onEdit));
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, std::move(onDoubleClick));
    // The row count depends on the product, so it can be less than the pages' fixed channel
    // arrays.
    const int count = DvrRowCount(Context().session.productId);
    for (int i = 0; i < count; ++i) {
        auto *item = new QTreeWidgetItem(m_pList);
        item->setText(0, ToQString(DvrRowNumber(i)));
    }
}

int DvrListPage::SelectedRow() const
{
    const QList<QTreeWidgetItem *> selected = m_pList->selectedItems();
    // Rows are added in channel order, so the item's top-level index is the channel index.
    return selected.isEmpty() ? -1 : m_pList->indexOfTopLevelItem(selected.first());
}

IModalRunner &DvrListPage::Runner() const
{
    // With no runner set, the default runner is used.
    return m_pRunner ? *m_pRunner : DefaultModalRunner();
}

DvrEditDialog::DvrEditDialog(QWidget *parent, float uiScale)
    : QDialog(parent), m_fUIScale(uiScale)
{
    setWindowTitle(QStringLiteral("Edit"));
}

void DvrEditDialog::AddCell(const char *label, QWidget *cell, int width)
{
    auto *l = new QLabel(QString::fromLatin1(label), this);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    // The column takes the wider of the cell and its label (with a unit of air).
    const double unit = ClientDialogUnit().width() * m_fUIScale;
    const int labelWidth = static_cast<int>(std::ceil(l->sizeHint().width() / unit)) + 1;
    width = std::max(width, labelWidth);
    PlaceDlu(l, m_iLeft, 5, width, 11, m_fUIScale);
    PlaceDlu(cell, m_iLeft, 18, width, 13, m_fUIScale);
    // Each column is followed by a 4-unit gap before the next one.
    m_iLeft += width + 4;
}

QLabel *DvrEditDialog::AddNumberCell()
{
    auto *number = new QLabel(this);
    number->setTextFormat(Qt::PlainText);
    number->setAlignment(Qt::AlignCenter);
    number->setObjectName(QStringLiteral("No"));
    AddCell("NO.", number, 16);
    return number;
}

QLineEdit *DvrEditDialog::AddEdit(const char *label, int width)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(label));
    edit->setAlignment(Qt::AlignCenter);
    AddCell(label, edit, width);
    return edit;
}

QLineEdit *DvrEditDialog::AddDigitsEdit(const char *label, int width)
{
    QLineEdit *edit = AddEdit(label, width);
    // Only digits can be typed, and an empty text is allowed; the range is checked later by the
    // dialog that uses the edit.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QComboBox *DvrEditDialog::AddList(const char *label, const QStringList &items)
{
    auto *combo = new QComboBox(this);
    combo->setObjectName(QString::fromLatin1(label));
    combo->addItems(items);
    const double unit = ClientDialogUnit().width() * m_fUIScale;
    // The combo's wanted width is rounded up to whole units; AddCell may still widen it to fit its
    // label.
    AddCell(label, combo, static_cast<int>(std::ceil(combo->sizeHint().width() / unit)));
    return combo;
}

void DvrEditDialog::AddOk()
{
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);
    PlaceDlu(ok, m_iLeft, 18, 30, 13, m_fUIScale);
    // The width leaves room for OK (30 units) and a 5-unit margin; a height of 36 covers the label
    // row at 5, the cell row from 18 to 31, and a margin.
    resize(DialogUnitRect(0, 0, m_iLeft + 35, 36, m_fUIScale).size());
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void DvrEditDialog::Choose(QComboBox *combo, int32_t index)
{
    // An index outside the items, including the -1 default, clears the choice, so currentIndex
    // reads back -1.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

} // namespace vexlo
