/*
 * Runs the "FTP" page laid out in a grid: one server's five fields are read from the shared FTP
 * section under its lock, the port edit is corrected on each keystroke, and
 * MySystemDialog::ApplyFtpPage writes changed fields back into that section and sends it.
 * OnKillActive keeps the user on the page while the port edit is empty.
 */
#include "setup/pages/ftp_property_page.h"

#include "core/helpers.h"
#include "setup/pages/page_section_send.h"
#include "setup/system_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace vexlo {
namespace {

constexpr int kServerChars = 31, kUserChars = 15, kPasswordChars = 15, kDirectoryChars = 31;

} // namespace

FTPPropertyPage::FTPPropertyPage(const PageContext &context) : SetupSheetPage("FTP", context)
{
}

bool FTPPropertyPage::OnInitDialog()
{
    QWidget *w = Window();
    // Labels go in column 0 and edits in column 1; the stretch on row 5 and column 2 keeps the
    // rows packed at the top left.
    auto *grid = new QGridLayout(w);
    const auto row = [&](int r, const char *label, QLineEdit *&edit, const char *name) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), w), r, 0);
        edit = new QLineEdit(w);
        edit->setObjectName(QString::fromUtf8(name));
        grid->addWidget(edit, r, 1);
    };
    row(0, "Server  : ", m_pServer, "Server");
    row(1, "UserName : ", m_pUser, "UserName");
    row(2, "Password : ", m_pPassword, "Password");
    row(3, "Port : ", m_pPort, "Port");
    row(4, "Directory :", m_pDirectory, "Directory");
    m_pPassword->setEchoMode(QLineEdit::Password);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(2, 1);

    // The site list and its buttons, never shown.
    m_pSiteList = new QTreeWidget(w);
    m_pSiteList->setHeaderLabels({QStringLiteral("Username"), QStringLiteral("Ftp site"), QStringLiteral("Port number")});
    m_pSiteList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pSiteList->hide();
    m_pSiteList->setEnabled(false);
    // The buttons are made hidden and disabled and are not kept, so nothing is connected to them.
    for (const char *text : {"ADD", "DELETE", "EDIT", "OK"}) {
        auto *b = new QPushButton(QString::fromUtf8(text), w);
        b->hide();
        b->setEnabled(false);
    }

    // The stored texts; one longer than its edit allows shows empty.
    {
        const PageContext &c = Context();
        // The lock is held only while the section is unpacked and the members are set.
        std::lock_guard lock(c.sectionsLock);
        const SysCfgFTP ftp = SysCfgFTP::Unpack(c.sections.m_SysCfgFTP);
        // E.g. a 40-character server is over the 31 allowed and shows empty, rather than cut.
        const auto fit = [](const std::string &text, size_t limit) { return text.size() > limit ? std::string() : text; };
        m_strServer = fit(ftp.server, kServerChars);
        m_strUser = fit(ftp.user, kUserChars);
        m_strPassword = fit(ftp.password, kPasswordChars);
        m_strDirectory = fit(ftp.directory, kDirectoryChars);
        // The port is taken as stored, with no range check.
        m_uPort = ftp.port;
    }
    QObject::connect(m_pPort, &QLineEdit::textEdited, this, [this] { OnChangeFtpPort(); });
    return SetupSheetPage::OnInitDialog();
}

void FTPPropertyPage::DoDataExchange(Ddx &dx)
{
    dx.Text(m_pServer, m_strServer, kServerChars);
    dx.Text(m_pPassword, m_strPassword, kPasswordChars);
    // When saving with an empty port the early return also skips the user name and directory, so
    // they keep their previous values.
    int32_t port = static_cast<int32_t>(m_uPort);
    if (dx.Saving() && m_pPort->text().isEmpty())
        return; // an empty port is refused when the page is left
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
    if (m_pPort->text().isEmpty()) {
        Context().notifier.ShowMessage("You should type the port number");
        // Returning false keeps the sheet on this page.
        return false;
    }
    return SetupSheetPage::OnKillActive();
}

// Writes the changed fields into the FTP section and sends it.
int MySystemDialog::ApplyFtpPage(FTPPropertyPage &page)
{
    // A page never opened sends nothing and reports 0.
    if (!page.WindowExists())
        return 0;
    // The edits are read into the members before the comparison.
    page.UpdateData(true);
    // The port is masked to 16 bits, e.g. 70000 gives 4464.
    const FtpPageValues values{page.m_strServer, page.m_strUser, page.m_strPassword, page.m_strDirectory,
                               static_cast<uint16_t>(page.m_uPort & 0xFFFFu)};
    bool changed = false;
    {
        std::lock_guard lock(m_Context.sectionsLock);
        // WriteFtpChanges compares against the sheet's baseline, updates the shared section and
        // reports whether any field differed.
        changed = WriteFtpChanges(values, m_Baseline, m_Context.sections);
    }
    // No change counts as success without a send.
    if (!changed)
        return 1;
    // A failed send is shown to the user and reported as 0.
    if (!SendPageSection(m_Context, kSysCfgFTP, m_Context.sections.m_SysCfgFTP)) {
        ShowSectionSendFailed(m_Context);
        return 0;
    }
    return 1;
}

} // namespace vexlo
