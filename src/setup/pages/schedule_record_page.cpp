/*
 * Edits the schedule-record periods in m_Periods through a three-column list and a modal start/end
 * dialog. Add opens CTimeSettingDlg with no period and Edit opens it on the selected row's entry.
 * The accepted times go to AddSchedulePeriod or EditSchedulePeriod, and Report turns the result
 * into either a message or a refresh. Delete removes the selected row and selects a row again.
 * Each refresh sorts the periods and rebuilds the rows, giving a row only to used entries. The
 * dialog runner is a function member, so Add and Edit can be answered without a modal loop.
 */
#include "setup/pages/schedule_record_page.h"

#include "setup/pages/page_parts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>

namespace vexlo {
namespace {

constexpr int kTextNoSelection = 4086; // "You should select a account before press delete button"

// Seconds are dropped, because the dialog edits periods only to the minute.
ScheduleTime FromQt(const QDateTime &t)
{
    return {t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), 0};
}

// Item i shows i in two digits (5 shows "05"), so a combo's current index equals its value. Start,
// End, SetStart and SetEnd all rely on this.
QComboBox *TwoDigitCombo(QWidget *parent, int count)
{
    auto *c = new QComboBox(parent);
    for (int i = 0; i < count; ++i)
        c->addItem(QString::asprintf("%.2d", i));
    return c;
}

} // namespace

CTimeSettingDlg::CTimeSettingDlg(QWidget *parent, const std::optional<SchedulePeriod> &period, float uiScale)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Time Setting"));
    const float s = uiScale;
    resize(DialogUnitRect(0, 0, 179, 116, s).size());
    // Each group: the date picker, then the hour and the minute.
    const auto group = [&](const char *title, QDateEdit *&date, QComboBox *&hour, QComboBox *&minute, int top) {
        auto *box = new QGroupBox(QString::fromUtf8(title), this);
        // Each group box is placed by its top, and the pickers are placed inside it relative to
        // the box.
        PlaceDlu(box, 7, top, 165, 38, s);
        date = new QDateEdit(box);
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        hour = TwoDigitCombo(box, 24);
        minute = TwoDigitCombo(box, 60);
        PlaceDlu(date, 7, 16, 70, 14, s);
        PlaceDlu(hour, 83, 16, 34, 14, s);
        PlaceDlu(minute, 123, 16, 34, 14, s);
    };
    group("Start", m_pStartDate, m_pStartHour, m_pStartMinute, 7);
    // The End group uses the same layout as Start, 44 dialog units lower.
    group("End", m_pEndDate, m_pEndHour, m_pEndMinute, 51);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    // OK is the default button, so Enter accepts the dialog.
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    PlaceDlu(ok, 68, 96, 50, 14, s);
    PlaceDlu(cancel, 122, 96, 50, 14, s);
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Without a period, start and end both open five minutes past now with the seconds dropped.
    // For example, 10:58:40 gives 11:03 for both.
    if (period) {
        SetStart(period->start);
        SetEnd(period->end);
    } else {
        const ScheduleTime soon = FromQt(QDateTime::currentDateTime().addSecs(5 * 60));
        SetStart(soon);
        SetEnd(soon);
    }
}

ScheduleTime CTimeSettingDlg::Start() const
{
    const QDate d = m_pStartDate->date();
    return {d.year(), d.month(), d.day(), m_pStartHour->currentIndex(), m_pStartMinute->currentIndex(), 0};
}

ScheduleTime CTimeSettingDlg::End() const
{
    const QDate d = m_pEndDate->date();
    return {d.year(), d.month(), d.day(), m_pEndHour->currentIndex(), m_pEndMinute->currentIndex(), 0};
}

void CTimeSettingDlg::SetStart(const ScheduleTime &t)
{
    m_pStartDate->setDate(QDate(t.year, t.month, t.day));
    m_pStartHour->setCurrentIndex(t.hour);
    m_pStartMinute->setCurrentIndex(t.minute);
}

void CTimeSettingDlg::SetEnd(const ScheduleTime &t)
{
    m_pEndDate->setDate(QDate(t.year, t.month, t.day));
    m_pEndHour->setCurrentIndex(t.hour);
    m_pEndMinute->setCurrentIndex(t.minute);
}

CScheduleRecordPage::CScheduleRecordPage(const PageContext &context) : SetupSheetPage("Schedule Record", context)
{
}

