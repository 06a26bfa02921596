/*
 * Lays out the read-only Peripheral page in scaled dialog units and fills its two strings from the
 * session's attached device. DoDataExchange then moves the strings to and from the edits, capped
 * at 255 characters each.
 */
#include "setup/pages/k7z_peripheral_page.h"

#include "setup/pages/page_parts.h"
#include "setup_core/unlisted_page_rules.h"

#include <QLineEdit>

namespace vexlo {

CK7ZPeripheral::CK7ZPeripheral(const PageContext &context) : SetupSheetPage("Peripheral", context)
{
}

bool CK7ZPeripheral::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    AddLabel(w, QStringLiteral("ID :"), 10, 12, 40, 10, s);
    m_pId = new QLineEdit(w);
    m_pId->setObjectName(QStringLiteral("Id"));
    m_pId->setReadOnly(true);
    PlaceDlu(m_pId, 55, 10, 60, 13, s);
    AddLabel(w, QStringLiteral("Model :"), 10, 32, 40, 10, s);
    m_pModel = new QLineEdit(w);
    m_pModel->setObjectName(QStringLiteral("Model"));
    m_pModel->setReadOnly(true);
    PlaceDlu(m_pModel, 55, 30, 140, 13, s);

    const DeviceSession &session = Context().session;
    // The address appears as a plain decimal number, e.g. 5 gives "5". Both strings are set before
    // the base OnInitDialog runs.
    m_strId = std::to_string(session.attachedAddress);
    m_strModel = std::string(K7zModelText(session.attachedType));
    return SetupSheetPage::OnInitDialog();
}

void CK7ZPeripheral::DoDataExchange(Ddx &dx)
{
    dx.Text(m_pModel, m_strModel, 255);
    dx.Text(m_pId, m_strId, 255);
}

} // namespace vexlo
