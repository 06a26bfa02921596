/*
 * Shows a search's recorded events in a four-column list that four type check boxes filter, and
 * turns a picked row into a jump record. FillList and RecordOfRow walk m_Records with the same
 * filter in the same order, so a visible row maps back to its event. OnDownload relies on that
 * mapping and ends the dialog with result 0.
 */
#include "backup/record_list_dialog.h"

#include "core/text_table.h"
#include "setup_core/dvr_channel_rows.h"
#include "ui/client_font.h"
#include "ui/qt_text.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace vexlo {

namespace {
// An empty list that lives for the whole program, so the default constructor's m_Records reference
// never dangles; records passed to the other constructor must outlive the dialog.
const std::vector<RecordEvent> kNoRecords;
} // namespace

CRecordListDialog::CRecordListDialog(QWidget *parent, Notifier &notifier)
    : CRecordListDialog(parent, kNoRecords, std::string(), 0, -1, notifier)
{
}

CRecordListDialog::CRecordListDialog(QWidget *parent, const std::vector<RecordEvent> &records,
                                     const std::string &title, int diskPosition, int listType, Notifier &notifier,
                                     float uiScale)
    : QDialog(parent), m_Records(records), m_iDiskPosition(diskPosition), m_Notifier(notifier)
{
    setWindowTitle(ToQString(title));
    const float s = uiScale;
    // Sizes are dialog units scaled by uiScale, so the 300 by 173 box grows with the client's
    // scale.
    resize(DialogUnitRect(0, 0, 300, 173, s).size());
    m_pList = new QTreeWidget(this);
    PlaceDlu(m_pList, 4, 9, 246, 157, s);
    m_pList->setRootIsDecorated(false);
    m_pList->setHeaderLabels({QStringLiteral("NO."), QStringLiteral("EVENT"), QStringLiteral("CHANNEL"),
                              QStringLiteral("TIME")});
    m_pList->setColumnWidth(0, 40);
    m_pList->setColumnWidth(1, 100);
    m_pList->setColumnWidth(2, 120);
    m_pList->setColumnWidth(3, 250);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The boxes from the top: MANUAL, SYSTEM, ALARM, MOTION.
    static const char *const kNames[] = {"MANUAL", "SYSTEM", "ALARM", "MOTION"};
    for (int i = 0; i < 4; ++i) {
        m_apFilter[i] = new QCheckBox(QString::fromLatin1(kNames[i]), this);
        PlaceDlu(m_apFilter[i], 253, 16 + 15 * i, 43, 9, s);
    }
    // A listType outside 0..Count-1, such as the default -1, leaves all four filters off.
    if (listType >= 0 && listType < static_cast<int>(SearchListType::Count))
        m_Filters = FiltersEnabledFor(static_cast<SearchListType>(listType));
    const bool on[4] = {m_Filters.manual, m_Filters.system, m_Filters.alarm, m_Filters.motion};
    bool *flag[4] = {&m_Filters.manual, &m_Filters.system, &m_Filters.alarm, &m_Filters.motion};
    for (int i = 0; i < 4; ++i) {
        m_apFilter[i]->setChecked(on[i]);
        // A type that the list type does not allow is both unchecked and disabled, so the user can
        // only narrow the allowed types and never add another.
        m_apFilter[i]->setEnabled(on[i]);
        // Each lambda holds a pointer to its own flag inside m_Filters, in kNames order, and
        // refills the list after writing it.
        connect(m_apFilter[i], &QCheckBox::toggled, this, [this, f = flag[i]](bool checked) {
            *f = checked;
            FillList();
        });
    }
    auto *download = new QPushButton(QStringLiteral("Download"), this);
    auto *exit = new QPushButton(QStringLiteral("Exit"), this);
    connect(download, &QPushButton::clicked, this, [this] { OnDownload(true); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // A double click passes false, so a double click that picks nothing stays silent while the
    // button reports it.
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { OnDownload(false); });
    PlaceDlu(download, 253, 112, 45, 21, s);
    PlaceDlu(exit, 253, 145, 45, 21, s);
    FillList();
}

void CRecordListDialog::FillList()
{
    m_pList->clear();
    int row = 0;
    for (const RecordEvent &e : m_Records) {
        if (!EventShown(e, m_Filters))
            continue;
        auto *item = new QTreeWidgetItem(m_pList);
        // Numbers count only shown events, from row 0, so hidden events leave no gaps in the
        // numbering.
        item->setText(0, ToQString(DvrRowNumber(row++)));
        item->setText(1, ToQString(EventTypeText(e)));
        item->setText(2, ToQString(EventChannelText(e)));
        item->setText(3, ToQString(EventTimeText(e)));
        for (int c = 1; c < 4; ++c)
            item->setTextAlignment(c, Qt::AlignCenter);
    }
}

const RecordEvent *CRecordListDialog::RecordOfRow(int row) const
{
    int shown = 0;
    for (const RecordEvent &e : m_Records)
        if (EventShown(e, m_Filters) && shown++ == row)
            return &e;
    return nullptr; // a row that is not there picks nothing
}

void CRecordListDialog::OnDownload(bool fromButton)
{
    QTreeWidgetItem *item = m_pList->currentItem();
    // A current item that is not also selected counts as no pick.
    const RecordEvent *record =
        item && item->isSelected() ? RecordOfRow(m_pList->indexOfTopLevelItem(item)) : nullptr;
    if (!record) {
        if (fromButton)
            m_Notifier.ShowMessage(std::string(LoadText(4050)));
        return;
    }
    // m_Picked is set before done(0) ends the dialog; Exit goes through reject and leaves m_Picked
    // empty.
    m_Picked = JumpOf(*record, m_iDiskPosition);
    done(0);
}

} // namespace vexlo
