// The "Search List" page of the setup sheet: a disk, a list type and a list
// size; "Download" fetches the recorded events page by page on a worker (the
// sheet's progress bar runs meanwhile) and shows them in the "Full List"
// dialog, whose pick goes to the Network Backup page.
#pragma once

#include "backup/core/search_list_run.h"
#include "setup/pages/setup_page.h"
#include "ui/dialog_worker.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;

namespace vexlo {

class CRecordListDialog;

class CEventPage final : public SetupSheetPage {
public:
    explicit CEventPage(const PageContext &context);
    void ReturnLocalSettings() override;
    ~CEventPage() override;

    // The list type, the disk and the list size the user chose; the sheet
    // stores each as its setting ("Search List Type", "Search List HDD",
    // "Search List Max Number") only when its flag is set.
    int32_t m_iListType = -1;
    int32_t m_bTypeChanged = 0;
    int32_t m_iHddIndex = -1;                  // position in the disk list
    std::array<uint8_t, 256> m_abyDiskOfCombo; // the disk number at each position; 255 none
    int32_t m_bHddChanged = 0;
    uint32_t m_dwMaxListNumber = 0;
    int32_t m_bMaxChanged = 0;

    std::vector<RecordEvent> m_RecordList;
    // A pick in the Full List (the sheet shows the Network Backup page with it).
    std::function<void(const JumpRecord &)> m_OnJump;
    // Seam: runs the Full List modally; the default shows CRecordListDialog.
    std::function<std::optional<JumpRecord>(CRecordListDialog &)> m_RunList;

    // Starts the search on the worker; its result comes to the UI thread later.
    void OnDownloadList();
    // True from a started search until its result has been handled.
    bool Searching() const { return m_bSearching; }
    void OnChangeMaxListNumber(const QString &text);
    QComboBox *DiskList() const { return m_pDisk; }
    QComboBox *TypeList() const { return m_pType; }
    QLineEdit *MaxEdit() const { return m_pMax; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(Ddx &dx) override;

private:
    void OnSearchDone(SearchListRun run);

    QComboBox *m_pDisk = nullptr;
    QComboBox *m_pType = nullptr;
    QLineEdit *m_pMax = nullptr;
    int m_iDiskCount = 0;
    bool m_bSearching = false;
    DialogWorker<SearchListRun> m_Search{Timing::DialogProgressInterval,
                                         [this](SearchListRun run) { OnSearchDone(std::move(run)); }};
};

} // namespace vexlo
