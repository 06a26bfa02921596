// The "Network Backup" page of the setup sheet: start date and time, size,
// channel, disk and folder of a backup download; "Start" checks them, makes
// the next free backup file (exclusively: an existing file is never
// truncated) and runs the download dialog.
#pragma once

#include "backup/core/backup_download.h"
#include "backup/core/search_list.h"
#include "setup/pages/setup_page.h"
#include "ui/modal_runner.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace vexlo {

class CCdBurner;
class DiscWritePreparation;
class FolderPicker;

class DownloadFilePage final : public SetupSheetPage {
public:
    explicit DownloadFilePage(const PageContext &context);
    void ReturnLocalSettings() override;
    ~DownloadFilePage() override;

    // "Dynamic Download Option", put in and taken back by the sheet.
    int32_t m_iDynamicDownload = 0;
    // The backup folder (no trailing separator) and whether the user picked one:
    // the sheet stores it as "Network File Directory" only then.
    std::string m_strFolder;
    int32_t m_bFolderChanged = 0;

    int32_t m_iHddIndex = -1; // position in the disk list
    int32_t m_iBackupSize = 5;
    int32_t m_iChannel = 1;
    int32_t m_bCopyToCd = 0;
    std::string m_strTargetFile; // the next download's file ("" with no folder)
    std::string m_strLastFile;   // the last started download's file
    std::vector<int> m_DiskBits; // the disk map's set bits, in list order

    // Seams: the folder picker, the runner of the disc settings and progress
    // dialogs, whether the disc writer looks for the system's drives (besides
    // the image files of "Disc Image Drives"), and the dialog run (returns its
    // result; the default runs CBackupProgressDialog through the runner).
    FolderPicker *m_pFolderPicker = nullptr; // null: the system's picker
    IModalRunner *m_pModalRunner = nullptr;  // null: the dialogs' own loops
    bool m_bScanSystemDrives = true;
    std::function<int(const BackupDownloadRequest &)> m_RunDialog;
    // The disc writer of the last download with "Copy to CD" (null before).
    CCdBurner *Burner() const { return m_pBurner.get(); }

    // A picked event from the recorded-event list, taken at the next activation.
    void SetJump(const JumpRecord &jump) { m_Jump = jump; }

    // Handlers (public for the tests, which drive them as the controls do).
    // With "Copy to CD" Start returns while the disc is prepared on a worker.
    void OnButtonStart();
    // True while Start's disc preparation runs.
    bool PreparingDisc() const { return m_bPreparingDisc; }
    void OnFilePath();
    void OnChangeBackupSize(const QString &text);
    void OnChangeChannel();
    void MakeBackupFileName();
    // "PLAY": after the pause, the player on the last file.
    void OnPlayBackupFile();

    QDateEdit *DateEdit() const { return m_pDate; }
    QTimeEdit *TimeEdit() const { return m_pTime; }
    QComboBox *DiskList() const { return m_pDisk; }
    QLineEdit *SizeEdit() const { return m_pSize; }
    QLineEdit *ChannelEdit() const { return m_pChannel; }
    QLineEdit *TargetEdit() const { return m_pTarget; }

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    void DoDataExchange(Ddx &dx) override;

private:
    // The target edit's text: the file, or 4103's text with no folder.
    QString TargetText() const;

    // The disc preparation at Start ("Copy to CD"): the burner's work runs on
    // the preparation's worker, and the download starts when it ends.
    void PrepareDisc(const std::filesystem::path &target);
    // The rest of Start: the request, the player, the progress dialog.
    void StartDownload(const std::filesystem::path &target, bool copyToCd);

    JumpRecord m_Jump;
    SheetBurnProgress m_BurnProgress{Context().progress};
    std::unique_ptr<CCdBurner> m_pBurner; // kept for the next download (the libraries stay open)
    // After the burner: it goes first and joins its worker, which uses the burner.
    std::unique_ptr<DiscWritePreparation> m_pDiscPreparation;
    bool m_bPreparingDisc = false;
    QDateEdit *m_pDate = nullptr;
    QTimeEdit *m_pTime = nullptr;
    QLineEdit *m_pSize = nullptr;
    QLineEdit *m_pChannel = nullptr;
    QComboBox *m_pDisk = nullptr;
    QLineEdit *m_pTarget = nullptr;
    QCheckBox *m_pDynamic = nullptr;
    QCheckBox *m_pCopyToCd = nullptr;
};

} // namespace vexlo
