/*
 * Shows one row per DVR channel with its detection values and alarm-input type, and edits a row in
 * MotionAreaDialog. Rows are read once from the sheet's DVRLIVE and ALARM copies under
 * sectionsLock when the page is built. Each accepted edit updates the page's row, ORs live and
 * alarm change flags, and writes that row back into the shared copies. Apply then sends whichever
 * whole sections are flagged, DVRLIVE before ALARM.
 */
#include "setup/pages/detection_page.h"

#include "core/text_table.h"
#include "setup/motion_area_dialog.h"
#include "setup/system_dialog.h"
#include "setup_core/page_section_send.h"
#include "ui/client_font.h"
#include "ui/modal_runner.h"
#include "ui/qt_text.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdio>

namespace vexlo {

namespace {

inline constexpr int kNoItemToEditText = 4046; // "No item could be edited"

// One-based number, right-aligned in two characters: index 0 gives " 1", index 11 gives "12".
QString RowNumber(int i)
{
    char text[16];
    std::snprintf(text, sizeof text, "%2d", i + 1);
    return QString::fromLatin1(text);
}

} // namespace

DetectionPage::DetectionPage(const PageContext &context) : SetupSheetPage("Detection", context)
{
}

bool DetectionPage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    m_pList = new QTreeWidget(w);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setHeaderLabels({QStringLiteral("NO."), QStringLiteral("DETECT"), QStringLiteral("LS"),
                              QStringLiteral("SS"), QStringLiteral("TS"), QStringLiteral("RE"),
                              QStringLiteral("ALARM")});
    // One width per header above; the loop count of 7 must match both.
    const int widths[] = {35, 60, 30, 30, 30, 30, 60};
    for (int c = 0; c < 7; ++c)
        m_pList->setColumnWidth(c, widths[c]);
    PlaceDlu(m_pList, 5, 5, 270, 177, s);
    m_pEdit = new QPushButton(QStringLiteral("Edit"), w);
    PlaceDlu(m_pEdit, 229, 185, 46, 13, s);

    const PageContext &context = Context();
    // Read once here; ShowRow and the edit dialog both take it for the alarm-input wording.
    m_bNoNc = (context.session.featureMask & kAlarmInputNoNcFeature) != 0;
    // The row count comes from the product id, and ShowRow indexes m_Rows by each of these rows.
    m_iRows = DvrRowCount(context.session.productId);
    {
        std::lock_guard lock(context.sectionsLock);
        // The section copies are only unpacked under the lock; from here the page works on its own
        // m_Rows.
        m_Rows = ReadDetectionRows(SysCfgDVRLIVE::Unpack(context.sections.m_SysCfgDVRLIVE),
                                   SysCfgALARM::Unpack(context.sections.m_SysCfgALARM));
    }
    for (int i = 0; i < m_iRows; ++i) {
        m_pList->addTopLevelItem(new QTreeWidgetItem);
        ShowRow(i);
    }
    // The button reports an empty selection with a message; a double-click with nothing selected
    // does nothing.
    QObject::connect(m_pEdit, &QPushButton::clicked, w, [this] { EditSelected(true); });
    QObject::connect(m_pList, &QTreeWidget::itemDoubleClicked, w, [this] { EditSelected(false); });
    return SetupSheetPage::OnInitDialog();
}

void DetectionPage::ShowRow(int i)
{
    QTreeWidgetItem *item = m_pList->topLevelItem(i);
    const DetectionRow &row = m_Rows[static_cast<size_t>(i)];
    item->setText(0, RowNumber(i));
    item->setText(1, ToQString(DetectText(row.detect)));
    item->setText(2, QString::number(row.ls));
    item->setText(3, QString::number(row.ss));
    item->setText(4, QString::number(row.ts));
    item->setText(5, QString::number(row.re));
    item->setText(6, ToQString(AlarmInputText(row.alarmInput, m_bNoNc)));
}

