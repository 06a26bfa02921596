#include "connect/address_book_dialog.h"

#include "core/app_state.h"
#include "core/notifier.h"
#include "platform/paths.h"
#include "ui/qt_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>

#include <limits>

namespace vexlo {
namespace {

QListWidget *MakeList(QWidget *parent, int columnWidth)
{
    // Multi-column lists without scroll bars of their own: entries beyond the
    // visible height continue in further columns, which selecting brings into view.
    auto *list = new QListWidget(parent);
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setGridSize(QSize(columnWidth, list->fontMetrics().height() + 4));
    // At least one whole column shows, so no text is cut at the list's edge.
    list->setMinimumWidth(columnWidth + 2 * list->frameWidth());
    return list;
}

} // namespace

CAddressBookDialog::CAddressBookDialog(QWidget *parent, const std::string &programFolder) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("IP Address Book"));
    std::string folder = programFolder;
    if (folder.empty())
        folder = g_lpApp ? g_lpApp->m_Setting.m_strProgramFolder : ProgramFolder();
    m_strPath = AddressBookPath(folder);

    // Lists under their headings, the common scroll bar on the right.
    auto *grid = new QGridLayout;
    const char *headings[4] = {"User", "IP Address", "Comment", "Port"};
    const int columns[4] = {0, 1, 3, 2}; // shown as User, IP Address, Port, Comment
    const int widths[4] = {120, 300, 160, 60};
    for (int i = 0; i < 4; ++i) {
        m_lists[static_cast<size_t>(i)] = MakeList(this, widths[i]);
        grid->addWidget(new QLabel(QString::fromLatin1(headings[i]), this), 0, columns[i]);
        grid->addWidget(m_lists[static_cast<size_t>(i)], 1, columns[i]);
        connect(m_lists[static_cast<size_t>(i)], &QListWidget::currentRowChanged, this,
                [this, i](int row) { OnListSelChange(i, row); });
    }
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);
    m_pScroll = new QScrollBar(Qt::Vertical, this);
    m_pScroll->setSingleStep(1);
    m_pScroll->setPageStep(5);
    m_pScroll->setEnabled(false);
    grid->addWidget(m_pScroll, 1, 4);
    connect(m_pScroll, &QScrollBar::valueChanged, this, &CAddressBookDialog::OnScroll);

    // The entry row, shown by ADD and EDIT.
    m_pUser = new QLineEdit(this);
    m_pUser->setMaxLength(15);
    m_pIP = new QLineEdit(this);
    m_pPort = new QLineEdit(this);
    m_pPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pPort));
    m_pComment = new QLineEdit(this);
    m_pRowOk = new QPushButton(QStringLiteral("OK"), this);
    // The edits take the widths of the lists above them and never widen a
    // column: a wider column would widen the window and leave its list's
    // entries (and their selection) narrower than the list.
    grid->addWidget(m_pUser, 2, 0);
    grid->addWidget(m_pIP, 2, 1);
    grid->addWidget(m_pPort, 2, 2);
    grid->addWidget(m_pComment, 2, 3);
    for (QLineEdit *edit : {m_pUser, m_pIP, m_pPort, m_pComment}) {
        edit->setMinimumWidth(0);
        edit->setSizePolicy(QSizePolicy::Ignored, edit->sizePolicy().verticalPolicy());
    }

    m_pAdd = new QPushButton(QStringLiteral("ADD"), this);
    m_pDelete = new QPushButton(QStringLiteral("DELETE"), this);
    m_pEdit = new QPushButton(QStringLiteral("EDIT"), this);
    m_pSelect = new QPushButton(QStringLiteral("SELECT"), this);
    m_pCancel = new QPushButton(QStringLiteral("CANCEL"), this);
    // The row's OK stands in the button line, where the five buttons it
    // replaces while the row shows leave their room.
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_pRowOk, m_pAdd, m_pDelete, m_pEdit, m_pSelect, m_pCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    m_pCancel->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(700, 300);

    connect(m_pAdd, &QPushButton::clicked, this, &CAddressBookDialog::OnAdd);
    connect(m_pEdit, &QPushButton::clicked, this, &CAddressBookDialog::OnEditButton);
    connect(m_pDelete, &QPushButton::clicked, this, &CAddressBookDialog::OnDelete);
    connect(m_pSelect, &QPushButton::clicked, this, &CAddressBookDialog::OnSelect);
    connect(m_pRowOk, &QPushButton::clicked, this, &CAddressBookDialog::OnOKButton);
    connect(m_pCancel, &QPushButton::clicked, this, [this] { done(kResultOk); });
    ShowEntryRow(false);

    AddressBookLoad load = LoadAddressBookFile(m_strPath);
    if (!load.Ok()) {
        // exec() ends at once with -1; the file stays as it is.
        m_strReadFailure = "Cannot read the address book " + m_strPath + ": " + load.reason + ".";
        return;
    }
    m_bLoaded = true;
    m_book = AddressBook(std::move(load.entries));
    RefreshLists();
}

