// The "Network" page of the setup sheet: how the device gets its address
// (Static IP, PPPOE, DHCP), its static address, mask and gateway, its web
// port, the PPPoE login and, on some devices, the bit rate. Family D: every
// control hidden. Its apply step (NetworkConfigPage::Apply) writes PPPOE,
// then IP, and moves the session along with a changed address or port.
#pragma once

#include "setup/pages/setup_page.h"

#include <cstdint>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QGroupBox;

namespace vexlo {

class IpAddressEdit;

class NetworkConfigPage final : public SetupSheetPage {
public:
    // `networkIpType`: the sheet's IP type that the page shows (0 static, 1
    // PPPOE, 2 DHCP), which the DDNS page reads. UI thread only.
    NetworkConfigPage(const PageContext &context, uint8_t &networkIpType);
    int Apply(SheetApply &sheet) override;

    int32_t m_iWeb_Port = 0;
    std::string m_strPppoePassword;
    std::string m_strPppoeUser;
    int32_t m_iBitRate = -1;
    uint8_t m_byIpType = 0;

    // The address controls as numbers, first octet in the high byte.
    uint32_t ServerIp() const;
    uint32_t Gateway() const;
    uint32_t NetMask() const;

    // 0 when the addresses shown may go to the device, else the text id of the
    // message that refuses them (NetworkAddressRefusal): a text that is not an
    // address under any IP type, also while the group is disabled, and a
    // 0.0.0.0 that Static IP would send, compared with `baseline` as the step
    // compares. 0 without a window.
    int AddressRefusal(const SheetBaseline &baseline) const;

    void OnClickStaticIp();
    void OnClickPppoe();
    void OnClickDhcp();
    bool OnKillActive() override;
    // Gives `control` an "Arial" font 18 pixels high times the UI scale, normal
    // weight (nothing on the page uses it).
    void SetLargeFont(QWidget *control) const;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(Ddx &dx) override;

private:
    void OnChangeWebPort();
    void OnChangePppoeText(QLineEdit *edit);
    void ShowIpType(uint8_t type);
    int PppoeLimit() const;

    IpAddressEdit *m_pNetMask = nullptr;
    IpAddressEdit *m_pServerIp = nullptr;
    IpAddressEdit *m_pGateway = nullptr;
    QLineEdit *m_pWebPort = nullptr;
    QLineEdit *m_pPppoePassword = nullptr;
    QLineEdit *m_pPppoeUser = nullptr;
    QComboBox *m_pBitRate = nullptr;
    QRadioButton *m_pStatic = nullptr;
    QRadioButton *m_pPppoe = nullptr;
    QRadioButton *m_pDhcp = nullptr;
    QGroupBox *m_pTypeGroup = nullptr;
    QGroupBox *m_pPppoeGroup = nullptr;
    QLabel *m_pWebPortLabel = nullptr;
    QLabel *m_pBitRateLabel = nullptr;
    QWidget *m_pAddressGroup[6] = {};
    uint8_t &m_byNetworkIpType;
};

} // namespace vexlo
