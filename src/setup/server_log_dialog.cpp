/*
 * Shows server log records in a table filtered by event check boxes, in two styles: a DVR view
 * with a channel column and an OK button, and a clear view whose buttons clear the device's log.
 * ServerLogWindow keeps the records and an event mask. Each box click flips that box's flag, sets
 * or clears its bit in the mask, rebuilds the rows from the records and mask, and reapplies every
 * flag to its check box. ServerLogClearDialog asks before clearing, runs the clear on a worker
 * with both buttons disabled, and closes only when the clear reports success.
 */
#include "setup/server_log_dialog.h"

#include "core/notifier.h"
#include "core/text_table.h"
#include "setup/pages/page_parts.h"
#include "ui/client_font.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace vexlo {
namespace {

// Text-table ids for the column headers and the clear question.
constexpr int kTextEvent = 8570;
constexpr int kTextTime = 8571;
constexpr int kTextCh = 8572;
constexpr int kTextClearAsk = 4117;

// What a cell of `column` can show: the number of the last record, every event
// text (with the widest name of 16 characters), the widest date and time, the
// widest channel.
QStringList WidestColumnTexts(ServerLogStyle style, int column)
{
    QStringList texts;
    switch (column) {
    case 0:
        texts << QString::number(kServerLogMaxRecords);
        break;
    case 1:
        // One sample per event bit, each with an all-W name, so the column fits the longest event
        // text.
        for (int bit = 0; bit < 32; ++bit) {
            ServerLogRecord record;
            record.eventId = 1u << bit;
            record.number = 0x80;
            record.text.fill('W');
            texts << ToQString(ServerLogEventText(style, record));
        }
        break;
    case 2:
        // Eights stand in for the widest digits of the date and time.
        texts << QStringLiteral("88-88-88 88:88:88");
        break;
    default:
        // Column 3 is sized for "NO" and a three-digit number.
        texts << QStringLiteral("NO") << QStringLiteral("888");
        break;
    }
    return texts;
}

} // namespace

ServerLogWindow::ServerLogWindow(ServerLogStyle style, std::vector<ServerLogRecord> records, float uiScale,
                                 QWidget *parent)
    : QDialog(parent), m_style(style), m_records(std::move(records))
{
    setWindowTitle(QStringLiteral("Server Log"));
    setFont(ClientFont());
    // The mask starts from the style's default; FillList filters by it.
    m_dwEventMask = ServerLogInitialMask(style);
    const bool dvr = style == ServerLogStyle::Dvr;
    const float s = uiScale;
    // The DVR window is 312 by 182 dialog units; the clear window is 346 by 196.
    setFixedSize(DialogUnitRect(0, 0, dvr ? 312 : 346, dvr ? 182 : 196, s).size());

    m_pList = new QTableWidget(this);
    m_pList->setObjectName(QStringLiteral("LogList"));
    if (dvr)
        PlaceDlu(m_pList, 6, 7, 226, 173, s);
    else
        PlaceDlu(m_pList, 8, 9, 248, 179, s);
    QStringList headers = {QStringLiteral("NO."), ToQString(LoadText(kTextEvent)), ToQString(LoadText(kTextTime))};
    std::vector<int> widths = {40, 210, 150};
    if (dvr) {
        headers << ToQString(LoadText(kTextCh));
        widths.push_back(40);
    }
    m_pList->setColumnCount(static_cast<int>(headers.size()));
    m_pList->setHorizontalHeaderLabels(headers);
    // Each column takes the larger of its scaled base width and the width its header and widest
    // sample need; at scale 1.5, for example, column 1 gets at least 210 × 1.5 = 315 pixels.
    for (int c = 0; c < static_cast<int>(widths.size()); ++c)
        m_pList->setColumnWidth(c, std::max(static_cast<int>(widths[static_cast<size_t>(c)] * s),
                                            ListColumnWidth(m_pList, headers[c], WidestColumnTexts(style, c))));
    m_pList->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_pList->verticalHeader()->hide();
    m_pList->verticalHeader()->setDefaultSectionSize(static_cast<int>(18 * s));
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);

    for (const ServerLogFilterBox &box : ServerLogFilterBoxes(style)) {
        auto *check = new QCheckBox(QString::fromUtf8(box.text), this);
        check->setObjectName(QString::fromUtf8(box.text));
        PlaceDlu(check, box.left, box.top, box.width, box.height, s);
        check->setVisible(box.visible);
        // The box's flag decides; the click's own toggle is overwritten from it.
        QObject::connect(check, &QCheckBox::clicked, this, [this, &box] { OnFilter(box); });
        // Every filter starts with its flag set.
        m_boxes.push_back({box.id, check, true});
    }
    // Runs after all boxes exist, so each box shows its starting flag.
    FillControls();
    if (dvr) {
        auto *ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("OK"));
        ok->setDefault(true);
        PlaceDlu(ok, 237, 158, 69, 22, s);
        QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
    FillList();
}

