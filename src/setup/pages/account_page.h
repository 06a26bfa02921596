// The "Account" page of the setup sheet: the device's five accounts (name,
// password, level, life time, login record) and the maximum number of
// accounts, added, edited and deleted in an edit area under the list. While
// the area is open the sheet's buttons are disabled. A change of the account
// the program logs in with is staged and becomes the program's credentials
// only once the device accepted SECURE.
#pragma once

#include "setup/pages/setup_page.h"
#include "setup_core/account_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace vexlo {

class AccountPropertyPage final : public SetupSheetPage {
public:
    explicit AccountPropertyPage(const PageContext &context);
    int Apply(SheetApply &sheet) override;

    int32_t m_iLifeIndex = -1;
    std::string m_strPassword;
    int32_t m_iLevelIndex = -1;
    std::string m_strUser;
    int32_t m_iMaxUsers = 5;
    int32_t m_iLoginIndex = -1;
    uint8_t m_byMode = 0; // 0 adding, 1 editing
    AccountTable m_Accounts;
    int m_iChanged = 0;
    int m_iOwnAccount = 0;
    // The program's own new credentials, waiting for SECURE to be accepted.
    std::optional<std::pair<std::string, std::string>> m_StagedLogin;

    void OnAddAccount();
    void OnEditAccount();
    void OnDeleteAccount();
    void OnAccountOK();
    void OnAccountExit();
    bool OnKillActive() override;

    // The list's cells, row by row: name, level, life time, login record.
    std::vector<std::vector<std::string>> Rows() const;
    bool EditAreaShown() const;
    QTreeWidget *List() const { return m_pList; }
    QLineEdit *MaxEdit() const { return m_pMax; }
    QLineEdit *UserEdit() const { return m_pUser; }
    QLineEdit *PasswordEdit() const { return m_pPassword; }
    QComboBox *LifeCombo() const { return m_pLife; }
    QComboBox *LevelCombo() const { return m_pLevel; }
    QComboBox *LoginCombo() const { return m_pLogin; }
    QPushButton *Button(const char *text) const;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(Ddx &dx) override;

private:
    void OnChangeMaxUsers();
    void OnChangeText(QLineEdit *edit, std::string &member);
    void ShowEditArea(bool show);
    void SetSheetButtons(bool enabled);
    void FillRow(int row, const std::string &level, const std::string &life, const std::string &login);
    // The name the program logs in with (its staged new name once one is staged).
    std::string LoginUser() const;

    QTreeWidget *m_pList = nullptr;
    QLineEdit *m_pMax = nullptr;
    QLineEdit *m_pUser = nullptr;
    QLineEdit *m_pPassword = nullptr;
    QComboBox *m_pLife = nullptr;
    QComboBox *m_pLevel = nullptr;
    QComboBox *m_pLogin = nullptr;
    std::vector<QWidget *> m_EditArea;
    std::vector<QPushButton *> m_ListButtons; // ADD, DELETE, EDIT
};

} // namespace vexlo
