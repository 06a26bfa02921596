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

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>

namespace vexlo {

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

// What the player following the download is told, and the lock it reads the
// file under. The default does nothing and never blocks.
class BackupPlayerLink {
public:
    virtual ~BackupPlayerLink() = default;
    virtual void Started() {}
    // `total` bytes are in the file now.
    virtual void Data(uint64_t /*total*/) {}
    // The download ended: normally (false), or empty, aborted or cancelled (true).
    virtual void Done(bool /*abnormal*/) {}
    // 0xF0000002 network, 0xF0000003 file.
    virtual void Error(uint32_t /*code*/) {}
    // Taken around every append; false when `stop` came first.
    virtual bool LockFile(std::stop_token /*stop*/) { return true; }
    virtual void UnlockFile() {}
};

// The disc writer run after a complete download when "Copy to CD" is set.
// The default writes nothing.
class BackupCdWriter {
public:
    virtual ~BackupCdWriter() = default;
    virtual void Burn(const std::filesystem::path & /*file*/, std::stop_token /*stop*/) {}
    // From the UI thread: ends a burn under way.
    virtual void Abort() {}
};

inline constexpr uint32_t kPlayerNetworkError = 0xF0000002;
inline constexpr uint32_t kPlayerFileError = 0xF0000003;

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
    std::function<void(int32_t command, int32_t value, std::stop_token stop)> sheet;
    // Set once the end block arrived (read by the dialog's cancel).
    std::atomic<bool> *finished = nullptr;
    BackupPlayerLink *player = nullptr;
    BackupCdWriter *cd = nullptr;
};

// Runs one download; returns its result code (kBackupStopped after a stop).
int RunBackupDownload(const BackupDownloadRequest &request, std::stop_token stop, const BackupReports &reports);

} // namespace vexlo
