// The "FTP" page of the setup sheet: the server the device uploads to (server,
// user name, password, port, directory) from the FTP section. The site list and
// its buttons exist but are never shown: the page works on one server.
#pragma once

#include "setup/pages/setup_page.h"

#include <cstdint>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QWidget;
class QTreeWidget;

namespace vexlo {

class FTPPropertyPage final : public SetupSheetPage {
public:
    explicit FTPPropertyPage(const PageContext &context);
    int Apply(SheetApply &sheet) override;

    std::string m_strServer;
    std::string m_strPassword;
    uint32_t m_uPort = 21;
    std::string m_strUser;
    std::string m_strDirectory;

    QLineEdit *ServerEdit() const { return m_pServer; }
    QLineEdit *UserEdit() const { return m_pUser; }
    QLineEdit *PasswordEdit() const { return m_pPassword; }
    QLineEdit *PortEdit() const { return m_pPort; }
    QLineEdit *DirectoryEdit() const { return m_pDirectory; }

    bool OnKillActive() override;

    // The site list's buttons (never shown, so these run only when called):
    // ADD and EDIT open the fields for one site, OK stores it as a row of the
    // list (4003/4023 when a field is empty or the port is above 65535),
    // DELETE removes the selected row. The rows are never stored or sent.
    void OnAddSite();
    void OnDeleteSite();
    void OnEditSite();
    void OnSiteOk();
    QTreeWidget *SiteList() const { return m_pSiteList; }
    int32_t m_iSiteCount = 0;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(Ddx &dx) override;

private:
    void OnChangeFtpPort();

    enum class SiteMode { None, Add, Edit };
    // The fields of one site with their labels, and the site OK button.
    void ShowSiteFields(bool show);
    void EnableSiteButtons(bool enable);

    SiteMode m_SiteMode = SiteMode::None;
    QTreeWidget *m_pSiteList = nullptr;
    QPushButton *m_pSiteButton[4] = {}; // ADD, DELETE, EDIT, OK
    std::vector<QWidget *> m_SiteFieldLabels;
    QLineEdit *m_pServer = nullptr;
    QLineEdit *m_pPassword = nullptr;
    QLineEdit *m_pPort = nullptr;
    QLineEdit *m_pUser = nullptr;
    QLineEdit *m_pDirectory = nullptr;
};

} // namespace vexlo
