// The "R.E.T.R." page: remote record on or off, the R.E.T.R. day and time
// limit, and the connection-check (gateway) address. No page set adds it; the
// Alarm sender would read it but writes and sends nothing for it.
#pragma once

#include "setup/pages/setup_page.h"

#include <cstdint>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace vexlo {

class IpAddressEdit;

class CAlarmTriggerPage final : public SetupSheetPage {
public:
    explicit CAlarmTriggerPage(const PageContext &context);

    int32_t m_iInterval = -1;   // combo 1195 (hidden)
    int32_t m_iRetrDay = -1;    // combo 1351
    int32_t m_iHour = 0;        // edit 1040, 0..23
    int32_t m_iMinute = 0;      // edit 1041, 0..59
    uint8_t m_byQuality = 0;    // 0 "High", 1 "Middle", 2 "Low"
    uint8_t m_byResolution = 0; // 0 "VGA", 1 "QVGA"
    uint8_t m_byOnOff = 0;
    uint32_t m_dwGateway = 0;
    uint8_t m_byRemoteRecord = 0; // 1 "Enable", 0 "Disable"

    QLineEdit *HourEdit() const { return m_pHour; }
    QLineEdit *MinuteEdit() const { return m_pMinute; }
    QRadioButton *EnableButton() const { return m_pEnable; }
    QRadioButton *DisableButton() const { return m_pDisable; }
    IpAddressEdit *GatewayEdit() const { return m_pGateway; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(Ddx &dx) override;

private:
    void OnTimeEdited(QLineEdit *edit, int32_t max, int32_t &value);
    void ShowPair(QRadioButton *first, QRadioButton *second, uint8_t firstValue);

    IpAddressEdit *m_pGateway = nullptr;
    QComboBox *m_pInterval = nullptr;
    QComboBox *m_pRetrDay = nullptr;
    QLineEdit *m_pHour = nullptr;
    QLineEdit *m_pMinute = nullptr;
    QRadioButton *m_pEnable = nullptr;
    QRadioButton *m_pDisable = nullptr;
    QRadioButton *m_pQuality[3] = {};
    QRadioButton *m_pVga = nullptr;
    QRadioButton *m_pQvga = nullptr;
    QRadioButton *m_pOn = nullptr;
    QRadioButton *m_pOff = nullptr;
};

} // namespace vexlo
