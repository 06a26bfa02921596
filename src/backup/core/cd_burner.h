// CCdBurner: writes the downloaded backup file (and, when asked, the player
// program) to a disc as one ISO 9660 session with Joliet and Rock Ridge names,
// volume "QZBackup", taking over the disc's last session. libburn drives the
// writer; libisofs builds the image; libisoburn reads the last session and
// keeps multi-session also on media that only emulate it (a stdio: drive, which
// writes an image file, is a drive like any other).
//
// The work on the medium runs in the disc work's process (disc_job_run.h):
// a drive or an image that stays silent longer than Timing::DiscAnswerWait
// ends that process and the call with "Device did not answer in time: " and
// the drive's name. The download itself is only read.
//
// Threads: the settings are made on the UI thread; Init and CheckDisc wait on
// the disc work and so run on a worker (the settings dialog's), never on the
// UI thread; Burn runs on the download thread; Abort comes from the UI thread
// (Cancel). A cancelled burn asks the drive to cancel and Burn returns once
// the drive is idle (or silent past the bound). Texts go through the Notifier,
// or back to the caller in the forms that collect them.
#pragma once

#include "backup/core/disc_job.h"

#include <atomic>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace vexlo {

// The burn's progress: kind 0 start, 1 percent (value), 2 end. The sheet's
// progress bar takes these (start and range 100, position, clear).
class IBurnProgress {
public:
    virtual ~IBurnProgress() = default;
    virtual void BurnProgress(int kind, int value) = 0;
};

// What the backup download calls after a finished download (download thread)
// and its Cancel (UI thread). The real form is CCdBurner.
class IDiscWriter {
public:
    virtual ~IDiscWriter() = default;
    // Writes the disc; 0 when nothing was attempted, 1 otherwise.
    virtual int Burn() = 0;
    // Asks a running burn to stop.
    virtual void Abort() = 0;
};

class CCdBurner final : public IDiscWriter {
public:
    CCdBurner();
    CCdBurner(const CCdBurner &) = delete;
    CCdBurner &operator=(const CCdBurner &) = delete;
    ~CCdBurner() override = default;

    // Renews the drive list: the system's drives (when `scanSystemDrives`)
    // and the configured image-file drives ("stdio:<file>"). 0 with its text
    // shown when not ready; the second form hands the texts back instead.
    int Init(const std::string &fileName, IBurnProgress *progress,
        const std::vector<std::string> &imageDrives, bool scanSystemDrives = true);
    int Init(const std::string &fileName, IBurnProgress *progress, const std::vector<std::string> &imageDrives,
        bool scanSystemDrives, std::vector<std::string> &texts, std::stop_token stop = {});
    const std::vector<DiscDrive> &Drives() const { return m_drives; }

    // The settings dialog's choice: drive, close disc, the name on the disc
    // (folder of the download + chosen name), the player appended.
    void SetChoice(int driveIndex, bool closeDisc, const std::string &burnFileName, bool appendPlayer);
    // The expected size in bytes (backup size in MB x 1,048,576).
    void SetExpectedSize(uint64_t bytes) { m_qwExpectedSize = bytes; }
    // The player program written beside the file when appended, and its name on the disc.
    void SetPlayerProgram(const std::string &path, const std::string &nameOnDisc);
    const std::string &SourceFile() const { return m_strSourceFile; }

    // 1 when the chosen drive and name are fit to write; 0 with its text
    // shown (or handed back). A stop ends the disc work at once: 0, no text.
    int CheckDisc();
    int CheckDisc(std::vector<std::string> &texts, std::stop_token stop = {});
    // Writes the session; 0 when nothing was attempted, 1 otherwise. The last
    // result (BurnResult) is kept for the caller: Ok only for a written
    // session, NotBurned when the write never began.
    int Burn() override;
    int LastResult() const { return m_iLastResult; }
    // Cancel: the running burn asks its drive to cancel.
    void Abort() override { m_bAbort = true; }
    int MediaKind() const { return m_iMediaKind; }
    // The disc work's program (vexlo_disc beside the running program).
    void SetWorkProgram(const std::string &path) { m_strWorkProgram = path; }

private:
    class Report;
    DiscJobRequest Request() const;
    // Runs one job of the disc work; texts go to `texts`.
    BurnOutcome RunJob(const std::string &job, const DiscDrive &drive, std::vector<std::string> &texts,
        bool relayProgress, std::stop_token stop = {});

    std::string m_strWorkProgram;
    bool m_bReady = false; // Init found a drive
    std::vector<DiscDrive> m_drives;
    std::atomic<bool> m_bAbort {false};
    int m_iMediaKind = 1;
    IBurnProgress *m_pProgress = nullptr;
    std::string m_strBurnFileName;
    std::string m_strSourceFile;
    std::string m_strPlayerPath;
    std::string m_strPlayerName;
    bool m_bCloseDisc = false;
    bool m_bAppendPlayer = false;
    int m_iDriveIndex = 0;
    uint64_t m_qwExpectedSize = 0;
    int m_iLastResult = static_cast<int>(BurnResult::NotBurned);
};

} // namespace vexlo
