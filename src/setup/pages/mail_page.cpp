/*
 * Implements the Mail page and its recipient editor. The page loads the server, sender, login,
 * verify flag and recipients from the sheet's baseline and lets the user edit them. On Apply it
 * writes only the values that differ from that baseline into the unpacked SMTP section, then packs
 * it back. Recipients are shown without brackets and stored as "name <address>", with
 * ConvertMailAddress switching between the two forms. The sender may also touch SNTP or SYSTEM, so
 * Apply collects a mark per section and then sends the marked ones in a fixed order.
 */
#include "setup/pages/mail_page.h"

#include "net/sys_cfg.h"
#include "setup/pages/page_parts.h"
#include "setup_core/page_section_send.h"
#include "setup/system_dialog.h"
#include "setup_core/page_section_send.h"
#include "ui/modal_runner.h"
#include "ui/qt_text.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace vexlo {
namespace {

// Character caps for the server edit, the user and password edits (both via Ddx) and the editor's
// address field.
constexpr int kMailServerChars = 63, kLoginChars = 31, kAddressChars = 63;
// The sender cap while typing: 15 characters, or 42 when the device's rules continue the sender
// into SNTP or SYSTEM.
constexpr int kSenderFirstChars = 15, kSenderWithContinuationChars = 42;
// The two verify values SetVerify knows. Any other baseline value leaves both radio buttons
// unchecked at init.
constexpr uint8_t kVerifyYes = 2, kVerifyNo = 0;
// Add refuses once the list holds as many rows as the SMTP section has recipient slots.
constexpr int kMaxRecipients = SysCfgSMTP::kRecipients;

} // namespace

int ConvertMailAddress(std::string &text, int mode)
{
    if (mode == 0) {
        const size_t at = text.find('@');
        if (at != std::string::npos && at > 0)
            text = text.substr(0, at) + " <" + text + ">";
        else
            text = "<" + text + ">";
        return 1;
    }
    const size_t open = text.find('<');
    if (open == std::string::npos)
        return 1;
    const size_t close = text.rfind('>');
    // "a <b" has no ">", giving "b". "x>y<z" has its last ">" before the "<", so the result is the
    // rest after "<": "z". The result is 1 on every path.
    text = close != std::string::npos && close > open ? text.substr(open + 1, close - open - 1) : text.substr(open + 1);
    return 1;
}

// ---- the recipient editor ----

