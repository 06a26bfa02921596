/*
 * Edits the device's user accounts held in the SECURE section. OnInitDialog copies them into
 * m_Accounts under sectionsLock and fills one list row per account. ADD and EDIT show the edit
 * area, disable the list buttons and the sheet buttons, and set m_byMode to 0 or 1; OK then
 * commits through AddAccount or EditAccount and refreshes the row, while EXIT discards. DELETE
 * goes through DeleteAccount. Apply writes the table back into SECURE under the same lock, sends
 * it, and only after the device accepts it replaces the program's own login with the staged one.
 */
#include "setup/pages/account_page.h"

#include "core/helpers.h"
#include "setup/pages/page_parts.h"
#include "setup_core/page_section_send.h"
#include "setup/system_dialog.h"
#include "setup_core/page_section_send.h"
#include "ui/qt_text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace vexlo {
namespace {

const char *AccountMessage(int id)
{
    // Maps the refusal codes of the account helpers to messages; an unknown code gives an empty
    // string.
    switch (id) {
    case 4001: return "Account memory is not enough";
    case 4002: return "Add the account is failed";
    case 4022: return "Edit the account is failed";
    case 4042: return "Max user setting should not be empty";
    case 4043: return "Max user should be 1 ~ 5";
    case 4045: return "No item could be deleted";
    case 4046: return "No item could be edited";
    case 4069: return "This account is that you login right now.It couldn't be delete";
    case 4086: return "You should select a account before press delete button";
    case 4087: return "You should select a account before press edit button";
    case 4118: return "Username is existed.";
    default: return "";
    }
}

} // namespace

AccountPropertyPage::AccountPropertyPage(const PageContext &context) : SetupSheetPage("Account", context)
{
}

bool AccountPropertyPage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    m_pList = new QTreeWidget(w);
    m_pList->setHeaderLabels({QStringLiteral("User name"), QStringLiteral("User level"), QStringLiteral("Life time"),
                              QStringLiteral("Login record")});
    // The column widths are given in unscaled units and scaled like the rest of the page.
    for (const auto &[column, width] : {std::pair{0, 70}, {1, 95}, {2, 70}, {3, 100}})
        m_pList->setColumnWidth(column, static_cast<int>(width * s));
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    PlaceDlu(m_pList, 5, 5, 270, 110, s);

    // The edit area's rows below the list show while an account is edited.
    AddLabel(w, QStringLiteral("Max User(s) :"), 5, 118, 46, 13, s);
    m_pMax = new QLineEdit(w);
    m_pMax->setObjectName(QStringLiteral("MaxUsers"));
    PlaceDlu(m_pMax, 54, 118, 73, 13, s);
    for (const char *text : {"ADD", "DELETE", "EDIT"}) {
        auto *b = new QPushButton(QString::fromUtf8(text), w);
        // The buttons sit 49 units apart, at 131, 180 and 229, in the order ADD, DELETE, EDIT that
        // the connects below rely on.
        PlaceDlu(b, 131 + 49 * static_cast<int>(m_ListButtons.size()), 118, 46, 13, s);
        m_ListButtons.push_back(b);
    }

    // Two columns of label and field: left at 5 and 54, right at 131 and 180.
    const auto label = [&](const char *text, int top, int left) {
        // Labels join the edit area so they hide and show with its inputs.
        m_EditArea.push_back(AddLabel(w, QString::fromUtf8(text), left, top, 46, 13, s));
    };
    label("Username :", 134, 5);
    m_pUser = new QLineEdit(w);
    PlaceDlu(m_pUser, 54, 134, 73, 13, s);
    label("Password :", 134, 131);
    m_pPassword = new QLineEdit(w);
    m_pPassword->setEchoMode(QLineEdit::Password);
    PlaceDlu(m_pPassword, 180, 134, 95, 13, s);
    label("Life time :", 150, 5);
    m_pLife = new QComboBox(w);
    m_pLife->addItems({QStringLiteral("1    Min"), QStringLiteral("5    Min"), QStringLiteral("10  Min"),
                       QStringLiteral("1    Hour"), QStringLiteral("1    Day"), QStringLiteral("INFINITY")});
    PlaceDlu(m_pLife, 54, 150, 73, 13, s);
    label("User level :", 150, 131);
    m_pLevel = new QComboBox(w);
    m_pLevel->addItems({QStringLiteral("SUPERVISOR"), QStringLiteral("HIGH         USER"),
                        QStringLiteral("NORMAL   USER"), QStringLiteral("GUEST")});
    PlaceDlu(m_pLevel, 180, 150, 95, 13, s);
    label("Login record :", 166, 5);
    m_pLogin = new QComboBox(w);
    m_pLogin->addItems({QStringLiteral("OFF"), QStringLiteral("ON")});
    PlaceDlu(m_pLogin, 54, 166, 73, 13, s);
    auto *ok = new QPushButton(QStringLiteral("OK"), w);
    auto *exit = new QPushButton(QStringLiteral("EXIT"), w);
    PlaceDlu(ok, 131, 166, 46, 13, s);
    PlaceDlu(exit, 180, 166, 46, 13, s);
    // The labels were pushed first, so the front of m_EditArea is the "Username :" label that
    // EditAreaShown checks.
    for (QWidget *input : {static_cast<QWidget *>(m_pUser), static_cast<QWidget *>(m_pPassword),
                           static_cast<QWidget *>(m_pLife), static_cast<QWidget *>(m_pLevel),
                           static_cast<QWidget *>(m_pLogin), static_cast<QWidget *>(ok), static_cast<QWidget *>(exit)})
        m_EditArea.push_back(input);
    // The page starts with the edit area hidden and disabled and the list buttons enabled.
    ShowEditArea(false);

    connect(m_ListButtons[0], &QPushButton::clicked, this, [this] { OnAddAccount(); });
    connect(m_ListButtons[1], &QPushButton::clicked, this, [this] { OnDeleteAccount(); });
    connect(m_ListButtons[2], &QPushButton::clicked, this, [this] { OnEditAccount(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnAccountOK(); });
    connect(exit, &QPushButton::clicked, this, [this] { OnAccountExit(); });
    connect(m_pMax, &QLineEdit::textEdited, this, [this] { OnChangeMaxUsers(); });
    connect(m_pUser, &QLineEdit::textEdited, this, [this] { OnChangeText(m_pUser, m_strUser); });
    connect(m_pPassword, &QLineEdit::textEdited, this, [this] { OnChangeText(m_pPassword, m_strPassword); });

    {
        // The sections are shared with other code, so they are read only under sectionsLock.
        std::lock_guard lock(Context().sectionsLock);
        m_Accounts = AccountTableFromSecure(Context().sections.m_SysCfgSECURE);
    }
    m_iMaxUsers = m_Accounts.maxUsers;
    for (int r = 0; r < m_Accounts.rows; ++r) {
        const UserAccountSlot &e = m_Accounts.entries[static_cast<size_t>(r)];
        // The item must exist before FillRow, which looks it up by row index.
        new QTreeWidgetItem(m_pList);
        FillRow(r, LevelText(e.level), LifeTimeCellText(e.lifeTime), std::string(LoginText(e.loginRecord)));
    }
    m_iOwnAccount = 0;
    return SetupSheetPage::OnInitDialog();
}

