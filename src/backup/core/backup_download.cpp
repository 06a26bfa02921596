#include "backup/core/backup_download.h"

#include "backup/core/player_link_message.h"
#include "net/blocking_socket.h"
#include "platform/handle.h"
#include "platform/timings.h"
#include "setup_core/sheet_progress.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <span>
#include <vector>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace vexlo {

namespace {

// The target file, open for appending for the whole download.
class AppendFile {
public:
    // Empties the file the page made (or makes it again when it went).
    bool Open(const std::filesystem::path &path)
    {
        m_fd.Reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644));
        return static_cast<bool>(m_fd);
    }
    // Writes the pieces in order (`pieces` is used up); `*written` grows by
    // every byte that reached the file, also when a later one fails.
    bool Write(std::span<iovec> pieces, uint64_t *written)
    {
        while (!pieces.empty()) {
            const int count = static_cast<int>(std::min<size_t>(pieces.size(), IOV_MAX));
            const ssize_t n = ::writev(m_fd.Get(), pieces.data(), count);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false; // ENOSPC and every other error: the data so far stay
            *written += static_cast<uint64_t>(n);
            // Past what went out: whole pieces, then the front of a short one.
            size_t left = static_cast<size_t>(n);
            while (!pieces.empty() && left >= pieces.front().iov_len) {
                left -= pieces.front().iov_len;
                pieces = pieces.subspan(1);
            }
            if (left > 0) {
                pieces.front().iov_base = static_cast<uint8_t *>(pieces.front().iov_base) + left;
                pieces.front().iov_len -= left;
            }
        }
        return true;
    }

private:
    UniqueFd m_fd;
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
            m_reports.sheet(4, 0);
        if (code == kBackupComplete && m_request.copyToCd && m_reports.cd && !m_stop.stop_requested()) {
            Progress(kBackupWritingCd, 0);
            m_reports.cd->Burn(); // its own texts and the sheet's bar; Cancel aborts it
        }
        return m_stop.stop_requested() && code != kBackupComplete ? kBackupStopped : code;
    }

