// The network backup's download: one raw /NetworkBk.cgi request on a socket of
// its own, the block stream read from the reply's first byte, and every data
// block appended to the target file as it arrives. Runs on the backup dialog's
// worker; every wait (connect, send, receive, the player's file lock) also ends
// on the stop token, so a cancel ends it at once and it is joined, never killed.
//
// Results (the dialog's texts): 1 connect or send failed, 2 the file could not
// be written, 3 a receive failed or timed out, 4 the end came before any data,
// 5 complete, 7 the device aborted. A stop ends it with 0 and no result.
// Progress: 6 with the percent after each data block, 8 when the disc writing
// starts. Data received before a failure or a stop stays in the file.
#pragma once

#include "backup/core/backup_stream.h"
#include "backup/core/cd_burner.h"
#include "backup/core/player_link.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace vexlo {

class SheetProgressBlock;

enum BackupCode : int {
    kBackupStopped = 0,
    kBackupConnectFailed = 1,
    kBackupFileFailed = 2,
    kBackupReceiveFailed = 3,
    kBackupNoData = 4,
    kBackupComplete = 5,
    kBackupProgress = 6,
    kBackupDeviceAbort = 7,
    kBackupWritingCd = 8,
};

struct BackupDownloadRequest {
    std::string deviceAddress; // dotted IPv4
    uint16_t webPort = 80;
    std::string localAddress;  // the Host line
    NetworkBkQuery query;
    std::filesystem::path target; // made by the page (exclusively) before the start
    bool copyToCd = false;
};

// Where the download reports. Worker thread; none of these may wait for the UI thread.
struct BackupReports {
    // Codes 6 (value = percent) and 8.
    std::function<void(int code, int value)> progress;
    // The sheet's progress bar: 1 start, 2 range, 3 position, 4 clear.
    std::function<void(int32_t command, int32_t value)> sheet;
    // Set once the end block arrived (read by the dialog's cancel).
    std::atomic<bool> *finished = nullptr;
    // The player following the download (notices, the lock around each append); null: none.
    IPlayerLink *player = nullptr;
    // The disc written after a complete download when the request asks for it.
    IDiscWriter *cd = nullptr;
};

// The burn's progress on the setup sheet's bar (any thread): its start sets the
// range 100, each percent moves the bar, its end clears it (none: no bar).
class SheetBurnProgress final : public IBurnProgress {
public:
    explicit SheetBurnProgress(std::shared_ptr<SheetProgressBlock> bar) : m_pBar(std::move(bar)) {}
    void BurnProgress(int kind, int value) override;

private:
    std::shared_ptr<SheetProgressBlock> m_pBar;
};

// Runs one download; returns its result code (kBackupStopped after a stop).
int RunBackupDownload(const BackupDownloadRequest &request, std::stop_token stop, const BackupReports &reports);

} // namespace vexlo