CMailAccountEditDlg::CMailAccountEditDlg(const QString &label, const std::string &address, Notifier &notifier,
                                         QWidget *parent, float uiScale)
    : QDialog(parent), m_Notifier(notifier), m_strAddress(address)
{
    setWindowTitle(QStringLiteral("Mail Account Edit"));
    const float s = uiScale;
    // Sizes the dialog in dialog units scaled by uiScale, as every control below is placed.
    resize(DialogUnitRect(0, 0, 206, 41, s).size());
    AddLabel(this, label, 5, 5, 44, 13, s);
    m_pAddress = new QLineEdit(this);
    m_pAddress->setMaxLength(kAddressChars);
    // An incoming address longer than 63 characters is cut to fit the edit's cap.
    m_pAddress->setText(ToQString(address).left(kAddressChars));
    PlaceDlu(m_pAddress, 52, 5, 149, 13, s);
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    // The OK button is the default, so Enter runs accept and its length check.
    m_pOk->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    PlaceDlu(m_pOk, 106, 22, 46, 14, s);
    PlaceDlu(cancel, 155, 22, 46, 14, s);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Checks the stored form, whose length is the part before "@" plus the whole text plus 3. A
// 30-character address with "@" at 12 stores 45 bytes and passes. A 32-character one with "@" at
// 13 stores 48 and is refused.
void CMailAccountEditDlg::accept()
{
    std::string address = m_pAddress->text().toStdString();
    std::string stored = address;
    ConvertMailAddress(stored, 0);
    if (stored.size() > kMailRecipientChars) {
        // The stored form gets the name part and brackets added: it must fit the device's slot.
        m_Notifier.ShowMessage("The mail address is too long");
        return;
    }
    // Only an accepted address replaces m_strAddress, and it keeps the typed (shown) form, not the
    // stored one. An empty text passes the check ("<>" is 2 characters).
    m_strAddress = std::move(address);
    QDialog::accept();
}

// ---- the page ----

MailPropertyPage::MailPropertyPage(const PageContext &context) : SetupSheetPage("Mail", context)
{
}

int MailPropertyPage::SenderLimit() const
{
    // The limit follows the session's family and firmware, so it is worked out on every keystroke
    // rather than cached.
    const SysCfgRules rules = SysCfgRulesOf(Context().session.Family(), Context().session.firmware);
    return rules.senderInSntp || rules.senderInSystem ? kSenderWithContinuationChars : kSenderFirstChars;
}

bool MailPropertyPage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    // Each text row is a label at x 5 and an edit at x 96 on the same top, both 13 units high.
    const auto edit = [&](int top, const char *label, QLineEdit *&e, const char *name) {
        AddLabel(w, QString::fromUtf8(label), 5, top, 87, 13, s);
        e = new QLineEdit(w);
        e->setObjectName(QString::fromUtf8(name));
        PlaceDlu(e, 96, top, 179, 13, s);
    };
    edit(5, "Server :", m_pServer, "Server");
    edit(21, "Mail from :", m_pSender, "MailFrom");

    auto *recipients = new QGroupBox(QStringLiteral("Modify alarm email address "), w);
    PlaceDlu(recipients, 5, 37, 270, 90, s);
    m_pList = new QTreeWidget(recipients);
    m_pList->setColumnCount(1);
    m_pList->setHeaderLabels({QStringLiteral("Mail Account")});
    // The column width is 300 pixels times the UI scale, not dialog units.
    m_pList->setColumnWidth(0, static_cast<int>(300 * Context().uiScale));
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    PlaceDlu(m_pList, 7, 17, 207, 67, s);
    const auto button = [&](const char *text, int top) {
        auto *b = new QPushButton(QString::fromUtf8(text), recipients);
        PlaceDlu(b, 217, top, 46, 13, s);
        return b;
    };
    connect(button("ADD", 17), &QPushButton::clicked, this, [this] { OnAddMailAccount(); });
    connect(button("DELETE", 33), &QPushButton::clicked, this, [this] { OnDeleteMailAccount(); });
    connect(button("EDIT", 49), &QPushButton::clicked, this, [this] { OnEditMailAccount(); });
    // MAIL INFO is made so the layout matches, then hidden and never connected.
    button("MAIL INFO", 65)->hide();

    auto *verify = new QGroupBox(QStringLiteral("Verify Password"), w);
    PlaceDlu(verify, 5, 131, 270, 67, s);
    AddLabel(verify, QStringLiteral("Verify :"), 7, 17, 83, 11, s);
    m_pYes = new QRadioButton(QStringLiteral("Yes"), verify);
    m_pNo = new QRadioButton(QStringLiteral("No"), verify);
    // With auto-exclusion off, only SetVerify keeps Yes and No opposite. Clicking the checked
    // button unchecks it, and the click handler checks it again.
    m_pYes->setAutoExclusive(false);
    m_pNo->setAutoExclusive(false);
    PlaceDlu(m_pYes, 93, 17, 83, 11, s);
    PlaceDlu(m_pNo, 180, 17, 83, 11, s);
    AddLabel(verify, QStringLiteral("User :"), 7, 31, 83, 13, s);
    m_pUser = new QLineEdit(verify);
    m_pUser->setObjectName(QStringLiteral("User"));
    PlaceDlu(m_pUser, 93, 31, 170, 13, s);
    AddLabel(verify, QStringLiteral("Password :"), 7, 47, 83, 13, s);
    m_pPassword = new QLineEdit(verify);
    m_pPassword->setObjectName(QStringLiteral("Password"));
    m_pPassword->setEchoMode(QLineEdit::Password);
    PlaceDlu(m_pPassword, 93, 47, 170, 13, s);
    connect(m_pYes, &QRadioButton::clicked, this, [this] { OnClickVerifyYes(); });
    connect(m_pNo, &QRadioButton::clicked, this, [this] { OnClickVerifyNo(); });
    // textEdited fires for typing only, so the setText inside OnChangeMailFrom does not trigger it
    // again.
    connect(m_pSender, &QLineEdit::textEdited, this, [this] { OnChangeMailFrom(); });

    // Values come from the sheet's baseline; Apply later compares against the same baseline to
    // find changes.
    const MailPageValues shown = MailValuesOf(PageBaseline(Context()));
    m_strSender = shown.sender;
    m_strServer = shown.server;
    m_strPassword = shown.password;
    m_strUser = shown.user;
    m_byVerify = shown.verify;
    // An unexpected verify value is kept in m_byVerify, so Apply writes it back only if the user
    // clicks Yes or No.
    if (m_byVerify == kVerifyNo || m_byVerify == kVerifyYes)
        SetVerify(m_byVerify);
    // Empty slots are skipped and the rest are listed in the shown form. The counter therefore
    // counts filled slots, and rows close up any gaps between slots.
    m_byRecipients = 0;
    for (std::string text : shown.recipients) {
        if (text.empty())
            continue;
        ConvertMailAddress(text, 1);
        auto *item = new QTreeWidgetItem(m_pList);
        item->setText(0, ToQString(text));
        ++m_byRecipients;
    }
    return SetupSheetPage::OnInitDialog();
}

