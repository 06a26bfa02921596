// The "Server Time Config" page of the setup sheet (families B and C): the
// device's clock corrected from a time server (zone, automatic or given
// server) or by the user (date and time pickers). "Sync Time" sends
// /SyncTime.cgi at once and then hands the page's values to the sheet, which
// stores them in SNTP and sends it when they differ.
#pragma once

#include "setup/pages/setup_page.h"
#include "setup_core/sys_cfg_apply.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace vexlo {

// A time server text that can stand in a request: letters, digits, "." and
// "-", at most 27 characters (empty: automatic).
bool IsTimeServerText(std::string_view text);

class CSNTPPage final : public SetupSheetPage {
public:
    explicit CSNTPPage(const PageContext &context);
    int Apply(SheetApply &sheet) override;

    std::string m_strServer;
    int32_t m_iZoneIndex = -1;
    uint8_t m_byMode = 0;      // 1 from the time server, 0 by the user
    uint8_t m_byAutomatic = 0; // 1 automatic, 0 the given server

    // The hand-off after "Sync Time", run on the UI thread after its request
    // (on the sheet's exchange) has ended.
    // The sheet sets it to MySystemDialog::OnSendSntpConfig.
    std::function<void(const SntpPageValues &)> m_SendSntpConfig;

    void OnClickSntpMode();
    void OnClickUserMode();
    void OnClickGivenServer();
    void OnClickAutomaticServer();
    void OnSyncTime();
    // The values the senders take, read from the controls.
    SntpPageValues PageValues();

    QLineEdit *ServerEdit() const { return m_pServer; }
    QComboBox *ZoneCombo() const { return m_pZone; }
    QRadioButton *SntpMode() const { return m_pSntpMode; }
    QRadioButton *UserMode() const { return m_pUserMode; }
    QRadioButton *Automatic() const { return m_pAutomatic; }
    QRadioButton *GivenServer() const { return m_pGiven; }
    QDateEdit *DatePicker() const { return m_pDate; }
    QTimeEdit *TimePicker() const { return m_pTime; }
    QPushButton *SyncButton() const { return m_pSync; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(Ddx &dx) override;

private:
    void ShowGroups();
    void SetAutomatic(uint8_t automatic);

    QRadioButton *m_pSntpMode = nullptr;
    QRadioButton *m_pUserMode = nullptr;
    QPushButton *m_pSync = nullptr;
    QComboBox *m_pZone = nullptr;
    QLineEdit *m_pServer = nullptr;
    QRadioButton *m_pGiven = nullptr;
    QRadioButton *m_pAutomatic = nullptr;
    QDateEdit *m_pDate = nullptr;
    QTimeEdit *m_pTime = nullptr;
    QLabel *m_pDateLabel = nullptr;
    QLabel *m_pTimeLabel = nullptr;
    std::vector<QWidget *> m_SntpGroup;
};

} // namespace vexlo
