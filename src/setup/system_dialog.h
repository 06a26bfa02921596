// MySystemDialog: the device setup sheet, a modeless window of the main window.
// The main window builds it when its setup command has read the device's
// configuration, fills the fields below, creates its window, and deletes it
// at the next setup command, at disconnect or when it goes itself. The sheet
// clears the open flag (AppState::m_lSystemDialogOpen) when its window closes
// or is destroyed; the object itself stays until the main window deletes it.
//
// UI thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QCloseEvent;

namespace vexlo {

class MySystemDialog : public QDialog {
    Q_OBJECT

public:
    // `title` (the main window passes text 3027), the parent window, and the
    // page shown first. No window is shown until Create.
    MySystemDialog(const QString &title, QWidget *parent, int selectPage = 0);
    // Destroys the window and its pages; the open flag becomes 0.
    ~MySystemDialog() override;

    // Shows the sheet modeless, owned by `parent`. 1.
    int Create(QWidget *parent);

    int SelectedPage() const { return m_iSelectPage; }

    // Filled by the main window before Create: the "Record Path", "Snapshot
    // Path" and "Trigger Wav Path" settings, "Turbo repeat step" minus 1, the
    // alarm-record flag in effect ("Alarm Trigger Record") and the stored
    // setting it is recomputed from ("RETR Alarm Record").
    std::string m_strRecordPath;
    std::string m_strSnapshotPath;
    std::string m_strTriggerWavPath;
    int32_t m_iTurboStep = 0;
    uint8_t m_byAlarmTriggerRecord = 0;
    int32_t m_iRetrAlarmRecord = 0;

protected:
    // OnClose: the window closed by the user (its close, or Escape).
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    static void ClearOpenFlag();

    int m_iSelectPage = 0;
};

} // namespace vexlo