void AccountPropertyPage::DoDataExchange(Ddx &dx)
{
    dx.ComboIndex(m_pLife, m_iLifeIndex);
    dx.Text(m_pPassword, m_strPassword, kAccountTextChars);
    dx.ComboIndex(m_pLevel, m_iLevelIndex);
    dx.Text(m_pUser, m_strUser, kAccountTextChars);
    // While saving, an empty maximum leaves m_iMaxUsers as it was.
    if (!(dx.Saving() && m_pMax->text().isEmpty())) // an empty maximum is refused when the page is left
        dx.Int(m_pMax, m_iMaxUsers, 0, 0x7FFFFFFF);
    dx.ComboIndex(m_pLogin, m_iLoginIndex);
}

void AccountPropertyPage::FillRow(int row, const std::string &level, const std::string &life, const std::string &login)
{
    QTreeWidgetItem *item = m_pList->topLevelItem(row);
    item->setText(0, ToQString(m_Accounts.entries[static_cast<size_t>(row)].name));
    item->setText(1, ToQString(level));
    item->setText(2, ToQString(life));
    item->setText(3, ToQString(login));
}

std::vector<std::vector<std::string>> AccountPropertyPage::Rows() const
{
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; m_pList && i < m_pList->topLevelItemCount(); ++i) {
        std::vector<std::string> cells;
        for (int c = 0; c < 4; ++c)
            cells.push_back(m_pList->topLevelItem(i)->text(c).toStdString());
        rows.push_back(std::move(cells));
    }
    return rows;
}

QPushButton *AccountPropertyPage::Button(const char *text) const
{
    for (QPushButton *b : Window()->findChildren<QPushButton *>())
        if (b->text() == QString::fromUtf8(text))
            return b;
    return nullptr;
}

bool AccountPropertyPage::EditAreaShown() const
{
    // The first label stands for the whole area, since ShowEditArea shows and hides them all
    // together.
    return !m_EditArea.empty() && !m_EditArea.front()->isHidden();
}