QCheckBox *ServerLogWindow::FilterBox(int id) const
{
    // Returns the first filter with the id, or nullptr when none has it.
    for (const Filter &filter : m_boxes)
        if (filter.id == id)
            return filter.check;
    return nullptr;
}

void ServerLogWindow::OnFilter(const ServerLogFilterBox &box)
{
    // Every filter with the box's id is flipped; with duplicate ids, the last one decides the bit.
    for (Filter &filter : m_boxes) {
        if (filter.id != box.id)
            continue;
        filter.flag = !filter.flag;
        if (filter.flag)
            m_dwEventMask |= box.bit;
        else
            m_dwEventMask &= ~box.bit;
    }
    // Rows are rebuilt before the boxes are reset, so the list already matches the new mask.
    FillList();
    FillControls();
}

void ServerLogWindow::FillControls()
{
    for (const Filter &filter : m_boxes)
        filter.check->setChecked(filter.flag);
}

void ServerLogWindow::FillList()
{
    const std::vector<ServerLogRow> rows = ServerLogRows(m_style, m_records, m_dwEventMask);
    // clearContents drops the old items; setRowCount then sizes the table to the filtered rows.
    m_pList->clearContents();
    m_pList->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const ServerLogRow &row = rows[static_cast<size_t>(r)];
        m_pList->setItem(r, 0, ListCell(row.no, Qt::AlignCenter));
        m_pList->setItem(r, 1, ListCell(row.event, Qt::AlignCenter));
        m_pList->setItem(r, 2, ListCell(row.time, Qt::AlignCenter));
        // Only the DVR style has a fourth column.
        if (m_style == ServerLogStyle::Dvr)
            m_pList->setItem(r, 3, ListCell(row.ch, Qt::AlignCenter));
    }
}

ServerLogDialog::ServerLogDialog(std::vector<ServerLogRecord> records, float uiScale, QWidget *parent)
    : ServerLogWindow(ServerLogStyle::Dvr, std::move(records), uiScale, parent)
{
}

ServerLogClearDialog::ServerLogClearDialog(std::vector<ServerLogRecord> records, CommandExchange &commands,
                                           Notifier &notifier, float uiScale, QWidget *parent)
    : ServerLogWindow(ServerLogStyle::Clear, std::move(records), uiScale, parent), m_commands(commands),
      m_notifier(notifier)
{
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint);
    m_pClear = new QPushButton(QStringLiteral("CLEAR SERVER LOG"), this);
    m_pClear->setObjectName(QStringLiteral("ClearServerLog"));
    PlaceDlu(m_pClear, 264, 137, 73, 22, uiScale);
    m_pExit = new QPushButton(QStringLiteral("EXIT"), this);
    m_pExit->setObjectName(QStringLiteral("Exit"));
    PlaceDlu(m_pExit, 264, 164, 73, 22, uiScale);
    QObject::connect(m_pClear, &QPushButton::clicked, this, [this] { OnClearServerLog(); });
    QObject::connect(m_pExit, &QPushButton::clicked, this, [this] { done(0); });
}

void ServerLogClearDialog::OnClearServerLog()
{
    // A clear that is already running ignores further clicks.
    if (m_clear.Pending())
        return;
    if (!m_notifier.AskYesNo(std::string(LoadText(kTextClearAsk))))
        return;
    // The device may be slow or silent: the clear runs on the window's worker.
    CommandExchange &commands = m_commands;
    // Both buttons stay disabled until OnCleared, so neither can close the window mid-clear.
    m_pClear->setEnabled(false);
    m_pExit->setEnabled(false);
    // The worker reaches only the command exchange, not the dialog; if it does not start,
    // OnCleared(0) restores the buttons at once.
    if (!m_clear.Start("ServerLogClear",
                       [&commands](std::stop_token stop, const auto &) { return ClearServerLog(commands, stop); }))
        OnCleared(0);
}

void ServerLogClearDialog::OnCleared(int cleared)
{
    // The buttons come back in either case; only a nonzero result closes the window, and a failed
    // clear leaves it open.
    m_pClear->setEnabled(true);
    m_pExit->setEnabled(true);
    if (cleared)
        done(0);
}

} // namespace vexlo
