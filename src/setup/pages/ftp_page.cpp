/*
 * Runs the "FTP" page: one server's fields are filled from the sheet's baseline copy of the FTP
 * section, and on APPLY changed fields are written into the shared FTP section and sent. The port
 * edit is corrected on each keystroke by OnChangeFtpPort, and OnKillActive keeps the user on the
 * page while it is empty. A hidden site list with ADD, DELETE, EDIT and OK buttons holds rows of
 * user, server and port only in the widget; ShowSiteFields and EnableSiteButtons switch between
 * editing one site and choosing from the list.
 */
#include "setup/pages/ftp_page.h"

#include "core/helpers.h"
#include "setup/pages/page_parts.h"
#include "setup_core/page_section_send.h"
#include "setup/system_dialog.h"
#include "setup_core/page_section_send.h"
#include "ui/qt_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace vexlo {
namespace {

// The longest text, in characters, that DoDataExchange lets each edit take.
constexpr int kFtpServerChars = 31, kUserChars = 15, kPasswordChars = 15, kDirectoryChars = 31;

} // namespace

FTPPropertyPage::FTPPropertyPage(const PageContext &context) : SetupSheetPage("FTP", context)
{
}

bool FTPPropertyPage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    // Rows sit 16 units apart from a top of 5, so row 4, the directory, starts at 69; only the
    // first four labels are kept, so ShowSiteFields never touches the directory row.
    const auto row = [&](int r, const char *label, QLineEdit *&edit, const char *name) {
        QLabel *text = AddLabel(w, QString::fromUtf8(label), 5, 5 + 16 * r, 43, 13, s);
        if (r < 4)
            m_SiteFieldLabels.push_back(text);
        edit = new QLineEdit(w);
        edit->setObjectName(QString::fromUtf8(name));
        PlaceDlu(edit, 51, 5 + 16 * r, 71, 13, s);
    };
    row(0, "Server  : ", m_pServer, "Server");
    row(1, "UserName : ", m_pUser, "UserName");
    row(2, "Password : ", m_pPassword, "Password");
    row(3, "Port : ", m_pPort, "Port");
    row(4, "Directory :", m_pDirectory, "Directory");
    m_pPassword->setEchoMode(QLineEdit::Password);

    // The site list and its buttons, never shown.
    m_pSiteList = new QTreeWidget(w);
    m_pSiteList->setHeaderLabels({QStringLiteral("Username"), QStringLiteral("Ftp site"), QStringLiteral("Port number")});
    m_pSiteList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pSiteList->hide();
    m_pSiteList->setEnabled(false);
    // The buttons are stored in this order, which the connections below, EnableSiteButtons
    // (indexes 0..2) and the OK index 3 rely on.
    static constexpr const char *kSiteButtons[] = {"ADD", "DELETE", "EDIT", "OK"};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QPushButton(QString::fromUtf8(kSiteButtons[i]), w);
        b->setObjectName(QStringLiteral("Site") + QString::fromUtf8(kSiteButtons[i]));
        b->hide();
        b->setEnabled(false);
        m_pSiteButton[i] = b;
    }
    QObject::connect(m_pSiteButton[0], &QPushButton::clicked, this, [this] { OnAddSite(); });
    QObject::connect(m_pSiteButton[1], &QPushButton::clicked, this, [this] { OnDeleteSite(); });
    QObject::connect(m_pSiteButton[2], &QPushButton::clicked, this, [this] { OnEditSite(); });
    QObject::connect(m_pSiteButton[3], &QPushButton::clicked, this, [this] { OnSiteOk(); });

    // The stored texts; one longer than its edit allows shows empty.
    const FtpPageValues shown = FtpValuesOf(PageBaseline(Context()));
    m_strServer = shown.server;
    m_strUser = shown.user;
    m_strPassword = shown.password;
    m_strDirectory = shown.directory;
    m_uPort = shown.port;
    // Each keystroke in the port edit is checked at once.
    QObject::connect(m_pPort, &QLineEdit::textEdited, this, [this] { OnChangeFtpPort(); });
    return SetupSheetPage::OnInitDialog();
}

void FTPPropertyPage::DoDataExchange(Ddx &dx)
{
    dx.Text(m_pServer, m_strServer, kFtpServerChars);
    dx.Text(m_pPassword, m_strPassword, kPasswordChars);
    // When saving with an empty port the early return also skips the user name and directory, so
    // those members keep their previous values.
    int32_t port = static_cast<int32_t>(m_uPort);
    if (dx.Saving() && m_pPort->text().isEmpty())
        return; // an empty port is refused when the page is left
    // The edit accepts any non-negative int; the 1..65535 check lives in OnChangeFtpPort.
    dx.Int(m_pPort, port, 0, 0x7FFFFFFF);
    m_uPort = static_cast<uint32_t>(port);
    dx.Text(m_pUser, m_strUser, kUserChars);
    dx.Text(m_pDirectory, m_strDirectory, kDirectoryChars);
}

void FTPPropertyPage::OnChangeFtpPort()
{
    std::string text = m_pPort->text().toStdString();
    if (text.empty())
        return;
    FilterDigits(text, 1);
    if (text.empty())
        return;
    // More than ten digits is above any port as well.
    const unsigned long long value = text.size() > 10 ? 0x100000000ull : std::stoull(text);
    // E.g. "8080" is kept; "0" or "70000" shows the message and puts back 21, the value the
    // constructor and ADD use.
    if (value >= 1 && value <= 65535) {
        m_uPort = static_cast<uint32_t>(value);
    } else {
        Context().notifier.ShowMessage("Port number is wrong");
        m_uPort = 21;
    }
    // Only the port is put back: what else was typed stays in its edit.
    m_pPort->setText(QString::number(m_uPort));
}

