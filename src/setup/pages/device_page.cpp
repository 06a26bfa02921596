/*
 * Edits each channel's RS485 device (kind, ID, protocol, baud rate). OnInitDialog copies the rows
 * out of the shared section copies under sectionsLock into the page's per-channel arrays and shows
 * them in the list. OnEdit loads one row into CDeviceEditDlg, fills its controls and runs it
 * through the modal runner; on OK, ApplyDeviceEdit turns the dialog's values into a row, and only
 * a changed row is stored and sets m_bChanged. Apply later writes every row back into the section
 * copies and sends RS485. The dialog's members must be set before its OnInitDialog, and that must
 * run before the dialog is shown.
 */
#include "setup/pages/device_page.h"

#include "net/sys_cfg.h"
#include "setup/pages/page_parts.h"
#include "setup/system_dialog.h"
#include "setup_core/dvr_channel_rows.h"
#include "setup_core/page_section_send.h"
#include "ui/modal_runner.h"
#include "ui/qt_text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace vexlo {

// ---- CDeviceEditDlg ----

CDeviceEditDlg::CDeviceEditDlg(QWidget *parent, Notifier &notifier, float uiScale)
    : DvrEditDialog(parent, uiScale)
    , m_Notifier(notifier)
{
    // Cells are laid out left to right in the order added, so this order is the order of the
    // columns.
    m_pNo = AddNumberCell();
    m_pKind = AddList("DEVICE", {QStringLiteral("CAMERA"), QStringLiteral("PTZ")});
    m_pId = AddDigitsEdit("ID", 23);
    m_pProtocol = AddList("PROTOCOL", {QStringLiteral("NORMAL"), QStringLiteral("P-D")});
    // m_iRateIndex is a position in this list, not a baud value; OnEdit turns the stored baud into
    // an index before the dialog opens.
    m_pRate = AddList("RATE",
        {QStringLiteral("    2400"), QStringLiteral("    4800"), QStringLiteral("    9600"),
            QStringLiteral("  19200"), QStringLiteral("  38400"), QStringLiteral("  57600"),
            QStringLiteral("115200")});
    AddOk();
}

// The members start at -1 for the lists, and Choose leaves a list with no choice for any index
// outside its items.
void CDeviceEditDlg::OnInitDialog()
{
    m_pNo->setText(ToQString(m_strNo));
    Choose(m_pKind, m_iDeviceKind);
    m_pId->setText(QString::number(m_iDeviceId));
    Choose(m_pProtocol, m_iProtocol);
    Choose(m_pRate, m_iRateIndex);
}

void CDeviceEditDlg::accept()
{
    // The ID is a device address: one outside 0..255 is refused, not stored as another.
    Ddx dx(true, m_Notifier);
    // On failure the range message is shown and the early return keeps the dialog open; no member
    // changes, since the lists are read only after the ID passes.
    dx.Int(m_pId, m_iDeviceId, 0, 255);
    if (dx.Failed())
        return;
    m_iDeviceKind = m_pKind->currentIndex();
    m_iProtocol = m_pProtocol->currentIndex();
    m_iRateIndex = m_pRate->currentIndex();
    QDialog::accept();
}

// ---- DevicePage ----

DevicePage::DevicePage(const PageContext &context)
    : DvrListPage("Device", context)
{
}

bool DevicePage::OnInitDialog()
{
    BuildList(
        "DeviceList", {"NO.", "DEVICE", "ID", "PROCOTOL", "RATE"}, {40, 70, 30, 80, 50}, [this] { OnEdit(); },
        [this] { OnEdit(true); });
    // The rows are copied while the lock is held, and the lock is released before any list work.
    std::array<DeviceRow, kDvrChannels> rows;
    {
        std::lock_guard lock(Context().sectionsLock);
        rows = ReadDeviceRows(Context().sections);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        m_byDeviceKind[i] = rows[i].kind;
        m_byDeviceId[i] = rows[i].id;
        m_byProtocol[i] = rows[i].protocol;
        m_dwBaudRate[i] = rows[i].baud;
    }
    // ShowRow skips any index that has no list item, because BuildList may create fewer rows for
    // some products.
    for (int i = 0; i < kDvrChannels; ++i)
        ShowRow(i);
    return SetupSheetPage::OnInitDialog();
}