CAddressBookDialog::~CAddressBookDialog()
{
    // A dialog destroyed without ending still writes its book back.
    SaveBookOnce();
}

int CAddressBookDialog::exec()
{
    if (!m_bLoaded) {
        setResult(kResultError);
        return kResultError;
    }
    return QDialog::exec();
}

void CAddressBookDialog::done(int result)
{
    if (const FileResult saved = SaveBookOnce(); !saved.ok)
        GetNotifier().ShowMessage("The address book was not saved; the previous IPRecord.dat is kept.\n" +
                                  saved.error);
    QDialog::done(result);
}

FileResult CAddressBookDialog::SaveBookOnce()
{
    if (!m_bLoaded || m_bSaved)
        return {};
    m_bSaved = true;
    return SaveAddressBookFile(m_strPath, m_book.Entries());
}

void CAddressBookDialog::reject()
{
    done(kResultCancel);
}

QPushButton *CAddressBookDialog::Button(int id) const
{
    switch (id) {
    case IDC_ADD:
        return m_pAdd;
    case IDC_DELETE:
        return m_pDelete;
    case IDC_EDIT:
        return m_pEdit;
    case IDC_SELECT:
        return m_pSelect;
    case IDC_CANCEL_LABELLED:
        return m_pCancel;
    case IDC_ROW_OK:
        return m_pRowOk;
    }
    return nullptr;
}

QLineEdit *CAddressBookDialog::Edit(int id) const
{
    switch (id) {
    case IDC_USER:
        return m_pUser;
    case IDC_IP:
        return m_pIP;
    case IDC_PORT:
        return m_pPort;
    case IDC_COMMENT:
        return m_pComment;
    }
    return nullptr;
}

void CAddressBookDialog::RefreshLists()
{
    m_bSyncing = true;
    for (QListWidget *list : m_lists)
        list->clear();
    for (const IPRecord &e : m_book.Entries()) {
        m_lists[0]->addItem(ToQString(e.user));
        m_lists[1]->addItem(ToQString(e.address));
        m_lists[2]->addItem(ToQString(e.comment));
        m_lists[3]->addItem(QString::number(e.port));
    }
    m_bSyncing = false;
    SelectRow(m_book.Selected());
}

void CAddressBookDialog::SelectRow(int row)
{
    m_bSyncing = true;
    for (QListWidget *list : m_lists) {
        list->setCurrentRow(row);
        if (QListWidgetItem *item = list->item(row))
            list->scrollToItem(item);
    }
    const int count = m_book.Count();
    m_pScroll->setRange(0, count > 0 ? count - 1 : 0);
    if (row >= 0)
        m_pScroll->setValue(row);
    m_pScroll->setEnabled(count > 10);
    m_bSyncing = false;
}

void CAddressBookDialog::OnListSelChange(int, int row)
{
    if (m_bSyncing)
        return;
    if (m_book.Select(row))
        SelectRow(row);
}

