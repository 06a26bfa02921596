// The "Network Backup" page of the setup sheet: start date and time, size,
// channel, disk and folder of a backup download; "Start" checks them, makes
// the next free backup file (exclusively: an existing file is never
// truncated) and runs the download dialog.
#pragma once

#include "backup/core/backup_download.h"
#include "backup/core/search_list.h"
#include "setup/pages/setup_page.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace vexlo {

class FolderPicker;

// The device the download connects to, and this machine's address for the Host line.
struct BackupEndpoint {
    std::string deviceAddress;
    uint16_t webPort = 80;
    std::string localAddress;
};

class DownloadFilePage final : public SetupSheetPage {
public:
    explicit DownloadFilePage(const PageContext &context);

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

    // Seams: where the download goes, the folder picker, and the dialog run
    // (returns its result; the default runs CBackupProgressDialog modally).
    // The default: the device of the page context and the command channel's local address.
    std::function<BackupEndpoint()> m_Endpoint;
    FolderPicker *m_pFolderPicker = nullptr; // null: the system's picker
    std::function<int(const BackupDownloadRequest &)> m_RunDialog;

    // A picked event from the recorded-event list, taken at the next activation.
    void SetJump(const JumpRecord &jump) { m_Jump = jump; }

    // Handlers (public for the tests, which drive them as the controls do).
    void OnButtonStart();
    void OnFilePath();
    void OnChangeBackupSize(const QString &text);
    void OnChangeChannel();
    void MakeBackupFileName();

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

    JumpRecord m_Jump;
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
