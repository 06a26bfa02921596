#include "backup/core/backup_download.h"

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
        : m_request(request), m_stop(std::move(stop)), m_reports(reports),
          m_player(reports.player ? *reports.player : m_noPlayer)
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
            m_player.Error(kPlayerNetworkError);
            return kBackupConnectFailed;
        }
        if (!m_file.Open(m_request.target)) {
            m_socket.CloseNoThrow();
            m_player.Error(kPlayerFileError);
            return kBackupFileFailed;
        }
        Sheet(1);
        Sheet(2, 100);
        const int code = Transfer();
        m_socket.CloseNoThrow();
        if (code == kBackupStopped || code == kBackupNoData || code == kBackupDeviceAbort)
            m_player.Done(true);
        // The clear goes through even after a stop, so the sheet's bar never stays up.
        if (m_reports.sheet)
            m_reports.sheet(4, 0, {});
        if (code == kBackupComplete && m_request.copyToCd && m_reports.cd && !m_stop.stop_requested()) {
            Progress(kBackupWritingCd, 0);
            m_reports.cd->Burn(m_request.target, m_stop);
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
                m_player.Error(kPlayerNetworkError);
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
                    m_player.Data(m_total);
                    const uint8_t percent = BackupPercent(m_total, static_cast<uint32_t>(m_request.query.sizeMB));
                    Progress(kBackupProgress, percent);
                    Sheet(3, percent);
                } else if (event.kind == BlockEvent::Kind::End) {
                    if (m_reports.finished)
                        m_reports.finished->store(true);
                    if (m_total == 0)
                        return kBackupNoData;
                    m_player.Data(m_total);
                    m_player.Done(false);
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
        if (!m_player.LockFile(m_stop)) {
            m_bStoppedInLock = true;
            return false;
        }
        const bool ok = m_file.Write(data, length);
        m_player.UnlockFile();
        if (!ok) {
            m_player.Error(kPlayerFileError);
            return false;
        }
        m_total += length;
        return true;
    }

    int AppendFailure() const { return m_bStoppedInLock ? kBackupStopped : kBackupFileFailed; }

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
    BackupPlayerLink m_noPlayer;
    BackupPlayerLink &m_player;
    CBlockingSocket m_socket;
    AppendFile m_file;
    NetworkBkParser m_parser;
    uint64_t m_total = 0;
    bool m_bStoppedInLock = false;
};

} // namespace

int RunBackupDownload(const BackupDownloadRequest &request, std::stop_token stop, const BackupReports &reports)
{
    Download download(request, std::move(stop), reports);
    return download.Run();
}

} // namespace vexlo
