// The "Peripheral" page of the setup sheet (the video server): baud rate, ID
// and model of the two RS485 peripherals, from the PERI section.
#pragma once

#include "setup/pages/setup_page.h"

#include <cstdint>

class QComboBox;
class QLineEdit;

namespace vexlo {

class CPeripheralPage final : public SetupSheetPage {
public:
    explicit CPeripheralPage(const PageContext &context);
    int Apply(SheetApply &sheet) override;

    int32_t m_iBaud1 = -1;
    int32_t m_iModel1 = -1;
    int32_t m_iId2 = 0;
    int32_t m_iId1 = 0;
    int32_t m_iModel2 = -1;
    int32_t m_iBaud2 = -1;

    QComboBox *BaudCombo(int device) const { return device == 1 ? m_pBaud1 : m_pBaud2; }
    QComboBox *ModelCombo(int device) const { return device == 1 ? m_pModel1 : m_pModel2; }
    QLineEdit *IdEdit(int device) const { return device == 1 ? m_pId1 : m_pId2; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(Ddx &dx) override;

private:
    QComboBox *m_pBaud1 = nullptr;
    QComboBox *m_pModel1 = nullptr;
    QLineEdit *m_pId2 = nullptr;
    QLineEdit *m_pId1 = nullptr;
    QComboBox *m_pModel2 = nullptr;
    QComboBox *m_pBaud2 = nullptr;
};

} // namespace vexlo
