/*
 * Shows the alarm event file's records in a four-column table, with the selected record's path
 * beneath, and lets the user delete one or all records or open a recording in the external player.
 * Every read or change of the shared record table happens under m_hAlarmDBSemaphore of the
 * SystemConfig that m_pAlarmList points to. Deletes only flag records; AlarmDB_Save then runs with
 * the lock released, and ReloadKeeping reads the file back. Clicks update m_strAlarmFilePath,
 * which Play and the player launch use as the recording to open.
 */
#include "setup/pages/alarm_list_page.h"

#include "core/text_table.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "recording/alarm_list.h"
#include "core/trace_log.h"
#include "setup/pages/page_parts.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace vexlo {
namespace {

constexpr int kTextNothingToDelete = 4045;
constexpr int kTextSelectFirst = 4086;
constexpr int kTextPlayerFailed = 4108;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

} // namespace

// Starts on the process-wide SystemConfig; SetAlarmList can point the page at another list before
// it is used.
AlarmDataPage::AlarmDataPage(const PageContext &context)
    : SetupSheetPage("Alarm List", context), m_pAlarmList(&TheSystemConfig())
{
}

bool AlarmDataPage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    m_pList = new QTableWidget(w);
    m_pList->setObjectName(QStringLiteral("AlarmList"));
    PlaceDlu(m_pList, 7, 7, 266, 110, s);
    m_pList->verticalHeader()->hide();
    m_pList->verticalHeader()->setDefaultSectionSize(static_cast<int>(18 * s));
    m_pList->setWordWrap(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    AddLabel(w, QStringLiteral("Path : "), 7, 123, 26, 10, s);
    m_pPath = new QPlainTextEdit(w);
    m_pPath->setObjectName(QStringLiteral("AlarmFilePath"));
    m_pPath->setReadOnly(true);
    m_pPath->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_pPath->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    PlaceDlu(m_pPath, 35, 121, 238, 26, s);
    // Every button sits on the same line, 62 units wide and 68 apart (7, 75, 143, 211); a click
    // calls the given member handler on this page.
    const auto button = [&](const char *text, const char *name, int left, void (AlarmDataPage::*handler)()) {
        auto *b = new QPushButton(QString::fromUtf8(text), w);
        b->setObjectName(QString::fromUtf8(name));
        PlaceDlu(b, left, 153, 62, 15, s);
        QObject::connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    button("Play", "Play", 7, &AlarmDataPage::OnAlarmPlay);
    button("Delete", "Delete", 75, &AlarmDataPage::OnAlarmDelete);
    button("Refresh", "Refresh", 143, &AlarmDataPage::OnAlarmRefresh);
    button("Clear All", "ClearAll", 211, &AlarmDataPage::OnAlarmClearAll);
    QObject::connect(m_pList, &QTableWidget::cellClicked, this, [this] { OnAlarmListClick(); });
    QObject::connect(m_pList, &QTableWidget::cellDoubleClicked, this, [this] { OnAlarmListDblClk(); });
    // The base initialisation runs before the list is loaded, and its result is what the page
    // reports.
    const bool result = PropertyPage::OnInitDialog();
    LoadAlarmList();
    return result;
}

void AlarmDataPage::OnAlarmRefresh()
{
    LoadAlarmList();
}

bool AlarmDataPage::LoadAlarmList()
{
    // clear() also drops the header items, so the columns and their labels are set up again on
    // each load.
    m_pList->clear();
    m_pList->setRowCount(0);
    m_pList->setColumnCount(4);
    m_pList->setHorizontalHeaderLabels(
        {QStringLiteral("NO."), QStringLiteral("IP Address"), QStringLiteral("Time"), QStringLiteral("Frame")});
    // Widths are in unscaled units; at uiScale 1.5 the Time column becomes 195 pixels.
    const int widths[] = {40, 90, 130, 100};
    for (int c = 0; c < 4; ++c)
        m_pList->setColumnWidth(c, static_cast<int>(widths[c] * Context().uiScale));

    // Qualified with vexlo:: because the member of the same name would otherwise hide the free
    // function.
    const AlarmListLoad load = vexlo::LoadAlarmList(*m_pAlarmList);
    m_strAlarmFilePath.clear();
    if (load == AlarmListLoad::Unreadable)
        Context().notifier.ShowMessage(kAlarmListUnreadableText);
    // Any other outcome, an unreadable file included, leaves an empty list and an empty path and
    // reports false.
    if (load != AlarmListLoad::Loaded && load != AlarmListLoad::Created) {
        ShowPath();
        return false;
    }
    FillRows();
    {
        // The path shown first is that of the table's first entry, read under the lock; row 0 is
        // then selected when the list has one.
        std::lock_guard lock(m_pAlarmList->m_hAlarmDBSemaphore);
        const auto &table = m_pAlarmList->m_lpAlarmDBItem_Struct;
        if (!table.empty())
            m_strAlarmFilePath = AlarmListPathText(table.front());
    }
    SelectRow(0);
    ShowPath();
    return true;
}

void AlarmDataPage::FillRows()
{
    // Rows are copied out under the lock, so the widgets are built without holding it.
    std::vector<AlarmListRow> rows;
    {
        std::lock_guard lock(m_pAlarmList->m_hAlarmDBSemaphore);
        rows = AlarmListRows(m_pAlarmList->m_lpAlarmDBItem_Struct);
    }
    m_pList->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const AlarmListRow &row = rows[static_cast<size_t>(r)];
        m_pList->setItem(r, 0, ListCell(row.no, kLeft));
        m_pList->setItem(r, 1, ListCell(row.ip, kLeft));
        m_pList->setItem(r, 2, ListCell(row.time, kLeft));
        m_pList->setItem(r, 3, ListCell(row.frames, kLeft));
    }
}

