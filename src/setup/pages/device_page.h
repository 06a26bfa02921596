// The "Device" page of the setup sheet (family A): for each channel the
// device on its RS485 line (kind, ID, protocol, baud rate), one row edited in
// CDeviceEditDlg. The page keeps its edits; the sender writes all 16 rows
// into RS485, sends it and marks the attached-device list for a rebuild.
#pragma once

#include "setup/pages/dvr_list_page.h"

#include <array>
#include <cstdint>
#include <string>

class QComboBox;
class QLineEdit;

namespace vexlo {

// The pop-up that edits one channel's device. OK refuses an ID outside
// 0..255 with the range message and stays open.
class CDeviceEditDlg final : public DvrEditDialog {
public:
    CDeviceEditDlg(QWidget *parent, Notifier &notifier, float uiScale = 1.0f);

    std::string m_strNo;
    int32_t m_iDeviceKind = -1;
    int32_t m_iDeviceId = 0;
    int32_t m_iProtocol = -1;
    int32_t m_iRateIndex = -1;

    void OnInitDialog(); // the members into the controls
    void accept() override;

    QComboBox *KindCombo() const { return m_pKind; }
    QLineEdit *IdEdit() const { return m_pId; }
    QComboBox *ProtocolCombo() const { return m_pProtocol; }
    QComboBox *RateCombo() const { return m_pRate; }

private:
    Notifier &m_Notifier;
    QLabel *m_pNo = nullptr;
    QComboBox *m_pKind = nullptr;
    QLineEdit *m_pId = nullptr;
    QComboBox *m_pProtocol = nullptr;
    QComboBox *m_pRate = nullptr;
};

class DevicePage final : public DvrListPage {
public:
    explicit DevicePage(const PageContext &context);
    int Apply(SheetApply &sheet) override;

    std::array<uint8_t, 16> m_byDeviceKind {};
    std::array<uint8_t, 16> m_byDeviceId {};
    std::array<uint8_t, 16> m_byProtocol {};
    std::array<uint32_t, 16> m_dwBaudRate {};
    int m_bChanged = 0; // 0 -> 1 only

    // Edits the first selected row; `doubleClick`: without a selection nothing.
    void OnEdit(bool doubleClick = false);

protected:
    bool OnInitDialog() override;

private:
    void ShowRow(int i);
};

} // namespace vexlo
