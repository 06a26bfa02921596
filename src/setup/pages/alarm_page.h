// The "Alarm" page of the setup sheet: the device's alarm reactions (ALARM
// section: trigger and method, pictures per alarm, duration, family B's video
// sources) and two local settings ("Alarm Trigger Record" on families B and D,
// "Alarm auto switch video" on multi-channel family A).
#pragma once

#include "setup/pages/setup_page.h"

#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace vexlo {

class AlarmPropertyPage final : public SetupSheetPage {
public:
    explicit AlarmPropertyPage(const PageContext &context);
    int Apply(SheetApply &sheet) override;
    void TakeLocalSettings() override;
    void ReturnLocalSettings() override;

    // "Alarm Trigger Record" and "Alarm auto switch video"; the sheet puts them in and takes them back.
    uint8_t m_byAlarmRecord = 0;
    uint8_t m_byAutoSwitch = 0;

    int32_t m_iAlarmDuration = -1; // index of the duration choice
    int32_t m_iPostNumber = -1;    // pictures per alarm - 1
    uint8_t m_byImageResolution = 3;
    uint8_t m_byAlarmMethod = 1; // bit 0 e-mail, bit 1 FTP; 0 no trigger
    uint8_t m_byVideoSource = 0; // family B: bit k set = input k + 1 on CH2

    // The method after a click on "Email" / "FTP" (one method stays on).
    static uint8_t MethodAfterEmail(uint8_t method);
    static uint8_t MethodAfterFtp(uint8_t method);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(Ddx &dx) override;

private:
    void ShowMethod();
    void ShowSources();

    QRadioButton *m_pEnable = nullptr;
    QRadioButton *m_pDisable = nullptr;
    QCheckBox *m_pEmail = nullptr;
    QCheckBox *m_pFtp = nullptr;
    QComboBox *m_pPost = nullptr;
    QComboBox *m_pDuration = nullptr;
    QCheckBox *m_pAutoSwitch = nullptr;
    QRadioButton *m_pRecordOn = nullptr;
    QRadioButton *m_pRecordOff = nullptr;
    QRadioButton *m_apSource[2][4] = {};
};

} // namespace vexlo