void CAddressBookDialog::OnScroll(int value)
{
    // Line, page and thumb moves arrive here already clamped to 0..n-1.
    if (m_bSyncing)
        return;
    if (m_book.Select(value))
        SelectRow(value);
}

void CAddressBookDialog::ShowEntryRow(bool show)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_pUser, m_pIP, m_pPort, m_pComment, m_pRowOk})
        w->setVisible(show);
    for (QWidget *w : std::initializer_list<QWidget *>{m_pAdd, m_pDelete, m_pSelect, m_pCancel, m_pEdit})
        w->setVisible(!show);
    // Enter in the entry row confirms the entry, not the dialog.
    m_pRowOk->setDefault(show);
    m_pCancel->setDefault(!show);
}

long long CAddressBookDialog::TypedPort() const
{
    bool ok = false;
    const long long port = m_pPort->text().toLongLong(&ok);
    if (m_pPort->text().isEmpty())
        return 0;
    return ok ? port : std::numeric_limits<long long>::max(); // too many digits: out of range
}

void CAddressBookDialog::OnAdd()
{
    m_fAddMode = 1;
    // Every new entry starts from empty edits: texts left from an earlier entry
    // would run into what the user types now.
    for (QLineEdit *edit : {m_pUser, m_pIP, m_pPort, m_pComment})
        edit->clear();
    ShowEntryRow(true);
    m_bRowShown = true;
    m_pUser->setFocus();
}

void CAddressBookDialog::OnEditButton()
{
    const int row = m_book.Selected();
    if (row < 0) {
        ShowTextId(4052);
        return;
    }
    m_fAddMode = 2;
    const IPRecord &e = m_book.Entries()[static_cast<size_t>(row)];
    m_pUser->setText(ToQString(e.user));
    m_pIP->setText(ToQString(e.address));
    m_pPort->setText(QString::number(e.port));
    m_pComment->setText(ToQString(e.comment));
    ShowEntryRow(true);
    for (QListWidget *list : m_lists)
        list->setEnabled(false);
    m_pUser->setFocus();
}

void CAddressBookDialog::OnOKButton()
{
    const std::string user = m_pUser->text().toStdString();
    const std::string ip = m_pIP->text().trimmed().toStdString();
    const std::string comment = m_pComment->text().toStdString();
    if (m_fAddMode == 1) {
        if (!m_bRowShown)
            return;
        // A refused entry keeps the row open with what was typed, to be mended.
        if (const int refusal = m_book.Add(user, ip, TypedPort(), comment)) {
            ShowTextId(refusal);
            return;
        }
        ShowEntryRow(false);
        m_bRowShown = false;
        RefreshLists();
    } else if (m_fAddMode == 2) {
        // An edited entry passes the same checks as a new one; on a refusal the
        // row stays open with what was typed.
        if (const int refusal = m_book.EditSelected(user, ip, TypedPort(), comment)) {
            ShowTextId(refusal);
            return;
        }
        ShowEntryRow(false);
        for (QListWidget *list : m_lists)
            list->setEnabled(true);
        m_fAddMode = 0;
        RefreshLists();
    }
}

void CAddressBookDialog::OnDelete()
{
    if (const int refusal = m_book.DeleteSelected()) {
        ShowTextId(refusal);
        return;
    }
    RefreshLists();
}

void CAddressBookDialog::OnSelect()
{
    const int row = m_book.Selected();
    if (row < 0) {
        ShowTextId(4050);
        return;
    }
    if (m_book.Count() == 0) {
        ShowTextId(4037);
        done(kResultError);
        return;
    }
    const IPRecord &e = m_book.Entries()[static_cast<size_t>(row)];
    m_strUser = e.user;
    m_strComment = e.comment;
    m_strIPAddress = e.address;
    m_iMajorPort = e.port;
    done(kResultSelected);
}

} // namespace vexlo