bool CScheduleRecordPage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    m_pList = new QTreeWidget(w);
    m_pList->setObjectName(QStringLiteral("Periods"));
    m_pList->setHeaderLabels({QStringLiteral("NO."), QStringLiteral("Start"), QStringLiteral("End")});
    // Column widths are pixels multiplied by uiScale, not dialog units; 130 at scale 1.5 gives
    // 195.
    for (const auto &[column, width] : {std::pair{0, 50}, {1, 130}, {2, 130}})
        m_pList->setColumnWidth(column, static_cast<int>(width * s));
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    PlaceDlu(m_pList, 7, 7, 216, 95, s);
    // Each button is named after its own text, and its click calls the member function passed in
    // through a pointer to member.
    const auto button = [&](const char *text, int left, void (CScheduleRecordPage::*handler)()) {
        auto *b = new QPushButton(QString::fromUtf8(text), w);
        b->setObjectName(QString::fromUtf8(text));
        PlaceDlu(b, left, 108, 50, 14, s);
        QObject::connect(b, &QPushButton::clicked, w, [this, handler] { (this->*handler)(); });
    };
    button("Add", 30, &CScheduleRecordPage::OnAdd);
    button("Edit", 90, &CScheduleRecordPage::OnEdit);
    button("Delete", 150, &CScheduleRecordPage::OnDelete);
    // The rows are filled from m_Periods as it stands when the page opens.
    RefreshList();
    return SetupSheetPage::OnInitDialog();
}

void CScheduleRecordPage::RefreshList()
{
    // Sorting runs on every refresh, so after Add or Edit an entry may change position. The NO.
    // column shows each used entry's array index plus one.
    SortSchedulePeriods(m_Periods);
    m_pList->clear();
    for (int i = 0; i < kSchedulePeriods; ++i) {
        const SchedulePeriod &p = m_Periods.entries[static_cast<size_t>(i)];
        if (!p.used)
            continue;
        auto *item = new QTreeWidgetItem(m_pList);
        item->setText(0, QString::number(i + 1));
        item->setText(1, ToQString(ScheduleTimeText(p.start)));
        item->setText(2, ToQString(ScheduleTimeText(p.end)));
    }
}

int CScheduleRecordPage::SelectedRow() const
{
    QTreeWidgetItem *item = m_pList->currentItem();
    // A current item that is not selected counts as no selection: -1 is returned, and Edit and
    // Delete then show kTextNoSelection.
    return item && item->isSelected() ? m_pList->indexOfTopLevelItem(item) : -1;
}

void CScheduleRecordPage::SelectRow(int row)
{
    // An out-of-range row, including row 0 of an empty list, gives a null item and changes
    // nothing.
    if (QTreeWidgetItem *item = m_pList->topLevelItem(row)) {
        m_pList->setCurrentItem(item);
        item->setSelected(true);
    }
}

bool CScheduleRecordPage::Report(ScheduleResult result) const
{
    // A message appears only when ScheduleResultText has text for the refusal; with empty text the
    // refusal stays silent but still returns false.
    if (result == ScheduleResult::Done)
        return true;
    if (const std::string_view text = ScheduleResultText(result); !text.empty())
        Context().notifier.ShowMessage(std::string(text));
    return false;
}

void CScheduleRecordPage::OnAdd()
{
    CTimeSettingDlg dialog(Window(), std::nullopt, Context().uiScale);
    // A rejected dialog leaves m_Periods untouched and the list as it was.
    if (m_RunTimeDialog(dialog) != QDialog::Accepted)
        return;
    if (Report(AddSchedulePeriod(m_Periods, dialog.Start(), dialog.End())))
        RefreshList();
}

void CScheduleRecordPage::OnDelete()
{
    const int row = SelectedRow();
    if (row < 0) {
        ShowText(kTextNoSelection);
        return;
    }
    // When the delete is refused, the list and its selection stay as they were.
    if (DeleteSchedulePeriod(m_Periods, row) != ScheduleResult::Done)
        return;
    RefreshList();
    // The same row stays selected while a row remains at that position. For example, deleting row
    // 2 of three leaves two rows, so row 0 is selected instead.
    SelectRow(row < m_pList->topLevelItemCount() ? row : 0);
}

void CScheduleRecordPage::OnEdit()
{
    const int row = SelectedRow();
    if (row < 0) {
        ShowText(kTextNoSelection);
        return;
    }
    // The dialog opens on the entry at the selected row's position in m_Periods.entries.
    CTimeSettingDlg dialog(Window(), m_Periods.entries[static_cast<size_t>(row)], Context().uiScale);
    if (m_RunTimeDialog(dialog) != QDialog::Accepted)
        return;
    // The Edit dialog's times replace the entry at that same position, and the list is redrawn
    // only when EditSchedulePeriod reports Done.
    if (Report(EditSchedulePeriod(m_Periods, row, dialog.Start(), dialog.End())))
        RefreshList();
}

} // namespace vexlo
