#include "setup/pages/dvr_list_page.h"

#include "setup/pages/page_parts.h"
#include "setup_core/dvr_channel_rows.h"
#include "ui/modal_runner.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vexlo {

void DvrListPage::BuildList(const char *name, std::initializer_list<const char *> headers,
    std::initializer_list<int> widths, std::function<void()> onEdit, std::function<void()> onDoubleClick)
{
    QWidget *w = Window();
    auto *layout = new QVBoxLayout(w);
    m_pList = new QTreeWidget(w);
    m_pList->setObjectName(QString::fromLatin1(name));
    m_pList->setRootIsDecorated(false);
    m_pList->setColumnCount(static_cast<int>(headers.size()));
    QStringList labels;
    for (const char *h : headers)
        labels << QString::fromLatin1(h);
    m_pList->setHeaderLabels(labels);
    int column = 0;
    for (int width : widths)
        m_pList->setColumnWidth(column++, static_cast<int>(static_cast<float>(width) * Context().uiScale));
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_pList);
    m_pEdit = new QPushButton(QStringLiteral("Edit"), w);
    m_pEdit->setObjectName(QStringLiteral("Edit"));
    layout->addWidget(m_pEdit, 0, Qt::AlignRight);
    connect(m_pEdit, &QPushButton::clicked, this, std::move(onEdit));
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, std::move(onDoubleClick));
    const int count = DvrRowCount(Context().session.productId);
    for (int i = 0; i < count; ++i) {
        auto *item = new QTreeWidgetItem(m_pList);
        item->setText(0, ToQString(DvrRowNumber(i)));
    }
}

int DvrListPage::SelectedRow() const
{
    const QList<QTreeWidgetItem *> selected = m_pList->selectedItems();
    return selected.isEmpty() ? -1 : m_pList->indexOfTopLevelItem(selected.first());
}

IModalRunner &DvrListPage::Runner() const
{
    return m_pRunner ? *m_pRunner : DefaultModalRunner();
}

DvrEditDialog::DvrEditDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edit"));
    m_pGrid = new QGridLayout(this);
}

void DvrEditDialog::AddCell(const char *label, QWidget *cell)
{
    auto *l = new QLabel(QString::fromLatin1(label), this);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    m_pGrid->addWidget(l, 0, m_iColumn);
    m_pGrid->addWidget(cell, 1, m_iColumn++);
}

QLabel *DvrEditDialog::AddNumberCell()
{
    auto *number = new QLabel(this);
    number->setTextFormat(Qt::PlainText);
    number->setAlignment(Qt::AlignCenter);
    number->setObjectName(QStringLiteral("No"));
    AddCell("NO.", number);
    return number;
}

QLineEdit *DvrEditDialog::AddEdit(const char *label, int width)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(label));
    edit->setAlignment(Qt::AlignCenter);
    edit->setFixedWidth(width);
    AddCell(label, edit);
    return edit;
}

QLineEdit *DvrEditDialog::AddDigitsEdit(const char *label, int width)
{
    QLineEdit *edit = AddEdit(label, width);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QComboBox *DvrEditDialog::AddList(const char *label, const QStringList &items)
{
    auto *combo = new QComboBox(this);
    combo->setObjectName(QString::fromLatin1(label));
    combo->addItems(items);
    AddCell(label, combo);
    return combo;
}

void DvrEditDialog::AddOk()
{
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);
    m_pGrid->addWidget(ok, 1, m_iColumn++);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void DvrEditDialog::Choose(QComboBox *combo, int32_t index)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

} // namespace vexlo
