// The "Mail" page of the setup sheet: the alarm mail's server, sender address
// (continued in SNTP or SYSTEM on newer firmware), the "Verify Password" login
// and up to four recipients, each edited in CMailAccountEditDlg.
#pragma once

#include "setup/pages/setup_page.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace vexlo {

class IModalRunner;

// Mode 0, the stored form: "name <name@host>" when "@" stands after the first
// character, else "<text>". Mode 1, the shown form: the characters after the
// first "<" up to the last ">" (a text without ">" after its "<": to the end;
// a text without "<": unchanged). 1.
int ConvertMailAddress(std::string &text, int mode);

// A recipient slot holds 48 bytes with a zero behind the text.
inline constexpr size_t kMailRecipientChars = 47;

// The recipient editor: "Add : " or "Edit :" and an address of at most 63
// characters. OK is refused (message, the dialog stays) when the address's
// stored form does not fit its slot.
class CMailAccountEditDlg final : public QDialog {
public:
    // `uiScale` sizes the dialog and its controls (dialog units).
    CMailAccountEditDlg(const QString &label, const std::string &address, Notifier &notifier, QWidget *parent,
                        float uiScale = 1.0f);
    std::string Address() const { return m_strAddress; }
    QLineEdit *AddressEdit() const { return m_pAddress; }
    QPushButton *OkButton() const { return m_pOk; }

    void accept() override;

private:
    Notifier &m_Notifier;
    std::string m_strAddress;
    QLineEdit *m_pAddress = nullptr;
    QPushButton *m_pOk = nullptr;
};

class MailPropertyPage final : public SetupSheetPage {
public:
    explicit MailPropertyPage(const PageContext &context);
    int Apply(SheetApply &sheet) override;

    uint8_t m_byRecipients = 0;
    std::string m_strSender;
    std::string m_strServer;
    std::string m_strPassword;
    std::string m_strUser;
    uint8_t m_byVerify = 0;  // 2 "Yes", 0 "No"
    int m_iRecipientsChanged = 0;

    // The recipients as shown, in row order.
    std::vector<std::string> Recipients() const;
    // How the editor runs (tests play a person through it).
    void SetModalRunner(IModalRunner &runner) { m_pRunner = &runner; }

    void OnAddMailAccount();
    void OnDeleteMailAccount();
    void OnEditMailAccount();
    void OnClickVerifyYes();
    void OnClickVerifyNo();

    QLineEdit *SenderEdit() const { return m_pSender; }
    QLineEdit *ServerEdit() const { return m_pServer; }
    QLineEdit *UserEdit() const { return m_pUser; }
    QLineEdit *PasswordEdit() const { return m_pPassword; }
    QTreeWidget *RecipientList() const { return m_pList; }
    QRadioButton *VerifyYes() const { return m_pYes; }
    QRadioButton *VerifyNo() const { return m_pNo; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(Ddx &dx) override;

private:
    void OnChangeMailFrom();
    int SenderLimit() const;
    void SetVerify(uint8_t verify);

    IModalRunner *m_pRunner = nullptr;
    QLineEdit *m_pSender = nullptr;
    QLineEdit *m_pServer = nullptr;
    QLineEdit *m_pPassword = nullptr;
    QLineEdit *m_pUser = nullptr;
    QTreeWidget *m_pList = nullptr;
    QRadioButton *m_pYes = nullptr;
    QRadioButton *m_pNo = nullptr;
};

} // namespace vexlo
