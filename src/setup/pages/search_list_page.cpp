/*
 * Lets the user choose a disk, a list type and a list size, then downloads the matching recorded
 * events on a DialogWorker and shows them in a record-list dialog. OnInitDialog reads the stored
 * settings and the disks that the commands report, and fills m_abyDiskOfCombo so that each combo
 * position maps to a disk number. OnDownloadList checks the choices, starts RunSearchList on the
 * worker and disables the window. OnSearchDone enables it again, keeps the records, shows the
 * dialog and passes a pick to m_OnJump. ReturnLocalSettings writes back only the choices whose
 * changed flag is set.
 */
#include "setup/pages/search_list_page.h"

#include "backup/record_list_dialog.h"
#include "core/text_table.h"
#include "net/cgi_command.h"
#include "setup/pages/page_parts.h"
#include "setup_core/sheet_progress.h"
#include "ui/qt_text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vexlo {

CEventPage::CEventPage(const PageContext &context) : SetupSheetPage("Search List", context)
{
    // Every position starts at 255 before OnInitDialog fills the positions the disk list uses.
    m_abyDiskOfCombo.fill(255);
}

void CEventPage::ReturnLocalSettings()
{
    CSettingINI &s = Context().settings;
    // Each setting is written only when the user touched its control, so an untouched page leaves
    // the stored values as they were.
    if (m_bTypeChanged)
        s.m_bySearchListType = static_cast<uint8_t>(m_iListType);
    // A disk position outside the list names no disk: the stored one stays.
    if (m_bHddChanged && m_iHddIndex >= 0 && static_cast<size_t>(m_iHddIndex) < m_abyDiskOfCombo.size())
        s.m_wSearchListHdd = m_abyDiskOfCombo[static_cast<size_t>(m_iHddIndex)];
    if (m_bMaxChanged)
        s.m_wSearchListMax = static_cast<uint16_t>(m_dwMaxListNumber & 0xFFFFu);
}

CEventPage::~CEventPage()
{
    // The running search is stopped here, while the page's members still exist.
    m_Search.Stop();
}

bool CEventPage::OnInitDialog()
{
    QWidget *w = Window();
    m_pDisk = new QComboBox(w);
    m_pType = new QComboBox(w);
    for (const char *t : {"ALL", "MANUAL", "SYSTEM", "ALARM", "MOTION"})
        m_pType->addItem(QString::fromLatin1(t));
    m_pMax = new QLineEdit(w);
    auto *download = new QPushButton(QStringLiteral("Download HDD List"), w);
    // A drop-down list is placed by its closed height; its list opens below.
    const float scale = Context().uiScale;
    AddLabel(w, QStringLiteral("HDD Number :"), 48, 16, 51, 11, scale);
    PlaceDlu(m_pDisk, 106, 16, 68, 13, scale);
    AddLabel(w, QStringLiteral("List Type :"), 48, 44, 39, 11, scale);
    PlaceDlu(m_pType, 106, 44, 68, 13, scale);
    AddLabel(w, QStringLiteral("Max List Number :"), 48, 72, 63, 11, scale);
    PlaceDlu(m_pMax, 135, 72, 39, 12, scale);
    PlaceDlu(download, 48, 100, 81, 20, scale);
    // `activated` fires only on a user's choice, not on setCurrentIndex, so values loaded by code
    // never set the changed flags.
    QObject::connect(m_pDisk, &QComboBox::activated, this, [this] { m_bHddChanged = 1; });
    QObject::connect(m_pType, &QComboBox::activated, this, [this] { m_bTypeChanged = 1; });
    QObject::connect(m_pMax, &QLineEdit::textEdited, this, [this](const QString &t) { OnChangeMaxListNumber(t); });
    QObject::connect(download, &QPushButton::clicked, this, [this] { OnDownloadList(); });

    const CSettingINI &s = Context().settings;
    // A stored type above 4 matches none of the five combo items, so the combo shows no selection
    // (-1).
    m_iListType = s.m_bySearchListType <= 4 ? s.m_bySearchListType : -1;
    m_dwMaxListNumber = s.m_wSearchListMax;
    const auto disks = ReadDiskBits(Context().commands);
    if (!disks)
        return true; // no disks, no message
    const std::vector<int> &bits = *disks;
    m_iDiskCount = static_cast<int>(bits.size());
    for (size_t i = 0; i < bits.size(); ++i) {
        // Position i in the combo holds disk number bits[i]. ReturnLocalSettings and
        // OnDownloadList read this map back.
        m_abyDiskOfCombo[i] = static_cast<uint8_t>(bits[i]);
        m_pDisk->addItem(ToQString(BackupDiskName(bits[i])));
    }
    // A stored disk that is absent, or outside the table, selects the first.
    m_iHddIndex = bits.empty() ? -1 : DiskPositionOfSetting(bits, s.m_wSearchListHdd).value_or(0);
    return PropertyPage::OnInitDialog();
}

