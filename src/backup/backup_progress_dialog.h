// "DVR-Network Backup": the modal dialog of one network backup download. It
// runs the download on its worker, shows the result's text, turns "Cancel"
// into "Exit" once the download ended and offers "PLAY" after a complete one.
// Cancel stops the worker (a receive under way ends at once) and, on a
// family-A device with firmware "1043" or later, tells the device with
// /CancelNB.cgi; after the end block it aborts the disc writer instead.
// Result: 255 after "PLAY", 0 after "Cancel"/"Exit".
#pragma once

#include "backup/core/backup_download.h"
#include "setup_core/page_context.h"
#include "ui/dialog_worker.h"

#include <QDialog>

#include <atomic>
#include <memory>
#include <string>

class QLabel;
class QPushButton;

namespace vexlo {

// Whether Cancel tells the device: not finished, family A, firmware "1043" or later.
bool SendsCancelRequest(bool finished, ModelFamily family, std::string_view firmware);
// The dialog's status text for a result code ("" for progress and unknown codes).
std::string BackupStatusText(int code);

class CBackupProgressDialog final : public QDialog {
public:
    // `sheetProgress`: the sheet's bar, which follows the download (none: no bar).
    CBackupProgressDialog(BackupDownloadRequest request, const DeviceSession &session, CommandExchange &commands,
                          QWidget *parent = nullptr, IPlayerLink *player = nullptr, IDiscWriter *cd = nullptr,
                          std::shared_ptr<SheetProgressBlock> sheetProgress = {}, float uiScale = 1.0f);
    ~CBackupProgressDialog() override;

    // Starts the download (the dialog's opening); false when no thread could start.
    bool OnInitDialog();
    void OnCancel();
    void OnPlay() { done(255); }

    const std::string &StatusText() const { return m_strStatus; }
    QPushButton *CancelButton() const { return m_pCancel; }
    QPushButton *PlayButton() const { return m_pPlay; }
    bool Finished() const { return m_finished->load(); }
    // The last result or progress code the dialog acted on (0: none yet).
    int LastCode() const { return m_iLastCode; }

protected:
    void reject() override { OnCancel(); } // Esc

private:
    void OnBackupProgress(int code, int value);

    const BackupDownloadRequest m_request;
    const DeviceSession m_session;
    CommandExchange &m_commands;
    IPlayerLink *m_pPlayer; // outlives the dialog (the main window's link)
    IDiscWriter *m_pCd;     // outlives the dialog (the page's burner)
    std::shared_ptr<SheetProgressBlock> m_pSheetProgress;
    std::shared_ptr<std::atomic<bool>> m_finished = std::make_shared<std::atomic<bool>>(false);
    std::string m_strStatus;
    int m_iLastCode = 0;
    QLabel *m_pStatus = nullptr;
    QPushButton *m_pCancel = nullptr;
    QPushButton *m_pPlay = nullptr;
    struct Progress {
        int code = 0;
        int value = 0;
    };
    // Last: joined before anything its handlers use goes.
    DialogWorker<int, Progress> m_worker;
};

} // namespace vexlo
