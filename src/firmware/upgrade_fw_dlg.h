// CUpgradeFWDlg: the modal "Upgrade Firware" window that the login window
// opens for an administrator. It shows the device's firmware version, lets the
// user pick the new firmware (an image file for families B, C and D, a folder
// of part files for family A), reads it, asks the user to confirm what goes to
// the device, runs the family's upload road on its dialog worker, shows the
// progress, and closes when the road ends it. Cancel (or Escape) stops the
// road, tells the device and closes; while a road runs nothing else closes
// the window.
//
// Every exchange with the device runs off the UI thread, so that a slow or
// silent device never holds the window: the road on the road worker, family
// A's version read (started when the window opens) and the cancel request on
// the exchange worker. While the version read runs, Find and Upgrade take no
// press (the road follows the read, as it did when the read held the
// window's opening); Cancel stops the read at its next wait and sends the
// cancel. While the cancel runs the window takes no command; when it ends,
// "Upgrade" is enabled again and the window closes. A close from outside
// during the cancel (the window manager's, the program's end) stops it at
// its next wait, joins the worker and closes at once.
//
// Threads: the window lives on the UI thread; the road runs on the window's
// dialog worker with copies of the firmware and the device's address, and
// reports back through it; the exchange worker gets copies of the session id
// and the road. The workers are the last members: they are stopped and joined
// before anything they were handed goes.
#pragma once

#include "core/helpers.h"
#include "firmware/core/firmware_upload.h"
#include "ui/dialog_worker.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vexlo {

class FolderPicker;

// The two pickers, so that tests can answer in place of a person.
class UpgradeDialogServices {
public:
    virtual ~UpgradeDialogServices() = default;
    // The open-file dialog ("Kernel Firmware files (*.BIN)"), starting in
    // `initialFolder` (empty: the system's default); the chosen path.
    virtual std::optional<std::string> PickFirmwareFile(QWidget *parent, const std::string &initialFolder);
    // The folder picker; the chosen folder.
    virtual std::optional<std::string> PickFolder(QWidget *parent, const std::string &startPath);
    // Reads the chosen image file (ReadFirmwareImageFile). Called on the
    // window's exchange worker, which a file system that does not answer holds.
    virtual ImageReadResult ReadImageFile(const std::string &path);
};

// What the window works with, given by the window that opens it (the login
// window, right after its login) on the UI thread.
struct UpgradeDialogContext {
    // The device the roads upload to.
    std::string deviceAddress;
    uint16_t webPort = 0;
    ModelFamily family = ModelFamily::None;
    std::string productId;
    std::string firmware; // str_FWVersion
    // The login's session id ("Cookie" of every request; empty: none).
    std::string sessionId;
    // The settings "Upgrade FW Path" and "Upgrade DVR FW Path", edited in place.
    std::string *upgradeFWPath = nullptr;
    std::string *upgradeDvrFWPath = nullptr;
    // Writes Setting.ini (when an upload starts).
    std::function<void()> saveSettings;
    UpgradeDialogServices *services = nullptr; // null: the real pickers
};

// How an exchange of the window other than the road ended (UI thread).
struct UpgradeExchangeEnd {
    enum class Kind { VersionRead, Cancel, FileRead };
    Kind kind = Kind::Cancel;
    std::optional<std::string> version; // VersionRead: the device's text; none when the read failed
    // FileRead: the text id of the failure (0: read), what was read and the
    // confirmation's lines (with the hashes).
    int textId = 0;
    std::shared_ptr<const FirmwareImage> image; // the image roads
    std::shared_ptr<const FirmwareParts> parts; // the part roads
    std::vector<FirmwareFileLine> lines;
};

// What the road reports: "Upgrade" disabled once asked for, the latest percentage (-1: none yet).
struct UpgradeProgress {
    bool upgradeDisabled = false;
    int percent = -1;
};

class CUpgradeFWDlg : public QDialog {
    Q_OBJECT

public:
    // Control ids.
    enum : int {
        IDC_VERSION = 1385,
        IDC_FILE_PATH = 1387,
        IDC_FIND = 1386,
        IDC_PROGRESS = 1389,
        IDC_UPGRADE = 1388,
        IDC_CANCEL = 1392,
        IDC_PART_SEL = 1195,
        IDC_SUCCESS = 1068,
        IDC_PATH_LABEL = 1459,
    };

    CUpgradeFWDlg(QWidget *parent, UpgradeDialogContext context);
    ~CUpgradeFWDlg() override;

    // The buttons.
    void OnFindFirmwareFile();
    void OnFwdlgUpgrade();
    // Cancel and Escape: stop the road, send its cancel request, close with 0.
    void OnCancel();

    // Enter closes only while no road runs; Escape is Cancel.
    void accept() override;
    void reject() override;

    UpgradeRoad Road() const { return m_road; }
    bool Uploading() const { return m_worker.Pending(); }
    // The version read, the firmware's read or the cancel runs (until what
    // follows it has run).
    bool Exchanging() const { return m_bReadingVersion || m_bReadingFile || m_bCancelling; }
    const std::string &Version() const { return m_strVersion; }
    const std::string &FilePath() const { return m_strFilePath; }
    QWidget *Control(int id) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Prepares the controls, the version and the default path.
    void OnInitDialog();
    void UpdateControls();
    // The chosen firmware has been read on the exchange worker: the failure's
    // text, or the confirmation and the road.
    void OnFirmwareRead(UpgradeExchangeEnd read);
    bool Confirm(const std::vector<FirmwareFileLine> &lines);
    void StartRoad(std::function<UpgradeOutcome(const UpgradeTarget &, UpgradeReport &, std::stop_token)> road);
    void OnUpgradeProgress(UpgradeProgress progress);
    void OnUpgradeEnd(UpgradeOutcome outcome);
    void OnExchangeEnd(UpgradeExchangeEnd end);
    // The version and the part folder of family A, from the read.
    void ShowDeviceVersion(const std::optional<std::string> &version);
    // Cancel's end: "Upgrade" enabled, the window closed with 0.
    void EndCancel();
    UpgradeDialogServices &Services();

    UpgradeDialogContext m_context;
    UpgradeRoad m_road;
    PartTable m_partTable;
    std::string m_strVersion;
    std::string m_strFilePath;
    QLabel *m_pVersion = nullptr;
    QLabel *m_pPathLabel = nullptr;
    QLineEdit *m_pFilePath = nullptr;
    QPushButton *m_pFind = nullptr;
    QProgressBar *m_ctrlProgress = nullptr;
    QPushButton *m_pUpgrade = nullptr;
    QPushButton *m_pCancel = nullptr;
    QComboBox *m_pPartSel = nullptr;
    QPushButton *m_pSuccess = nullptr;
    bool m_bReadingVersion = false; // family A's version read runs
    bool m_bReadingFile = false;    // the chosen image or part folder is read
    bool m_bCancelling = false;     // the cancel request runs
    // Last: stopped and joined first, before the members they report to.
    DialogWorker<UpgradeExchangeEnd> m_exchange;
    DialogWorker<UpgradeOutcome, UpgradeProgress> m_worker;
};

} // namespace vexlo