void MailPropertyPage::DoDataExchange(Ddx &dx)
{
    // The sender uses a loose cap here; OnChangeMailFrom enforces the real limit while typing.
    dx.Text(m_pSender, m_strSender, 32767);
    dx.Text(m_pServer, m_strServer, kMailServerChars);
    dx.Text(m_pPassword, m_strPassword, kLoginChars);
    dx.Text(m_pUser, m_strUser, kLoginChars);
}

void MailPropertyPage::OnChangeMailFrom()
{
    // For example, with limit 15, pasting 20 characters keeps the first 15 and puts the cursor
    // after them.
    const int limit = SenderLimit();
    const QString text = m_pSender->text();
    if (text.size() <= limit)
        return;
    m_pSender->setText(text.left(limit));
    m_pSender->setCursorPosition(limit);
}

// Any value but 2 checks "No" and disables the login edits; user and password can be edited only
// under "Yes".
void MailPropertyPage::SetVerify(uint8_t verify)
{
    m_byVerify = verify;
    m_pYes->setChecked(verify == kVerifyYes);
    m_pNo->setChecked(verify != kVerifyYes);
    m_pUser->setEnabled(verify == kVerifyYes);
    m_pPassword->setEnabled(verify == kVerifyYes);
}

void MailPropertyPage::OnClickVerifyYes()
{
    SetVerify(kVerifyYes);
}

void MailPropertyPage::OnClickVerifyNo()
{
    SetVerify(kVerifyNo);
}

std::vector<std::string> MailPropertyPage::Recipients() const
{
    // The list exists only after OnInitDialog; before that the result is empty.
    std::vector<std::string> rows;
    if (m_pList)
        for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
            rows.push_back(m_pList->topLevelItem(i)->text(0).toStdString());
    return rows;
}

void MailPropertyPage::OnAddMailAccount()
{
    // The count check comes before the dialog opens, so a full list never shows the editor.
    if (m_byRecipients >= kMaxRecipients) {
        Context().notifier.ShowMessage("Max email account number is 4");
        return;
    }
    CMailAccountEditDlg dialog(QStringLiteral("Add : "), {}, Context().notifier, Window(), Context().uiScale);
    // An injected runner (tests) replaces the default modal run.
    IModalRunner &runner = m_pRunner ? *m_pRunner : DefaultModalRunner();
    // A cancel or an empty address adds no row and leaves the counter and change flag alone.
    if (runner.Run(dialog) != QDialog::Accepted || dialog.Address().empty())
        return;
    auto *item = new QTreeWidgetItem(m_pList);
    item->setText(0, ToQString(dialog.Address()));
    ++m_byRecipients;
    // The flag makes Apply rewrite every recipient slot from the list.
    m_iRecipientsChanged = 1;
}

void MailPropertyPage::OnDeleteMailAccount()
{
    QTreeWidgetItem *item = m_pList->currentItem();
    // A current item can exist without being selected; both are needed, so a cleared selection
    // refuses the delete.
    if (!item || !item->isSelected()) {
        Context().notifier.ShowMessage("You should select a email address before press delete button");
        return;
    }
    --m_byRecipients;
    // Deleting the item also removes it from the tree.
    delete item;
    m_iRecipientsChanged = 1;
}

void MailPropertyPage::OnEditMailAccount()
{
    QTreeWidgetItem *item = m_pList->currentItem();
    if (!item || !item->isSelected()) {
        Context().notifier.ShowMessage("You should select a email address before press edit button");
        return;
    }
    CMailAccountEditDlg dialog(QStringLiteral("Edit :"), item->text(0).toStdString(), Context().notifier, Window(),
                               Context().uiScale);
    IModalRunner &runner = m_pRunner ? *m_pRunner : DefaultModalRunner();
    // Any accepted edit, even with unchanged text, replaces the row and marks the recipients
    // changed.
    if (runner.Run(dialog) != QDialog::Accepted)
        return;
    item->setText(0, ToQString(dialog.Address()));
    m_iRecipientsChanged = 1;
}

