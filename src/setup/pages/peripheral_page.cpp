/*
 * Shows and writes the PERI section's settings for two RS485 peripherals: baud rate, ID and model
 * for each. OnInitDialog builds one group per device and loads the members from a locked snapshot
 * of the sections through PageBaseline and PeripheralValuesOf. DoDataExchange moves the members to
 * and from the controls. Apply compares the members with the sheet's baseline and writes the
 * differences into the shared PERI image under the sections lock. It then sends the section, and
 * sets the sheet's peripheral-changed flag when an ID or model changed.
 */
#include "setup/pages/peripheral_page.h"

#include "core/helpers.h"
#include "setup/pages/page_parts.h"
#include "setup_core/page_section_send.h"
#include "setup_core/sys_cfg_apply.h"
#include "setup/system_dialog.h"
#include "setup_core/page_section_send.h"
#include "setup_core/sys_cfg_apply.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace vexlo {

CPeripheralPage::CPeripheralPage(const PageContext &context) : SetupSheetPage("Peripheral", context)
{
}

bool CPeripheralPage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    // Builds one device group at `top`; the lambda stores the new controls through the caller's
    // member pointer references.
    const auto device = [&](const char *title, int top, QComboBox *&baud, QLineEdit *&id, QComboBox *&model) {
        auto *group = new QGroupBox(QString::fromUtf8(title), w);
        PlaceDlu(group, 5, top, 270, 68, s);
        AddLabel(group, QStringLiteral("Baud Rate :"), 7, 17, 40, 13, s);
        baud = new QComboBox(group);
        // Index 0 is 2400 and 6 is 115200; the members hold these indices, not rates.
        for (const char *rate : {"2400", "4800", "9600", "19200", "38400", "57600", "115200"})
            baud->addItem(QString::fromUtf8(rate));
        PlaceDlu(baud, 50, 17, 213, 13, s);
        AddLabel(group, QStringLiteral("ID :"), 7, 33, 40, 13, s);
        id = new QLineEdit(group);
        // Digits only, with no sign and no upper bound; dx.Int keeps the value within 0..255.
        id->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), id));
        PlaceDlu(id, 50, 33, 213, 13, s);
        AddLabel(group, QStringLiteral("Model :"), 7, 49, 40, 13, s);
        model = new QComboBox(group);
        for (const char *m : {"CAMERA", "1CH DVR", "4CH DVR(FULL)", "4CH DVR(BASIC)", "4CH DMR", "9CH DMR", "16CH DMR",
                              "4CH DQR", "PTZ(NORMAL)", "4CH MPEG2 DVR", "PTZ(P-D)"})
            model->addItem(QString::fromUtf8(m));
        PlaceDlu(model, 50, 49, 213, 13, s);
    };
    device("Device 1", 5, m_pBaud1, m_pId1, m_pModel1);
    device("Device 2", 77, m_pBaud2, m_pId2, m_pModel2);

    // The snapshot is taken under the sections lock, so all six values come from the same state of
    // the sections.
    const PeripheralPageValues shown = PeripheralValuesOf(PageBaseline(Context()));
    m_iId1 = shown.id1;
    m_iId2 = shown.id2;
    m_iModel1 = shown.model1;
    m_iModel2 = shown.model2;
    m_iBaud1 = shown.baud1;
    m_iBaud2 = shown.baud2;
    return SetupSheetPage::OnInitDialog();
}

void CPeripheralPage::DoDataExchange(Ddx &dx)
{
    dx.ComboIndex(m_pBaud1, m_iBaud1);
    dx.ComboIndex(m_pModel1, m_iModel1);
    dx.Int(m_pId2, m_iId2, 0, 255);
    dx.Int(m_pId1, m_iId1, 0, 255);
    dx.ComboIndex(m_pModel2, m_iModel2);
    dx.ComboIndex(m_pBaud2, m_iBaud2);
}

// Writes the changed peripheral values into PERI and sends it; a changed ID
// or model marks the attached-device list for a rebuild.
int CPeripheralPage::Apply(SheetApply &sheet)
{
    // Cleared first, so a flag left by an earlier APPLY does not carry into this one.
    sheet.SetPeripheralChanged(false);
    // An ID outside 0..255 shows the range and keeps the value read before.
    if (!WindowExists() || !sheet.TakePage(*this))
        return 1;
    const PeripheralPageValues values{m_iId1, m_iId2, m_iModel1, m_iModel2, m_iBaud1,
                                      m_iBaud2};
    bool send = false, listChanged = false;
    {
        // context.sections is shared through the context, so it is written under the same lock
        // that SendPageSection and PageBaseline take.
        std::lock_guard lock(Context().sectionsLock);
        send = WritePeripheralChanges(values, sheet.Baseline(), Context().sections, listChanged);
    }
    // The flag is set even when WritePeripheralChanges finds nothing to send.
    if (listChanged)
        sheet.SetPeripheralChanged(true);
    if (!send)
        return 1;
    // SendPageSection copies these live PERI bytes under the lock before sending them.
    if (!SendPageSection(Context(), kSysCfgPERI, Context().sections.m_SysCfgPERI)) {
        ShowSectionSendFailed(Context());
        // 0 reports the APPLY as failed once the message has been shown.
        return 0;
    }
    return 1;
}

} // namespace vexlo
