// The program copy: copies the client, its data files and every skin bitmap
// from the program folder to a folder the user chose, and points the copy's
// Setting.ini at the copy's own folder (recordings, snapshots, alarm sound).
//
// CCopyProgramDlg ("Copy Program") shows the progress as "%3d%%" and enables
// OK when done. A failed copy is reported as a failure, never as completion.
#pragma once

#include "ui/dialog_worker.h"

#include <QDialog>

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vexlo {

// The files of a copy, relative to the program folder, in copy order: the
// program files, then the skins directly in "BMP/", then each skin folder
// ("BMP/CMOS/", "BMP/LOGIN/", ...), names in alphabetical order ignoring case.
std::vector<std::string> CopyProgramFileTable();

struct CopyProgramReport {
    bool refused = false;              // the destination is the source folder
    std::vector<std::string> failures; // names (and folders) that could not be copied or written
    size_t total = 0;
};

// Copies `table` from `source` to `destination` (each taken with one trailing
// "/"), each file with its bytes and permission bits (the programs keep their
// run bit), creating the folders the table needs, then writes "Record Path",
// "Snapshot Path" (the destination) and "Trigger Wav Path" (destination +
// "alarm.wav") into the destination's Setting.ini, keeping its other lines.
// `progress` receives (i + 1) * 100 / N after file i. A stop request ends the
// copy between files. Runs on any thread.
CopyProgramReport CopyProgramFiles(const std::string &source, const std::string &destination,
                                   const std::vector<std::string> &table, const std::function<void(int)> &progress,
                                   std::stop_token stop = {});

// The one message that reports a failed copy; empty when the copy succeeded.
std::string CopyProgramFailureText(const CopyProgramReport &report);

class CCopyProgramDlg : public QDialog {
    Q_OBJECT

public:
    CCopyProgramDlg(QWidget *parent, std::string sourceFolder, std::string destFolder,
                    std::vector<std::string> table = CopyProgramFileTable());
    ~CCopyProgramDlg() override;

    // Closing is refused while the copy runs.
    void reject() override;

    bool Done() const { return m_bDone; }
    const CopyProgramReport &Report() const { return m_report; }
    QLabel *PercentLabel() const { return m_pPercent; }
    QProgressBar *Progress() const { return m_pProgress; }
    QPushButton *OkButton() const { return m_pOk; }

private:
    void StartCopy();
    void SetPercent(int percent);
    void OnCopyFinished(CopyProgramReport report);

    std::string m_strSourceFolder;
    std::string m_strDestFolder;
    std::vector<std::string> m_table;
    QProgressBar *m_pProgress = nullptr;
    QLabel *m_pPercent = nullptr;
    QPushButton *m_pOk = nullptr;
    bool m_bDone = false;
    CopyProgramReport m_report;
    // The copy (last: its handlers use the members above); percentages arrive throttled.
    DialogWorker<CopyProgramReport, int> m_copy;
};

} // namespace vexlo