void CEventPage::DoDataExchange(Ddx &dx)
{
    dx.ComboIndex(m_pDisk, m_iHddIndex);
    dx.ComboIndex(m_pType, m_iListType);
    // The edit is exchanged as an int32 within 0..kSearchListMaxLimit and then copied back into
    // the unsigned field.
    int32_t max = static_cast<int32_t>(m_dwMaxListNumber);
    dx.Int(m_pMax, max, 0, kSearchListMaxLimit);
    m_dwMaxListNumber = static_cast<uint32_t>(max);
}

void CEventPage::OnChangeMaxListNumber(const QString &text)
{
    m_bMaxChanged = 1;
    std::string digits = text.toStdString();
    // If the text is empty, or FilterDigits refuses it, or nothing remains after FilterDigits,
    // only the changed flag is set.
    if (digits.empty() || !FilterDigits(digits, 1) || digits.empty())
        return;
    // More than five digits takes the limit without parsing, which keeps stoul away from long
    // input. For example, "1234567" gives kSearchListMaxLimit, while "120" gives 120 unless the
    // limit is lower.
    m_dwMaxListNumber = digits.size() > 5 ? kSearchListMaxLimit
                                          : std::min<uint32_t>(static_cast<uint32_t>(std::stoul(digits)),
                                                               kSearchListMaxLimit);
    UpdateData(false);
}

void CEventPage::OnDownloadList()
{
    // The controls are pulled into the fields first, and a failed exchange stops the download
    // here.
    if (!UpdateData(true))
        return;
    // A position with no disk, including -1 when no disk is listed, shows a message instead of
    // starting a search.
    if (m_iHddIndex < 0 || m_iHddIndex >= m_iDiskCount) {
        ShowText(4109);
        return;
    }
    m_RecordList.clear();
    const int disk = m_abyDiskOfCombo[static_cast<size_t>(m_iHddIndex)];
    // A type outside 0..4 is passed as no type (nullopt).
    const std::optional<SearchListType> type =
        m_iListType >= 0 && m_iListType <= 4 ? std::optional(static_cast<SearchListType>(m_iListType)) : std::nullopt;
    const size_t max = m_dwMaxListNumber;
    CommandExchange &commands = Context().commands;
    const std::shared_ptr<SheetProgressBlock> progress = Context().progress;
    // The requests run on the worker (the page's destructor stops and joins it
    // before `commands` goes). The page takes no other command until the
    // result comes to OnSearchDone, and keeps painting meanwhile.
    if (!m_Search.Start("SearchList", [&commands, progress, disk, type, max](std::stop_token stop, const auto &) {
            // The lambda holds its own shared_ptr copy of the progress block; when there is no
            // block, the progress reports are dropped.
            return RunSearchList(commands, disk, type, max, stop, [&progress](int32_t c, int32_t v) {
                if (progress)
                    progress->Send(c, v);
            });
        }))
        return;
    m_bSearching = true;
    // Disabling the whole window keeps the user from starting a second download until
    // OnSearchDone.
    Window()->setEnabled(false);
}

void CEventPage::OnSearchDone(SearchListRun run)
{
    m_bSearching = false;
    Window()->setEnabled(true);
    m_RecordList = std::move(run.records);
    // The records are kept even when the search fails, but only the failure message is shown.
    if (run.failed) {
        ShowText(4065);
        return;
    }
    if (m_RecordList.empty()) {
        ShowText(4110);
        return;
    }
    const std::string title =
        m_iListType >= 0 && m_iListType <= 4 ? SearchListTitle(static_cast<SearchListType>(m_iListType)) : "";
    CRecordListDialog dialog(Window(), m_RecordList, title, m_iHddIndex, m_iListType, PageNotifier(),
                             Context().uiScale);
    std::optional<JumpRecord> picked;
    // When m_RunList is set, it replaces the modal run and returns the pick directly.
    if (m_RunList) {
        picked = m_RunList(dialog);
    } else {
        dialog.exec();
        picked = dialog.Picked();
    }
    // A pick with no m_OnJump handler set is dropped.
    if (picked && m_OnJump)
        m_OnJump(*picked);
}

} // namespace vexlo