void AccountPropertyPage::ShowEditArea(bool show)
{
    for (QWidget *c : m_EditArea) {
        c->setVisible(show);
        // Hidden inputs are also disabled, and the list buttons get the opposite state, so list
        // actions and editing never overlap.
        c->setEnabled(show);
    }
    for (QPushButton *b : m_ListButtons)
        b->setEnabled(!show);
}

void AccountPropertyPage::SetSheetButtons(bool enabled)
{
    // Only a MySystemDialog sheet has these buttons; in any other sheet nothing happens.
    if (auto *sheet = dynamic_cast<MySystemDialog *>(Sheet()))
        enabled ? sheet->EnableSheetButtons() : sheet->DisableSheetButtons();
}

std::string AccountPropertyPage::LoginUser() const
{
    // An own-account edit that is staged but not yet sent already counts as the login name, so a
    // delete after it is checked against the new name.
    return m_StagedLogin ? m_StagedLogin->first : Context().settings.m_strLoginUser;
}

void AccountPropertyPage::OnChangeMaxUsers()
{
    std::string text = m_pMax->text().toStdString();
    if (text.empty())
        return;
    FilterDigits(text, 1);
    if (text.empty())
        return;
    // More than nine digits are treated as 1,000,000,000 so that std::stoull cannot overflow; e.g.
    // "12345678901" gives 5 below. A value of 0 gives 3, and "7" gives 5.
    const unsigned long long value = text.size() > 9 ? 1000000000ull : std::stoull(text);
    if (value > 5 || value == 0) {
        Context().notifier.ShowMessage(AccountMessage(4043));
        m_iMaxUsers = value > 5 ? 5 : 3;
    } else {
        m_iMaxUsers = static_cast<int32_t>(value);
    }
    // Only the maximum is put back: choices made in the edit area stay.
    m_pMax->setText(QString::number(m_iMaxUsers));
}

void AccountPropertyPage::OnChangeText(QLineEdit *edit, std::string &member)
{
    QString text = edit->text();
    // An emptied field returns early and leaves the member as it was.
    if (text.isEmpty())
        return;
    text.remove(QLatin1Char(' '));
    member = text.toStdString();
    if (text != edit->text())
        edit->setText(text);
    // After spaces are removed the cursor goes to the end of the text.
    edit->setCursorPosition(static_cast<int>(text.size()));
}

void AccountPropertyPage::OnAddAccount()
{
    // E.g. five rows with a maximum of 5 refuses the add before the edit area opens.
    if (static_cast<int64_t>(m_Accounts.rows) >= m_iMaxUsers) {
        Context().notifier.ShowMessage(AccountMessage(4002));
        return;
    }
    ShowEditArea(true);
    // -1 leaves the combos with nothing selected for a new account.
    m_iLifeIndex = m_iLevelIndex = m_iLoginIndex = -1;
    m_strUser.clear();
    m_strPassword.clear();
    UpdateData(false);
    m_byMode = 0;
    SetSheetButtons(false);
}

void AccountPropertyPage::OnEditAccount()
{
    if (m_pList->topLevelItemCount() == 0)
        Context().notifier.ShowMessage(AccountMessage(4046));
    // An item must be both current and selected; a current item without a selection is refused.
    QTreeWidgetItem *item = m_pList->currentItem();
    if (!item || !item->isSelected()) {
        Context().notifier.ShowMessage(AccountMessage(4087));
        return;
    }
    const int row = m_pList->indexOfTopLevelItem(item);
    const UserAccountSlot &e = m_Accounts.entries[static_cast<size_t>(row)];
    // The name comparison ignores case, so "Admin" matches a login of "admin".
    m_iOwnAccount = SameNameIgnoringCase(e.name, LoginUser()) ? 1 : 0;
    ShowEditArea(true);
    m_iLevelIndex = LevelIndexOf(e.level);
    m_iLifeIndex = LifeTimeIndexOf(e.lifeTime);
    m_iLoginIndex = e.loginRecord ? 1 : 0;
    m_strPassword = e.password;
    m_strUser = e.name;
    UpdateData(false);
    m_byMode = 1;
    // The list is disabled so the current item cannot change before OK reads it to find the row.
    m_pList->setEnabled(false);
    SetSheetButtons(false);
}

