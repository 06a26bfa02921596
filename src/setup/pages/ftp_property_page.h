// The "FTP" page of the setup sheet: the server the device uploads to (server,
// user name, password, port, directory) from the FTP section. The site list and
// its buttons exist but are never shown: the page works on one server.
#pragma once

#include "setup/pages/setup_page.h"

#include <cstdint>
#include <string>

class QLineEdit;
class QTreeWidget;

namespace vexlo {

class FTPPropertyPage final : public SetupSheetPage {
public:
    explicit FTPPropertyPage(const PageContext &context);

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

protected:
    bool OnInitDialog() override;
    void DoDataExchange(Ddx &dx) override;

private:
    void OnChangeFtpPort();

    QTreeWidget *m_pSiteList = nullptr;
    QLineEdit *m_pServer = nullptr;
    QLineEdit *m_pPassword = nullptr;
    QLineEdit *m_pPort = nullptr;
    QLineEdit *m_pUser = nullptr;
    QLineEdit *m_pDirectory = nullptr;
};

} // namespace vexlo
