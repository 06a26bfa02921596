// The "DDNS" page of the setup sheet: the DNS server (DNS section) and the
// dynamic-DNS registration (enable, provider, user, password, domain; SMTP
// section). Two editions of the device, known by feature bits, have a fixed
// provider shown as a label. Family A offers "AUTO" (DNS from DHCP) while the
// Network page shows DHCP. Families A, B and C.
#pragma once

#include "setup/pages/setup_page.h"

#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace vexlo {

class IpAddressEdit;

class CDNSPage final : public SetupSheetPage {
public:
    // `networkIpType`: the IP type that the sheet's Network page shows.
    CDNSPage(const PageContext &context, const uint8_t &networkIpType);
    int Apply(SheetApply &sheet) override;

    int32_t m_iProvider = 0;
    std::string m_strUser;
    std::string m_strPassword;
    std::string m_strDomain;
    int32_t m_iAuto = 0;
    int32_t m_iDdnsEnabled = 0;

    // The DNS server control, first octet in the high byte.
    uint32_t DnsServer() const;
    // 0 when the DNS server shown may go to the device, else the text id of
    // the message that refuses it (DnsAddressRefusal). 0 without a window.
    int AddressRefusal() const;

    void OnClickDdnsEnable();
    void OnClickDdnsDisable();
    void OnClickDnsAuto();
    bool OnSetActive() override;
    bool OnKillActive() override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(Ddx &dx) override;

private:
    void ApplyAutoRule();
    void ShowEnabled(bool enabled);

    QLabel *m_pBrand = nullptr;
    QComboBox *m_pProvider = nullptr;
    QLineEdit *m_pUser = nullptr;
    QLineEdit *m_pPassword = nullptr;
    QLineEdit *m_pDomain = nullptr;
    IpAddressEdit *m_pDns = nullptr;
    QCheckBox *m_pAuto = nullptr;
    QRadioButton *m_pEnable = nullptr;
    QRadioButton *m_pDisable = nullptr;
    const uint8_t &m_byNetworkIpType;
};

} // namespace vexlo