void DetectionPage::EditSelected(bool fromButton)
{
    const QList<QTreeWidgetItem *> selected = m_pList->selectedItems();
    const int i = selected.isEmpty() ? -1 : m_pList->indexOfTopLevelItem(selected.front());
    if (i < 0) {
        if (fromButton)
            ShowText(kNoItemToEditText);
        return;
    }
    const PageContext &context = Context();
    // Without a live view the dialog gets video mode 0 and no frames, and no channel is switched.
    LiveViewLink *live = context.liveView;
    MotionAreaDialog dialog(Window(), m_bNoNc, live ? live->VideoMode() : 0, live ? &live->Frames() : nullptr,
                            context.uiScale);
    if (live)
        live->ShowChannelOfRow(i); // its failures show their own messages; the edit goes on

    DetectionRow &row = m_Rows[static_cast<size_t>(i)];
    const MotionEditValues handed = EditorValuesOf(row);
    dialog.m_iAlarmInput = handed.alarmIndex;
    dialog.m_iDetect = handed.detectIndex;
    dialog.m_strNo = RowNumber(i).toStdString();
    dialog.m_iLS = handed.ls;
    dialog.m_iSS = handed.ss;
    dialog.m_iTS = handed.ts;
    dialog.m_iRE = handed.re;
    dialog.m_byMask = handed.mask;
    dialog.LoadControls();

    // m_pRunner, when set, replaces the default modal runner.
    IModalRunner &runner = m_pRunner ? *m_pRunner : DefaultModalRunner();
    if (runner.Run(dialog) == QDialog::Accepted) {
        MotionEditValues result;
        result.alarmIndex = dialog.m_iAlarmInput;
        result.detectIndex = dialog.m_iDetect;
        result.ls = dialog.m_iLS;
        result.ss = dialog.m_iSS;
        result.ts = dialog.m_iTS;
        result.re = dialog.m_iRE;
        result.mask = dialog.m_byMask;
        // The row goes in with the values handed to the dialog and those it returned; the result
        // tells which sections the edit touched.
        const DetectionEditChange change = ApplyMotionEdit(row, handed, result);
        // Flags are only ORed, so an edit that changes nothing keeps earlier marks set.
        m_bLiveChanged |= change.live ? 1 : 0;
        m_bAlarmChanged |= change.alarm ? 1 : 0;
    }
    // This row into the sheet's copies: only the page's own fields, so the
    // Camera page's edits of the same DVRLIVE copy stay.
    if (m_bLiveChanged || m_bAlarmChanged) {
        // Because the flags accumulate, a cancelled or unchanged edit still rewrites row i into
        // any section an earlier edit marked.
        std::lock_guard lock(context.sectionsLock);
        if (m_bLiveChanged) {
            // Each write unpacks the latest shared copy, so changes made there since the page was
            // built are kept.
            SysCfgDVRLIVE model = SysCfgDVRLIVE::Unpack(context.sections.m_SysCfgDVRLIVE);
            WriteDetectionLive(model, i, row);
            context.sections.m_SysCfgDVRLIVE = model.Pack();
        }
        if (m_bAlarmChanged) {
            SysCfgALARM model = SysCfgALARM::Unpack(context.sections.m_SysCfgALARM);
            WriteDetectionAlarm(model, i, row);
            context.sections.m_SysCfgALARM = model.Pack();
        }
    }
    // Redrawn even after Cancel, from the page's own row.
    ShowRow(i);
}

// The page's sender, run by APPLY: DVRLIVE when a detection value changed (the
// whole copy, the Camera page's edits too), ALARM when an alarm-input type did.
int DetectionPage::Apply(SheetApply &sheet)
{
    // Returns 1 without sending when the page has no window or TakePage declines it.
    if (!WindowExists() || !sheet.TakePage(*this))
        return 1;
    // A DVRLIVE failure shows the message, returns 0 and leaves ALARM unsent.
    if (m_bLiveChanged && !SendPageSection(Context(), kSysCfgDVRLIVE, Context().sections.m_SysCfgDVRLIVE)) {
        ShowSectionSendFailed(Context());
        return 0;
    }
    if (m_bAlarmChanged && !SendPageSection(Context(), kSysCfgALARM, Context().sections.m_SysCfgALARM)) {
        ShowSectionSendFailed(Context());
        return 0;
    }
    // 1 also when neither flag is set and nothing was sent.
    return 1;
}

} // namespace vexlo
