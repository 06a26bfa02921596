#include "backup/core/backup_download.h"

#include "backup/core/player_link_message.h"
#include "core/sheet_progress.h"
#include "net/blocking_socket.h"
#include "platform/timings.h"

#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vexlo {

namespace {

// The target file, open for appending for the whole download.
class AppendFile {
public:
    ~AppendFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Empties the file the page made (or makes it again when it went).
    bool Open(const std::filesystem::path &path)
    {
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        return m_fd >= 0;
    }
    bool Write(const uint8_t *data, size_t length)
    {
        while (length > 0) {
            const ssize_t n = ::write(m_fd, data, length);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false; // ENOSPC and every other error: the data so far stay
            data += n;
            length -= static_cast<size_t>(n);
        }
        return true;
    }

private:
    int m_fd = -1;
};

class Download {
public:
    Download(const BackupDownloadRequest &request, std::stop_token stop, const BackupReports &reports)
        : m_request(request), m_stop(std::move(stop)), m_reports(reports), m_player(reports.player)
    {
    }

    int Run()
    {
        try {
            m_socket.Create();
            m_socket.SetStopToken(m_stop);
            m_socket.Connect(SocketAddress(m_request.deviceAddress.c_str(), m_request.webPort));
            const std::string text = NetworkBkRequest(m_request.query, m_request.localAddress);
            m_socket.SendAll(text.data(), static_cast<int>(text.size()), Ms(Timing::BackupSendTimeout));
        } catch (const CBlockingSocketException &) {
            m_socket.CloseNoThrow();
            if (m_stop.stop_requested())
                return kBackupStopped;
            PlayerError(kLinkNetworkError);
            return kBackupConnectFailed;
        }
        if (!m_file.Open(m_request.target)) {
            m_socket.CloseNoThrow();
            PlayerError(kLinkFileError);
            return kBackupFileFailed;
        }
        Sheet(1);
        Sheet(2, 100);
        const int code = Transfer();
        m_socket.CloseNoThrow();
        if (m_player && (code == kBackupStopped || code == kBackupNoData || code == kBackupDeviceAbort))
            m_player->NotifyDone(false);
        // The clear goes through even after a stop, so the sheet's bar never stays up.
        if (m_reports.sheet)
            m_reports.sheet(4, 0, {});
        if (code == kBackupComplete && m_request.copyToCd && m_reports.cd && !m_stop.stop_requested()) {
            Progress(kBackupWritingCd, 0);
            m_reports.cd->Burn(); // its own texts and the sheet's bar; Cancel aborts it
        }
        return m_stop.stop_requested() && code != kBackupComplete ? kBackupStopped : code;
    }

private:
    int Transfer()
    {
        std::vector<uint8_t> buffer(kReceiveBuffer);
        for (;;) {
            if (m_stop.stop_requested())
                return kBackupStopped;
            const int got = m_socket.Receive(buffer.data(), static_cast<int>(buffer.size()),
                                             Ms(Timing::BackupReceiveTimeout));
            if (got < 0) {
                if (m_stop.stop_requested())
                    return kBackupStopped;
                PlayerError(kLinkNetworkError);
                return kBackupReceiveFailed;
            }
            std::span<const uint8_t> input(buffer.data(), static_cast<size_t>(got));
            // Pieces of one block that lie side by side in the buffer go out in one write.
            const uint8_t *pending = nullptr;
            size_t pendingLength = 0;
            for (;;) {
                size_t used = 0;
                const BlockEvent event = m_parser.Next(input, &used);
                input = input.subspan(used);
                if (event.kind == BlockEvent::Kind::Data) {
                    if (pending && pending + pendingLength == event.data.data()) {
                        pendingLength += event.data.size();
                    } else {
                        if (pending && !Append(pending, pendingLength))
                            return AppendFailure();
                        pending = event.data.data();
                        pendingLength = event.data.size();
                    }
                    continue;
                }
                if (pending && !Append(pending, pendingLength))
                    return AppendFailure();
                pending = nullptr;
                pendingLength = 0;
                if (event.kind == BlockEvent::Kind::None)
                    break;
                if (event.kind == BlockEvent::Kind::BlockDone) {
                    if (m_stop.stop_requested())
                        return kBackupStopped;
                    if (m_player)
                        m_player->NotifyData(m_total);
                    const uint8_t percent = BackupPercent(m_total, static_cast<uint32_t>(m_request.query.sizeMB));
                    Progress(kBackupProgress, percent);
                    Sheet(3, percent);
                } else if (event.kind == BlockEvent::Kind::End) {
                    if (m_reports.finished)
                        m_reports.finished->store(true);
                    if (m_total == 0)
                        return kBackupNoData;
                    if (m_player)
                        m_player->NotifyDone(true); // the remainder, then DONE
                    return kBackupComplete;
                } else if (event.kind == BlockEvent::Kind::Abort) {
                    return kBackupDeviceAbort;
                }
                // Skipped: the next header follows at once.
            }
        }
    }

    bool Append(const uint8_t *data, size_t length)
    {
        bool ok = false;
        {
            // The player reads the file only between appends. An empty lock
            // (no player, or one that held it past the wait) still appends.
            const FileLock lock = m_player ? m_player->LockForAppend(m_stop) : FileLock{};
            if (m_stop.stop_requested()) {
                m_bStoppedInLock = true;
                return false;
            }
            ok = m_file.Write(data, length);
        }
        if (!ok) {
            PlayerError(kLinkFileError);
            return false;
        }
        m_total += length;
        return true;
    }

    int AppendFailure() const { return m_bStoppedInLock ? kBackupStopped : kBackupFileFailed; }

    void PlayerError(uint32_t code)
    {
        if (m_player)
            m_player->NotifyError(code);
    }
    void Progress(int code, int value)
    {
        if (m_reports.progress)
            m_reports.progress(code, value);
    }
    void Sheet(int32_t command, int32_t value = 0)
    {
        if (m_reports.sheet)
            m_reports.sheet(command, value, m_stop);
    }

    static constexpr size_t kReceiveBuffer = 64 * 1024;

    const BackupDownloadRequest &m_request;
    std::stop_token m_stop;
    const BackupReports &m_reports;
    IPlayerLink *const m_player;
    CBlockingSocket m_socket;
    AppendFile m_file;
    NetworkBkParser m_parser;
    uint64_t m_total = 0;
    bool m_bStoppedInLock = false;
};

} // namespace

void SheetBurnProgress::BurnProgress(int kind, int value)
{
    switch (kind) {
    case 0:
        SheetProgressHandle::Send(kProgressStart);
        SheetProgressHandle::Send(kProgressSetRange, 100);
        break;
    case 1:
        SheetProgressHandle::Send(kProgressSetPos, value);
        break;
    default:
        SheetProgressHandle::Send(kProgressClear);
        break;
    }
}

int RunBackupDownload(const BackupDownloadRequest &request, std::stop_token stop, const BackupReports &reports)
{
    Download download(request, std::move(stop), reports);
    return download.Run();
}

} // namespace vexlo
