#include "setup/pages/peripheral_page.h"

#include "core/helpers.h"
#include "net/sys_cfg_apply.h"
#include "setup/pages/page_section_send.h"
#include "setup/system_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace vexlo {

CPeripheralPage::CPeripheralPage(const PageContext &context) : SetupSheetPage("Peripheral", context)
{
}

bool CPeripheralPage::OnInitDialog()
{
    QWidget *w = Window();
    auto *layout = new QVBoxLayout(w);
    const auto device = [&](const char *title, QComboBox *&baud, QLineEdit *&id, QComboBox *&model) {
        auto *group = new QGroupBox(QString::fromUtf8(title), w);
        auto *grid = new QGridLayout(group);
        grid->addWidget(new QLabel(QStringLiteral("Baud Rate :"), group), 0, 0);
        baud = new QComboBox(group);
        for (const char *rate : {"2400", "4800", "9600", "19200", "38400", "57600", "115200"})
            baud->addItem(QString::fromUtf8(rate));
        grid->addWidget(baud, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("ID :"), group), 1, 0);
        id = new QLineEdit(group);
        id->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), id));
        grid->addWidget(id, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("Model :"), group), 2, 0);
        model = new QComboBox(group);
        for (const char *m : {"CAMERA", "1CH DVR", "4CH DVR(FULL)", "4CH DVR(BASIC)", "4CH DMR", "9CH DMR", "16CH DMR",
                              "4CH DQR", "PTZ(NORMAL)", "4CH MPEG2 DVR", "PTZ(P-D)"})
            model->addItem(QString::fromUtf8(m));
        grid->addWidget(model, 2, 1);
        layout->addWidget(group);
    };
    device("Device 1", m_pBaud1, m_pId1, m_pModel1);
    device("Device 2", m_pBaud2, m_pId2, m_pModel2);
    layout->addStretch();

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
    sheet.SetPeripheralChanged(false);
    // An ID outside 0..255 shows the range and keeps the value read before.
    if (!WindowExists() || !sheet.TakePage(*this))
        return 1;
    const PeripheralPageValues values{m_iId1, m_iId2, m_iModel1, m_iModel2, m_iBaud1,
                                      m_iBaud2};
    bool send = false, listChanged = false;
    {
        std::lock_guard lock(Context().sectionsLock);
        send = WritePeripheralChanges(values, sheet.Baseline(), Context().sections, listChanged);
    }
    if (listChanged)
        sheet.SetPeripheralChanged(true);
    if (!send)
        return 1;
    if (!SendPageSection(Context(), kSysCfgPERI, Context().sections.m_SysCfgPERI)) {
        ShowSectionSendFailed(Context());
        return 0;
    }
    return 1;
}

} // namespace vexlo
