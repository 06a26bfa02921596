// CDiscWriteSettingDialog ("Write CD Setting"): the drive, "Close Disc",
// "Append Player " and the name the download gets on the disc, asked at Start
// before the download. A thin dialog over DiscWriteSettings; the checks run in
// CCdBurner::CheckDisc. DiscWritePreparation is the Start's preparation loop:
// Init, the dialog, the check, the dialog again while the check refuses.
//
// UI thread only. The burner's Init and CheckDisc run on the dialog worker;
// their results come back to a result handler on the UI thread, which keeps
// painting meanwhile with the parent disabled.
#pragma once

#include "backup/core/cd_burner.h"
#include "ui/dialog_worker.h"
#include "ui/modal_runner.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace vexlo {

// The dialog's values.
struct DiscWriteSettings {
    std::vector<std::string> driveNames;
    int driveIndex = 0;
    bool closeDisc = false;
    bool appendPlayer = false;
    int mediaKind = 1;
    std::string sourceFile; // full path of the download
    std::string folder; // its folder, with the trailing "/"
    std::string fileName; // the name on the disc (initially the download's name)
    uint64_t expectedSize = 0;
};

// Fills the values from the download and the burner's drives; false when there
// is no drive.
bool FillDeviceList(DiscWriteSettings &s, const std::string &sourceFile, const std::vector<DiscDrive> &drives,
    int mediaKind, uint64_t expectedSize, bool closeOption);

class CDiscWriteSettingDialog final : public QDialog {
    Q_OBJECT

public:
    enum : int {
        IDC_SOURCE_FILE = 1040,
        IDC_FILE_NAME = 1041,
        IDC_CANCEL_WRITING = 1068,
        IDC_DRIVES = 1195,
        IDC_CLOSE_DISC = 1506,
        IDC_IMPORT_LAST_SESSION = 1507,
        IDC_MEDIA_CD = 1508,
        IDC_MEDIA_DVD = 1509,
        IDC_APPEND_PLAYER = 1510,
    };

    // `storeCloseOption` keeps "Close Disc" in "Write CD Close Option" each time it is toggled;
    // `uiScale` sizes the dialog and its controls (dialog units).
    CDiscWriteSettingDialog(DiscWriteSettings settings, std::function<void(bool)> storeCloseOption,
        QWidget *parent = nullptr, float uiScale = 1.0f);

    // The values as the controls hold them (after OK).
    const DiscWriteSettings &Settings() const { return m_settings; }
    QWidget *Control(int id) const;

private:
    void ReadControls();

    DiscWriteSettings m_settings;
    std::function<void(bool)> m_storeCloseOption;
    QComboBox *m_drives = nullptr;
    QCheckBox *m_closeDisc = nullptr;
    QCheckBox *m_appendPlayer = nullptr;
    QLineEdit *m_fileName = nullptr;
};

// The burner's answer and the texts it has for the user.
struct DiscWorkResult {
    int answer = 0;
    std::vector<std::string> texts;
};

// The preparation at Start for "Copy to CD". Start runs the burner's Init on
// the worker; its texts follow on the UI thread, then 4119 when the burner
// cannot start, else the settings dialog, then CheckDisc on the worker, the
// dialog again while the check refuses. `done(ready)` ends it on the UI
// thread: true when the disc is to be written after the download (the burner
// then holds the choice). The parent is disabled while the worker runs.
// Destroying it stops and joins the worker (the burner must outlive it); done
// is not called then.
class DiscWritePreparation {
public:
    struct Request {
        std::string targetFile;
        uint64_t backupSizeMb = 0;
        std::vector<std::string> imageDrives;
        bool closeOption = false;
        bool scanSystemDrives = true;
        float uiScale = 1.0f; // sizes the settings dialog (dialog units)
    };
    DiscWritePreparation(CCdBurner &burner, IBurnProgress *progress, IModalRunner &runner, QWidget *parent);

    // Starts a preparation; one at a time.
    void Start(Request request, std::function<void(bool ready)> done);
    // True from Start until done has been called.
    bool Running() const { return static_cast<bool>(m_done); }
    // "Close Disc" as last chosen (the setting to store).
    bool CloseOption() const { return m_request.closeOption; }

private:
    enum class Step { Init, Check };
    void RunWork(Step step);
    void OnWorkDone(DiscWorkResult result);
    void AskSettings();
    void Finish(bool ready);

    CCdBurner &m_burner;
    IBurnProgress *const m_progress;
    IModalRunner &m_runner;
    const QPointer<QWidget> m_parent; // may go first (the page's window)
    Request m_request;
    Step m_step = Step::Init;
    std::function<void(bool)> m_done;
    // Last: its handler uses the members above; the destructor joins it first.
    DialogWorker<DiscWorkResult> m_worker;
};

} // namespace vexlo