int AlarmDataPage::SelectedRow() const
{
    const QList<QTableWidgetItem *> selected = m_pList->selectedItems();
    return selected.isEmpty() ? -1 : selected.front()->row();
}

void AlarmDataPage::SelectRow(int row)
{
    if (row >= 0 && row < m_pList->rowCount())
        m_pList->selectRow(row);
}

void AlarmDataPage::ShowPath()
{
    // Plain text: a path from the file is shown as it is.
    m_pPath->setPlainText(ToQString(m_strAlarmFilePath));
}

void AlarmDataPage::OnAlarmDelete()
{
    SystemConfig &list = *m_pAlarmList;
    int selection = 0;
    {
        // A unique_lock lets each early exit release the lock before its message is shown.
        std::unique_lock lock(list.m_hAlarmDBSemaphore);
        // An empty header count means there is nothing to delete; the user is told and nothing
        // changes.
        if (list.m_AlarmDBHeader.wCount == 0) {
            lock.unlock();
            ShowText(kTextNothingToDelete);
            return;
        }
        list.m_bAlarmDBModified = true;
        const int s = SelectedRow();
        if (s < 0) {
            lock.unlock();
            ShowText(kTextSelectFirst);
            return;
        }
        m_pList->setRowCount(0);
        auto &table = list.m_lpAlarmDBItem_Struct;
        if (table.empty())
            return;
        // The selected row is mapped to its table entry, whose flags are replaced by the deleted
        // mark; a row with no entry marks nothing.
        if (const int at = AlarmListRecordAt(table, s); at >= 0)
            table[static_cast<size_t>(at)].byFlags = kAlarmDBDeleted;
        // Counts the entries still shown and rechecks each one's recording; the count lets
        // AlarmListSelectionAfterDelete choose the row to keep selected.
        int rows = 0;
        for (AlarmDBItem_Struct &item : table) {
            if (item.byFlags & kAlarmDBDeleted)
                continue;
            ++rows;
            AlarmListCheckRecording(item);
        }
        selection = AlarmListSelectionAfterDelete(s, rows);
    }
    // Saved only once the lock is released at the end of the block above.
    list.AlarmDB_Save();
    ReloadKeeping(selection);
}

// Flags every entry as deleted, saves, and reloads with no selection; an empty header count does
// nothing and shows no message.
void AlarmDataPage::OnAlarmClearAll()
{
    SystemConfig &list = *m_pAlarmList;
    {
        std::lock_guard lock(list.m_hAlarmDBSemaphore);
        if (list.m_AlarmDBHeader.wCount == 0)
            return;
        list.m_bAlarmDBModified = true;
        m_pList->setRowCount(0);
        if (list.m_lpAlarmDBItem_Struct.empty())
            return;
        for (AlarmDBItem_Struct &item : list.m_lpAlarmDBItem_Struct)
            item.byFlags = kAlarmDBDeleted;
    }
    list.AlarmDB_Save();
    ReloadKeeping(-1);
}