// Writes the changed mail values into SMTP (and the sender's continuation into
// SNTP or SYSTEM) and sends the marked sections in order; the first refusal ends it.
int MailPropertyPage::Apply(SheetApply &sheet)
{
    // The recipients from their list, with the rest of the page's values.
    const std::optional<std::vector<std::string>> recipients =
        sheet.TakePage<std::vector<std::string>>(*this, [this] {
            // Pulls the edits into the page's strings before the rows are read, so both reflect
            // what is shown.
            UpdateData(true);
            return Recipients();
        });
    // When TakePage yields no value, nothing is written or sent and the page reports 0.
    if (!recipients)
        return 0;
    using S = SysCfgSMTP;
    SysCfgMarks marks;
    {
        // The lock covers reading, changing and packing the section copies; sending happens after
        // it is released.
        std::lock_guard lock(Context().sectionsLock);
        SysCfgCopies &images = Context().sections;
        const MailPageValues opened = MailValuesOf(sheet.Baseline());
        // The sender goes first because its result replaces marks as a whole, possibly marking
        // SNTP or SYSTEM. The writes below only set the SMTP mark on top.
        if (m_strSender != opened.sender)
            marks = WriteMailSender(images, sheet.Device().Rules(), m_strSender);
        // Works on an unpacked copy; the section image changes only when it is packed back at the
        // end of this block.
        SysCfgSMTP smtp = SysCfgSMTP::Unpack(images.m_SysCfgSMTP);
        // A changed text is cleared to its field and written again; one byte stays zero behind it.
        const auto text = [&](std::string &field, const std::string &value, const std::string &was, size_t bytes) {
            if (value == was)
                return;
            // For a field of N bytes, at most N − 1 characters are kept, so the last byte stays
            // zero.
            field = value.substr(0, bytes - 1);
            smtp.Rewrite(field);
            marks.smtp = true;
        };
        text(smtp.mailServer, m_strServer, opened.server, S::kMailServerBytes);
        text(smtp.loginPassword, m_strPassword, opened.password, S::kLoginBytes);
        text(smtp.loginUser, m_strUser, opened.user, S::kLoginBytes);
        // Verify is written as the raw value, not just yes or no.
        if (m_byVerify != opened.verify) {
            smtp.auth = m_byVerify;
            marks.smtp = true;
        }
        if (m_iRecipientsChanged) {
            const std::vector<std::string> &rows = *recipients;
            // All slots are rewritten. With 2 rows and 4 slots, slots 0 and 1 get stored forms and
            // slots 2 and 3 become empty.
            for (size_t i = 0; i < static_cast<size_t>(S::kRecipients); ++i) {
                std::string stored;
                if (i < rows.size()) {
                    stored = rows[i];
                    ConvertMailAddress(stored, 0);
                }
                // Each copy stays inside its slot (the editor refused longer forms).
                smtp.recipients[i] = stored.substr(0, S::kRecipientBytes - 1);
                smtp.Rewrite(smtp.recipients[i]);
            }
            marks.smtp = true;
        }
        images.m_SysCfgSMTP = smtp.Pack();
    }
    // Sections are sent in this order: SMTP, then SNTP, then SYSTEM, and only those marked.
    const std::pair<bool, uint8_t> sends[] = {
        {marks.smtp, kSysCfgSMTP}, {marks.sntp, kSysCfgSNTP}, {marks.system, kSysCfgSYSTEM}};
    for (const auto &[marked, section] : sends) {
        if (!marked)
            continue;
        const std::span<const uint8_t> image = section == kSysCfgSMTP   ? std::span<const uint8_t>(Context().sections.m_SysCfgSMTP)
                                               : section == kSysCfgSNTP ? std::span<const uint8_t>(Context().sections.m_SysCfgSNTP)
                                                                        : std::span<const uint8_t>(Context().sections.m_SysCfgSYSTEM);
        // A refused send shows the failure and stops. Sections already sent stay sent, and later
        // ones are skipped.
        if (!SendPageSection(Context(), section, image)) {
            ShowSectionSendFailed(Context());
            return 0;
        }
    }
    // 1 when every marked section went out, including when nothing was marked.
    return 1;
}

} // namespace vexlo