void DevicePage::ShowRow(int i)
{
    QTreeWidgetItem *item = List()->topLevelItem(i);
    if (!item)
        return;
    const auto k = static_cast<size_t>(i);
    // Any kind or protocol other than 1 shows as the first choice; the baud is shown as the stored
    // number.
    item->setText(1, m_byDeviceKind[k] == 1 ? QStringLiteral("PTZ") : QStringLiteral("CAMERA"));
    item->setText(2, QString::number(m_byDeviceId[k]));
    item->setText(3, m_byProtocol[k] == 1 ? QStringLiteral("P-D") : QStringLiteral("NORMAL"));
    item->setText(4, QString::number(m_dwBaudRate[k]));
}

void DevicePage::OnEdit(bool doubleClick)
{
    const int i = SelectedRow();
    // The Edit button reports the missing selection, while a double click on an empty spot does
    // nothing.
    if (i < 0) {
        if (!doubleClick)
            ShowText(kTextNoItemEdited);
        return;
    }
    const auto k = static_cast<size_t>(i);
    CDeviceEditDlg dialog(Window(), Context().notifier, Context().uiScale);
    dialog.m_strNo = DvrRowNumber(i);
    dialog.m_iDeviceKind = m_byDeviceKind[k];
    dialog.m_iProtocol = m_byProtocol[k];
    dialog.m_iDeviceId = m_byDeviceId[k];
    dialog.m_iRateIndex = DeviceRateIndex(m_dwBaudRate[k]);
    dialog.OnInitDialog();
    // ApplyDeviceEdit fills `row` from the current values and the dialog's; only a true result
    // copies the row back and marks the page as changed.
    if (Runner().Run(dialog) == QDialog::Accepted) {
        DeviceRow row {m_byDeviceKind[k], m_byDeviceId[k], m_byProtocol[k], m_dwBaudRate[k]};
        if (ApplyDeviceEdit(row,
                DeviceEditValues {
                    dialog.m_iDeviceKind, dialog.m_iDeviceId, dialog.m_iProtocol, dialog.m_iRateIndex})) {
            m_byDeviceKind[k] = row.kind;
            m_byDeviceId[k] = row.id;
            m_byProtocol[k] = row.protocol;
            m_dwBaudRate[k] = row.baud;
            m_bChanged = 1;
        }
    }
    // Once any edit has changed something, the row is redrawn after every later edit, even a
    // cancelled one; this only repeats the same text.
    if (m_bChanged)
        ShowRow(i);
}

// Writes the page's 16 rows into RS485 and sends it once the page changed
// anything; the flag stays, so a later APPLY of the same sheet sends again.
int DevicePage::Apply(SheetApply &sheet)
{
    // The mark is cleared on every APPLY, so it is true only after this run has written the rows.
    sheet.SetDeviceListChanged(false);
    // An unchanged page or one with no window counts as a success (1) and sends nothing.
    if (!WindowExists() || !m_bChanged || !sheet.TakePage(*this))
        return 1;
    std::array<DeviceRow, kDvrChannels> rows;
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = DeviceRow {
            m_byDeviceKind[i], m_byDeviceId[i], m_byProtocol[i], m_dwBaudRate[i]};
    {
        std::lock_guard lock(Context().sectionsLock);
        WriteDeviceRows(Context().sections, rows);
    }
    sheet.SetDeviceListChanged(true);
    // The mark set above stays true even if the send fails; the failure shows a message and
    // returns 0.
    if (!SendPageSection(Context(), kSysCfgRS485, Context().sections.m_SysCfgRS485)) {
        ShowSectionSendFailed(Context());
        return 0;
    }
    return 1;
}

} // namespace vexlo