private:
    // One receive at a time: its data pieces are staged (they stay in the
    // receive buffer), written with one call, and only then are its completed
    // blocks announced (the player reads up to the totals it is told, the
    // percent follows the file). Nothing stays staged across a receive, so a
    // device that pauses, drops or aborts, a stop and the end all find every
    // byte received so far in the file.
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
            const BlockEvent::Kind last = Stage(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(got)));
            const bool written = Flush();
            // The blocks wholly in the file are announced, also before a write failure.
            if (!Announce())
                return kBackupStopped;
            if (!written) {
                PlayerError(kLinkFileError);
                return kBackupFileFailed;
            }
            // A block longer than a receive (the device's blocks are not
            // bounded here) moves the bar with its bytes, not only at its end.
            if (m_total > m_qwShown)
                ShowPercent(m_total);
            if (last == BlockEvent::Kind::End) {
                if (m_reports.finished)
                    m_reports.finished->store(true);
                if (m_total == 0)
                    return kBackupNoData;
                if (m_player)
                    m_player->NotifyDone(true); // the remainder, then DONE
                return kBackupComplete;
            }
            if (last == BlockEvent::Kind::Abort)
                return kBackupDeviceAbort;
        }
    }

    // Parses one receive: the data pieces and the ends of the completed blocks
    // are staged. Returns End or Abort when the stream ended in it, else None.
    BlockEvent::Kind Stage(std::span<const uint8_t> input)
    {
        for (;;) {
            size_t used = 0;
            const BlockEvent event = m_parser.Next(input, &used);
            input = input.subspan(used);
            switch (event.kind) {
            case BlockEvent::Kind::Data: {
                // Pieces that lie side by side in the buffer (one block's) make one.
                iovec *previous = m_pieces.empty() ? nullptr : &m_pieces.back();
                if (previous && static_cast<const uint8_t *>(previous->iov_base) + previous->iov_len ==
                                    event.data.data())
                    previous->iov_len += event.data.size();
                else
                    m_pieces.push_back({const_cast<uint8_t *>(event.data.data()), event.data.size()});
                m_qwStaged += event.data.size();
                break;
            }
            case BlockEvent::Kind::BlockDone:
                m_blockEnds.push_back(m_total + m_qwStaged);
                break;
            case BlockEvent::Kind::Skipped:
                break; // the next header follows at once
            case BlockEvent::Kind::None:
            case BlockEvent::Kind::End:
            case BlockEvent::Kind::Abort:
                return event.kind;
            }
        }
    }

    // Writes what is staged, with the player's lock held around the write. A
    // stop that ends the wait for the lock still writes: the player reads only
    // the bytes it was told of, and it is told of none of these.
    bool Flush()
    {
        if (m_pieces.empty())
            return true;
        bool ok = false;
        {
            // An empty lock (no player, or one that held it past the wait) still writes.
            const FileLock lock = m_player ? m_player->LockForAppend(m_stop) : FileLock{};
            ok = m_file.Write(m_pieces, &m_total);
        }
        m_pieces.clear();
        m_qwStaged = 0;
        return ok;
    }

    // The notices of the staged blocks whose bytes are all in the file, in
    // order; false when a stop ended them.
    bool Announce()
    {
        for (const uint64_t end : m_blockEnds) {
            if (end > m_total)
                break; // not written: a write failed
            if (m_stop.stop_requested()) {
                m_blockEnds.clear();
                return false;
            }
            if (m_player)
                m_player->NotifyData(end);
            Progress(kBackupProgress, BackupPercent(end, static_cast<uint32_t>(m_request.query.sizeMB)));
            ShowPercent(end);
        }
        m_blockEnds.clear();
        return true;
    }

    // The sheet's bar at the percent of `total` bytes in the file. It never
    // steps back: a block's end may lie behind bytes the bar already showed
    // (the receive that ended it also held the next block's start).
    void ShowPercent(uint64_t total)
    {
        m_qwShown = std::max(m_qwShown, total);
        const int percent = BackupPercent(total, static_cast<uint32_t>(m_request.query.sizeMB));
        if (percent < m_iShownPercent)
            return;
        m_iShownPercent = percent;
        Sheet(3, percent);
    }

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
            m_reports.sheet(command, value);
    }

    // One receive, one write and one lock per this many bytes at most: the
    // fewer calls per byte, the closer to a plain copy from socket to file.
    static constexpr size_t kReceiveBuffer = 256 * 1024;

    const BackupDownloadRequest &m_request;
    std::stop_token m_stop;
    const BackupReports &m_reports;
    IPlayerLink *const m_player;
    CBlockingSocket m_socket;
    AppendFile m_file;
    NetworkBkParser m_parser;
    uint64_t m_total = 0; // bytes in the file
    uint64_t m_qwShown = 0; // the bytes of the bar's last percent
    int m_iShownPercent = -1; // the bar's last percent; -1 none yet
    // What the current receive brought, until it is written and announced:
    // pieces of the receive buffer, their length, and the file's total at the
    // end of each block completed in it. Bounded by the buffer.
    std::vector<iovec> m_pieces;
    uint64_t m_qwStaged = 0;
    std::vector<uint64_t> m_blockEnds;
};

} // namespace

void SheetBurnProgress::BurnProgress(int kind, int value)
{
    if (!m_pBar)
        return;
    switch (kind) {
    case 0:
        m_pBar->Send(kProgressStart);
        m_pBar->Send(kProgressSetRange, 100);
        break;
    case 1:
        m_pBar->Send(kProgressSetPos, value);
        break;
    default:
        m_pBar->Send(kProgressClear);
        break;
    }
}

int RunBackupDownload(const BackupDownloadRequest &request, std::stop_token stop, const BackupReports &reports)
{
    Download download(request, std::move(stop), reports);
    return download.Run();
}

} // namespace vexlo
