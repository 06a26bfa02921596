// The "File Path" page of the setup sheet: the local record and snapshot
// folders and the alarm sound file. Nothing goes to the device; APPLY stores
// the three paths and creates the two folders (MySystemDialog).
#pragma once

#include "setup/pages/setup_page.h"

#include <functional>
#include <optional>
#include <string>

class QLineEdit;

namespace vexlo {

class FolderPicker;

class RecordPage final : public SetupSheetPage {
public:
    explicit RecordPage(const PageContext &context);
    void TakeLocalSettings() override;
    void ReturnLocalSettings() override;

    // "Record Path", "Snapshot Path" and "Trigger Wav Path"; the sheet puts them in and takes them back.
    std::string m_strRecordPath;
    std::string m_strSnapshotPath;
    std::string m_strAlarmAudioPath;

    // The folder picker of the two "Modify" buttons and the WAV file chooser
    // (nullopt: cancelled); tests put their own.
    FolderPicker *m_pFolderPicker;
    std::function<std::optional<std::string>(QWidget *parent)> m_fnPickWavFile;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(Ddx &dx) override;

private:
    void PickFolder(std::string &path);

    QLineEdit *m_pRecord = nullptr;
    QLineEdit *m_pSnapshot = nullptr;
    QLineEdit *m_pAlarmAudio = nullptr;
};

} // namespace vexlo