void AlarmDataPage::ReloadKeeping(int row)
{
    // The save released the table: it is read again, so that the list and a
    // further Delete work on what the file now holds (records the recorder
    // appended meanwhile included).
    const AlarmListLoad load = vexlo::LoadAlarmList(*m_pAlarmList);
    m_strAlarmFilePath.clear();
    if (load == AlarmListLoad::Unreadable)
        Context().notifier.ShowMessage(kAlarmListUnreadableText);
    // Unlike LoadAlarmList, this fills the rows whatever the load result.
    FillRows();
    // The path comes from the entry behind `row`; row -1, or a row with no entry, leaves it empty.
    if (row >= 0) {
        std::lock_guard lock(m_pAlarmList->m_hAlarmDBSemaphore);
        const auto &table = m_pAlarmList->m_lpAlarmDBItem_Struct;
        if (const int at = AlarmListRecordAt(table, row); at >= 0)
            m_strAlarmFilePath = AlarmListPathText(table[static_cast<size_t>(at)]);
    }
    // The row is selected only when its path was found, so a cleared list ends with no selection.
    if (!m_strAlarmFilePath.empty())
        SelectRow(row);
    ShowPath();
}

void AlarmDataPage::OnAlarmListClick()
{
    // The selection is read before the lock is taken; a click with no selection, or on an empty
    // file, changes nothing.
    const int s = SelectedRow();
    std::lock_guard lock(m_pAlarmList->m_hAlarmDBSemaphore);
    if (m_pAlarmList->m_AlarmDBHeader.wCount == 0 || s < 0)
        return;
    auto &table = m_pAlarmList->m_lpAlarmDBItem_Struct;
    const int at = AlarmListRecordAt(table, s);
    if (at < 0)
        return;
    AlarmDBItem_Struct &item = table[static_cast<size_t>(at)];
    // The entry is rechecked with AlarmListCheckRecording before its path text is taken for
    // display.
    AlarmListCheckRecording(item);
    m_strAlarmFilePath = AlarmListPathText(item);
    ShowPath();
}

void AlarmDataPage::OnAlarmListDblClk()
{
    const int s = SelectedRow();
    {
        std::lock_guard lock(m_pAlarmList->m_hAlarmDBSemaphore);
        if (m_pAlarmList->m_AlarmDBHeader.wCount == 0 || s < 0)
            return;
        const auto &table = m_pAlarmList->m_lpAlarmDBItem_Struct;
        const int at = AlarmListRecordAt(table, s);
        if (at < 0)
            return;
        // Uses the plain recording path rather than the display text; when no file exists there,
        // the shown path is left alone and the player is not started.
        const std::string path = AlarmListRecordPath(table[static_cast<size_t>(at)]);
        if (!RecordingFileExists(path))
            return;
        m_strAlarmFilePath = path;
    }
    ShowPath();
    StartAlarmPlayer();
}

void AlarmDataPage::OnAlarmPlay()
{
    {
        // Only the empty check needs the lock; the path tested is the one stored by the last
        // click, double-click or load.
        std::lock_guard lock(m_pAlarmList->m_hAlarmDBSemaphore);
        if (m_pAlarmList->m_AlarmDBHeader.wCount == 0)
            return;
    }
    // A path text carrying " (File not found)" names no file.
    if (RecordingFileExists(m_strAlarmFilePath))
        StartAlarmPlayer();
}

void AlarmDataPage::StartAlarmPlayer()
{
    // The settings' program folder comes first, and the process's own folder is used when that is
    // empty; "VideoPlayer" is appended directly, so the folder text has to end with a separator.
    std::string folder = Context().settings.m_strProgramFolder;
    if (folder.empty())
        folder = ProgramFolder();
    // The path is the player's one argument, whatever it holds: no shell, no quoting.
    const SpawnResult started = SpawnProgram(folder + "VideoPlayer", {m_strAlarmFilePath});
    // A failed start is traced with its error and reported to the user; nothing is retried.
    if (!started.ok) {
        DebugTraceLine("AlarmDataPage: the player could not be started: " + started.error);
        ShowText(kTextPlayerFailed);
    }
}

} // namespace vexlo