bool FTPPropertyPage::OnKillActive()
{
    // Returning false keeps the sheet on this page until a port is typed.
    if (m_pPort->text().isEmpty()) {
        Context().notifier.ShowMessage("You should type the port number");
        return false;
    }
    return SetupSheetPage::OnKillActive();
}

// Writes the changed fields into the FTP section and sends it.
int FTPPropertyPage::Apply(SheetApply &sheet)
{
    // A page never opened, or one the sheet does not take, sends nothing and reports 0.
    if (!WindowExists() || !sheet.TakePage(*this))
        return 0;
    // The port is cut to its low 16 bits, so a value above 65535 from DoDataExchange changes, e.g.
    // 70000 becomes 4464.
    const FtpPageValues values{m_strServer, m_strUser, m_strPassword, m_strDirectory,
                               static_cast<uint16_t>(m_uPort & 0xFFFFu)};
    bool changed = false;
    {
        std::lock_guard lock(Context().sectionsLock);
        // WriteFtpChanges compares against the sheet's baseline, updates the shared FTP section
        // under its lock and reports whether any field differed.
        changed = WriteFtpChanges(values, sheet.Baseline(), Context().sections);
    }
    // No change counts as success without a send.
    if (!changed)
        return 1;
    // A failed send is shown to the user and makes the page report 0.
    if (!SendPageSection(Context(), kSysCfgFTP, Context().sections.m_SysCfgFTP)) {
        ShowSectionSendFailed(Context());
        return 0;
    }
    return 1;
}

void FTPPropertyPage::ShowSiteFields(bool show)
{
    // Only these four fields and their labels switch; the directory edit is left as it is.
    for (QWidget *field : std::initializer_list<QWidget *>{m_pServer, m_pPassword, m_pPort, m_pUser}) {
        field->setVisible(show);
        field->setEnabled(show);
    }
    for (QWidget *label : m_SiteFieldLabels) {
        label->setVisible(show);
        label->setEnabled(show);
    }
    m_pSiteButton[3]->setVisible(show);
    m_pSiteButton[3]->setEnabled(show);
}

void FTPPropertyPage::EnableSiteButtons(bool enable)
{
    // Indexes 0..2 are ADD, DELETE and EDIT; OK (index 3) is switched by ShowSiteFields instead.
    for (int i = 0; i < 3; ++i)
        m_pSiteButton[i]->setEnabled(enable);
}

void FTPPropertyPage::OnAddSite()
{
    if (!WindowExists())
        return;
    ShowSiteFields(true);
    EnableSiteButtons(false);
    // The directory keeps its value while the site fields are reset, and the port starts at 21.
    m_strServer.clear();
    m_strPassword.clear();
    m_strUser.clear();
    m_uPort = 21;
    UpdateData(false);
    // OnSiteOk reads this mode to decide between appending a row and rewriting the current one.
    m_SiteMode = SiteMode::Add;
}

void FTPPropertyPage::OnDeleteSite()
{
    if (!WindowExists())
        return;
    if (m_pSiteList->topLevelItemCount() == 0)
        ShowText(4045); // and goes on: no row can be selected
    QTreeWidgetItem *item = m_pSiteList->currentItem();
    if (!item || !item->isSelected()) {
        ShowText(4088);
        return;
    }
    // Deleting the item takes the row out of the tree, and m_iSiteCount follows the row count.
    delete item;
    --m_iSiteCount;
}

void FTPPropertyPage::OnEditSite()
{
    if (!WindowExists())
        return;
    if (m_pSiteList->topLevelItemCount() == 0)
        ShowText(4046);
    QTreeWidgetItem *item = m_pSiteList->currentItem();
    if (!item || !item->isSelected()) {
        ShowText(4089);
        return;
    }
    ShowSiteFields(true);
    // The password is not taken from the row, which holds only user, server and port, so the
    // password edit keeps its last value.
    m_strUser = item->text(0).toStdString();
    m_strServer = item->text(1).toStdString();
    // The port text is read as an int and masked to 16 bits; text that is not a number gives 0.
    m_uPort = static_cast<uint32_t>(item->text(2).toInt()) & 0xFFFF;
    UpdateData(false);
    m_SiteMode = SiteMode::Edit;
    // The list stays disabled until OnSiteOk, so the current row cannot change during the edit.
    m_pSiteList->setEnabled(false);
}

void FTPPropertyPage::OnSiteOk()
{
    if (!WindowExists())
        return;
    ShowSiteFields(false);
    EnableSiteButtons(true);
    // The fields are read after being hidden; hiding them does not change their text.
    UpdateData(true);
    const bool bad = m_strServer.empty() || m_strPassword.empty() || m_strUser.empty() || m_uPort > 65535;
    const SiteMode mode = m_SiteMode;
    // In EDIT mode the list is enabled again even when the site is rejected below.
    if (mode == SiteMode::Edit)
        m_pSiteList->setEnabled(true);
    if (bad) {
        ShowText(mode == SiteMode::Edit ? 4023 : 4003);
        return;
    }
    const QStringList cells{ToQString(m_strUser), ToQString(m_strServer),
                            QString::number(m_uPort)};
    // m_SiteMode is not reset after OK; with mode None the else branch appends a row just as ADD
    // does.
    if (mode == SiteMode::Edit) {
        // With no current row the edit is dropped without a message.
        if (QTreeWidgetItem *item = m_pSiteList->currentItem())
            for (int c = 0; c < 3; ++c)
                item->setText(c, cells[c]);
    } else {
        // The new item is appended at the end of the list.
        new QTreeWidgetItem(m_pSiteList, cells);
        ++m_iSiteCount;
    }
}

} // namespace vexlo