void AccountPropertyPage::OnAccountOK()
{
    ShowEditArea(false);
    // The controls are read after being hidden; hiding does not change what they hold.
    UpdateData(true);
    if (m_byMode == 0) {
        // The sheet buttons come back before the add is tried, so a refusal leaves the page out of
        // edit mode with its message.
        SetSheetButtons(true);
        const int refused = AddAccount(m_Accounts, m_strUser, m_strPassword, m_iLevelIndex, m_iLifeIndex,
                                       m_iLoginIndex, static_cast<uint32_t>(std::max(m_iMaxUsers, 0)));
        if (refused) {
            Context().notifier.ShowMessage(AccountMessage(refused));
            return;
        }
        new QTreeWidgetItem(m_pList);
        // AddAccount has grown the table, so the new account is the last row, rows - 1.
        FillRow(m_Accounts.rows - 1, LevelText(LevelOfIndex(m_iLevelIndex)), LifeTimeIndexText(m_iLifeIndex),
                std::string(LoginText(m_iLoginIndex)));
        m_iChanged = 1;
        return;
    }
    if (m_byMode != 1)
        return;
    m_pList->setEnabled(true);
    SetSheetButtons(true);
    const int row = m_pList->indexOfTopLevelItem(m_pList->currentItem());
    const int refused = EditAccount(m_Accounts, row, m_strUser, m_strPassword, m_iLevelIndex, m_iLifeIndex,
                                    m_iLoginIndex, m_iOwnAccount != 0);
    if (refused) {
        Context().notifier.ShowMessage(AccountMessage(refused));
        return;
    }
    if (m_iOwnAccount) {
        // The cell text is computed from index 0 for display only.
        m_iLevelIndex = 0; // shown as SUPERVISOR; the stored level stays
        // Committed to the program's credentials once the device accepted SECURE.
        m_StagedLogin = std::pair{m_strUser, m_strPassword};
    }
    FillRow(row, LevelText(LevelOfIndex(m_iLevelIndex)), LifeTimeIndexText(m_iLifeIndex),
            std::string(LoginText(m_iLoginIndex)));
    m_iChanged = 1;
    m_iOwnAccount = 0;
}

void AccountPropertyPage::OnAccountExit()
{
    ShowEditArea(false);
    m_iLifeIndex = m_iLevelIndex = -1;
    m_strUser.clear();
    m_strPassword.clear();
    UpdateData(false);
    m_pList->setEnabled(true);
    SetSheetButtons(true);
}

void AccountPropertyPage::OnDeleteAccount()
{
    if (m_pList->topLevelItemCount() == 0)
        Context().notifier.ShowMessage(AccountMessage(4045));
    QTreeWidgetItem *item = m_pList->currentItem();
    if (!item || !item->isSelected()) {
        Context().notifier.ShowMessage(AccountMessage(4086));
        return;
    }
    const int row = m_pList->indexOfTopLevelItem(item);
    if (const int refused = DeleteAccount(m_Accounts, row, LoginUser())) {
        Context().notifier.ShowMessage(AccountMessage(refused));
        return;
    }
    // Deleting the item removes its row from the tree, keeping the list in step with the table
    // that DeleteAccount shrank.
    delete item;
    m_iChanged = 1;
}

bool AccountPropertyPage::OnKillActive()
{
    // Leaving the page is refused while the maximum is empty; an open edit area is discarded as
    // with EXIT.
    if (m_pMax->text().isEmpty()) {
        Context().notifier.ShowMessage(AccountMessage(4042));
        return false;
    }
    if (EditAreaShown())
        OnAccountExit();
    return SetupSheetPage::OnKillActive();
}

// Rebuilds SECURE from the account table and sends it; the program's own
// credentials change only when the device accepted it.
int AccountPropertyPage::Apply(SheetApply &sheet)
{
    if (!WindowExists() || !sheet.TakePage(*this))
        return 0;
    bool send = false;
    {
        std::lock_guard lock(Context().sectionsLock);
        // WriteAccountTable decides whether there is anything to send, so an unchanged page
        // returns 1 without contacting the device.
        send = WriteAccountTable(m_Accounts, m_iChanged != 0,
                                 static_cast<uint32_t>(m_iMaxUsers), Context().sections.m_SysCfgSECURE);
    }
    if (!send)
        return 1;
    // On a failed send the staged login stays, so it can be committed by a later Apply.
    if (!SendPageSection(Context(), kSysCfgSECURE, Context().sections.m_SysCfgSECURE)) {
        Context().notifier.ShowMessage("Set the system config is failed\n");
        return 0;
    }
    if (m_StagedLogin) {
        Context().settings.m_strLoginUser = m_StagedLogin->first;
        Context().settings.m_strLoginPassword = m_StagedLogin->second;
        m_StagedLogin.reset();
    }
    return 1;
}

} // namespace vexlo
