// The "Peripheral" page of the K7Z box: the current attached device's ID and
// model, shown read-only. No page set adds it; it writes nothing back.
#pragma once

#include "setup/pages/setup_page.h"

#include <string>

class QLineEdit;

namespace vexlo {

class CK7ZPeripheral final : public SetupSheetPage {
public:
    explicit CK7ZPeripheral(const PageContext &context);

    std::string m_strModel; // 1041
    std::string m_strId;    // 1040

    QLineEdit *IdEdit() const { return m_pId; }
    QLineEdit *ModelEdit() const { return m_pModel; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(Ddx &dx) override;

private:
    QLineEdit *m_pId = nullptr;
    QLineEdit *m_pModel = nullptr;
};

} // namespace vexlo
