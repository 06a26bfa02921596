#include "backup/core/player_link.h"

#include "backup/core/player_link_message.h"
#include "core/notifier.h"
#include "core/trace_log.h"
#include "platform/process.h"
#include "platform/timings.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vexlo {
namespace {

constexpr int kPlayerFailedText = 4108;
constexpr int kPlayerWindowFailedText = 4113;
constexpr uint64_t kDefaultReportStep = 102400;

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

CPlayerLink::CPlayerLink(std::string program)
    : m_strProgram(std::move(program))
{
}

CPlayerLink::~CPlayerLink()
{
    Drop();
    m_listenFd.Reset();
    if (!m_strSocketPath.empty())
        ::unlink(m_strSocketPath.c_str());
    if (!m_strFolder.empty())
        ::rmdir(m_strFolder.c_str());
}

bool CPlayerLink::EnsureFolder()
{
    if (m_strFolder.empty())
        m_strFolder = MakePrivateFolder("vexlo-player-");
    return !m_strFolder.empty();
}

// Removes the file `path` names, if any, and gives a fresh random name in the
// private folder ("" on failure).
std::string CPlayerLink::FreshPath(std::string &path, const char *prefix, const char *suffix)
{
    if (!path.empty())
        ::unlink(path.c_str());
    path.clear();
    const std::string name = RandomHex(8);
    if (!EnsureFolder() || name.empty())
        return {};
    return m_strFolder + "/" + prefix + name + suffix;
}

bool CPlayerLink::NewLockFile()
{
    const std::string path = FreshPath(m_strLockPath, "NETWORKBK_", ".lock");
    if (path.empty())
        return false;
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd)
        return false;
    m_strLockPath = path;
    return true;
}

bool CPlayerLink::Listen()
{
    m_listenFd.Reset();
    const std::string path = FreshPath(m_strSocketPath, "link-", ".sock");
    sockaddr_un address {};
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd || ::bind(fd.Get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(fd.Get(), 4) != 0)
        return false;
    m_strSocketPath = path;
    m_listenFd = std::move(fd);
    return true;
}

// Waits for the started player's connection and its hello. The connection must
// come from process `pid` under our user id, and the hello must name `pid`.
PlayerLinkStart CPlayerLink::AcceptPlayer(int pid, std::stop_token stop)
{
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake)
        return PlayerLinkStart::NoHello;
    const int wakeFd = wake.Get();
    std::stop_callback onStop(stop, [wakeFd] { ::eventfd_write(wakeFd, 1); });
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(Ms(Timing::PlayerHelloWait));

    // Polls `fd` for input together with the wake and the player's end.
    auto waitFor = [&](int fd) -> PlayerLinkStart {
        for (;;) {
            if (stop.stop_requested())
                return PlayerLinkStart::Stopped;
            pollfd p[3] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}, {m_processFd.Get(), POLLIN, 0}};
            const int n = ::poll(p, m_processFd ? 3 : 2, RemainingMs(deadline));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return PlayerLinkStart::NoHello; // time-out (or a failed poll)
            if (p[1].revents)
                return PlayerLinkStart::Stopped;
            if (p[0].revents)
                return PlayerLinkStart::Linked;
            if (p[2].revents)
                return PlayerLinkStart::NoHello; // the player ended before it reported
        }
    };

    PlayerLinkStart r = waitFor(m_listenFd.Get());
    if (r != PlayerLinkStart::Linked)
        return r;
    UniqueFd conn(::accept4(m_listenFd.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!conn)
        return PlayerLinkStart::WrongPeer;
    ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(conn.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.pid != pid
        || peer.uid != ::getuid()) {
        DebugTraceLine("Player link: a connection from another process was refused");
        return PlayerLinkStart::WrongPeer;
    }
    LinkRecordStream stream;
    for (;;) {
        r = waitFor(conn.Get());
        if (r != PlayerLinkStart::Linked)
            return r;
        char buffer[256];
        const ssize_t got = ::recv(conn.Get(), buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return PlayerLinkStart::NoHello; // closed before its hello
        stream.Append(buffer, static_cast<size_t>(got));
        LinkRecord record;
        const LinkParse parsed = stream.Next(record);
        if (parsed == LinkParse::Incomplete)
            continue;
        if (parsed == LinkParse::Bad || record.type != LinkType::Hello
            || record.value != static_cast<uint64_t>(pid))
            return PlayerLinkStart::WrongPeer;
        // Anything the player sent behind its hello is left to the reader: a
        // player sends nothing before it was told the lock file.
        break;
    }
    std::lock_guard lock(m_sendMutex);
    m_connFd = std::move(conn);
    return PlayerLinkStart::Linked;
}

bool CPlayerLink::PeerGone() const
{
    return !m_bLinked.load() || ProcessEnded(m_pid, m_processFd.Get());
}

void CPlayerLink::Drop()
{
    // Order: wake the reader (its wake descriptor, and shutdown for a wait on
    // the connection), join it, then close the connection and the descriptors
    // it polled.
    if (m_readerWakeFd)
        ::eventfd_write(m_readerWakeFd.Get(), 1);
    {
        std::lock_guard lock(m_sendMutex);
        if (m_connFd)
            ::shutdown(m_connFd.Get(), SHUT_RDWR);
    }
    m_reader.Stop(Ms(Timing::PlayerLinkStopWait), [](std::string_view name, uint32_t waitMs) {
        DebugTraceLine(std::string(name) + " still running after " + std::to_string(waitMs) + " ms");
    });
    {
        std::lock_guard lock(m_sendMutex);
        m_connFd.Reset();
    }
    m_readerWakeFd.Reset();
    m_bLinked = false;
    m_processFd.Reset();
    m_pid = 0;
    // A player that has ended meanwhile leaves no zombie; one that still runs
    // is reaped when it ends (the application's reaper) or by a later start.
    ReapEndedChildren();
    if (!m_strLockPath.empty())
        ::unlink(m_strLockPath.c_str());
    m_strLockPath.clear();
}

PlayerLinkStart CPlayerLink::Start(bool dynamicDownload, const std::string &targetPath, std::stop_token stop)
{
    if (m_pid != 0 && PeerGone())
        Drop();
    if (!dynamicDownload) {
        Drop();
        return PlayerLinkStart::Off;
    }
    if (m_bPlayerStarted && m_pid != 0 && m_bLinked.load()) {
        // The player of an earlier download still runs: it plays the new file
        // under the same lock file.
        if (Send(BuildLinkPath(LinkType::Path, targetPath)))
            return PlayerLinkStart::Reused;
        Drop(); // it stopped listening: start a new one
    }

    Drop();
    if (!NewLockFile()) {
        GetNotifier().ShowMessage("Create mutex error");
        return PlayerLinkStart::LockFailed;
    }
    if (!Listen()) {
        DebugTraceLine("Player link: no socket for the player");
        ShowTextId(kPlayerFailedText);
        return PlayerLinkStart::SpawnFailed;
    }
    WatchedProcess started = SpawnProgramWatched(
        m_strProgram, {targetPath, "DYNAMICLOAD=1"}, {std::string(kSocketVariable) + "=" + m_strSocketPath});
    if (!started.result.ok) {
        DebugTraceLine("The player could not be started: " + started.result.error);
        ShowTextId(kPlayerFailedText);
        return PlayerLinkStart::SpawnFailed;
    }
    m_bPlayerStarted = true;
    m_processFd = std::move(started.processFd);
    const PlayerLinkStart r = AcceptPlayer(started.result.pid, stop);
    // One player per socket: nobody else may connect later.
    m_listenFd.Reset();
    ::unlink(m_strSocketPath.c_str());
    m_strSocketPath.clear();
    if (r != PlayerLinkStart::Linked) {
        m_processFd.Reset();
        ReapEndedChildren(); // a player that ended before its hello
        if (r == PlayerLinkStart::WrongPeer)
            ShowTextId(kPlayerWindowFailedText);
        else if (r == PlayerLinkStart::NoHello)
            ShowTextId(kPlayerFailedText);
        return r;
    }
    m_pid = started.result.pid;
    m_readerWakeFd.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    m_bLinked = true;
    m_reader = NamedThread("PlayerLink", [this](std::stop_token s) { ReaderBody(s); });
    if (!Send(BuildLinkPath(LinkType::Lock, m_strLockPath)))
        DebugTraceLine("Player link: the lock file could not be handed over");
    return PlayerLinkStart::Linked;
}

void CPlayerLink::BeginDownload()
{
    m_bReports = false;
    m_bStopped = false;
    m_qwReportStep = 0;
    m_bLockTimedOut = false;
    m_qwTotal = 0;
    m_qwLastReported = 0;
    if (m_bLinked.load())
        Send(BuildLinkRecord(LinkType::Start));
}

FileLock CPlayerLink::LockForAppend(std::stop_token stop)
{
    FileLock lock;
    if (m_strLockPath.empty() || m_bLockTimedOut.load())
        return lock;
    const LockResult r = lock.Acquire(m_strLockPath, Ms(Timing::PlayerLockWait), stop);
    if (r == LockResult::Timeout) {
        // The player holds the lock past the wait: write on without it and stop
        // telling the player, which no longer answers.
        DebugTraceLine("Player link: the player held the lock file past the wait");
        m_bLockTimedOut = true;
        m_bStopped = true;
    }
    return lock;
}

void CPlayerLink::NotifyData(uint64_t total)
{
    m_qwTotal = total;
    if (Reporting() && total > m_qwLastReported + m_qwReportStep.load()) {
        Send(BuildLinkRecord(LinkType::Data, total - m_qwLastReported));
        m_qwLastReported = total;
    }
}

void CPlayerLink::NotifyDone(bool complete)
{
    if (!Reporting())
        return;
    if (complete && m_qwTotal > m_qwLastReported) {
        Send(BuildLinkRecord(LinkType::Data, m_qwTotal - m_qwLastReported));
        m_qwLastReported = m_qwTotal;
    }
    Send(BuildLinkRecord(LinkType::Done, complete ? 0 : 1));
}

void CPlayerLink::NotifyError(uint32_t code)
{
    if (m_bLinked.load())
        Send(BuildLinkRecord(LinkType::Error, code));
}

bool CPlayerLink::PlayerFollows() const
{
    return Reporting();
}

// Sends one record within the send time-out. A player that does not take it in
// time (or has gone) loses the link: the reader is woken by the shutdown.
bool CPlayerLink::Send(std::string_view record)
{
    std::lock_guard lock(m_sendMutex);
    if (!m_connFd || !m_bLinked.load())
        return false;
    const Clock::time_point deadline
        = Clock::now() + std::chrono::milliseconds(Ms(Timing::PlayerSendTimeout));
    size_t sent = 0;
    while (sent < record.size()) {
        const ssize_t n
            = ::send(m_connFd.Get(), record.data() + sent, record.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p {m_connFd.Get(), POLLOUT, 0};
            const int left = RemainingMs(deadline);
            if (left > 0 && ::poll(&p, 1, left) >= 0)
                continue;
        }
        DebugTraceLine("Player link: the player did not take a record in time; link dropped");
        m_bLinked = false;
        ::shutdown(m_connFd.Get(), SHUT_RDWR);
        return false;
    }
    return true;
}

// Reads the player's records, and watches the player's end to reap it at
// once: the player ends on its own (its window closed) long after the download,
// and nothing else of ours waits for it.
void CPlayerLink::ReaderBody(std::stop_token stop)
{
    int fd = -1;
    {
        std::lock_guard lock(m_sendMutex);
        fd = m_connFd.Get();
    }
    // Both stay open until Drop has joined this thread.
    const int processFd = m_processFd.Get();
    const int wakeFd = m_readerWakeFd.Get();
    bool reading = true; // the connection still carries records
    // Past the connection's end the player is watched only with a wake for Drop.
    const bool watchEnd = processFd >= 0 && wakeFd >= 0;
    LinkRecordStream stream;
    while (!stop.stop_requested() && (reading || watchEnd)) {
        // Drop wakes this wait (the wake descriptor, and shutdown() for the
        // connection) before it joins.
        pollfd p[3] = {{reading ? fd : -1, POLLIN, 0}, {processFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (::poll(p, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (p[2].revents)
            break;
        // Records the player sent before it ended are read first.
        if (p[0].revents) {
            if (!ReadRecords(fd, stream)) {
                reading = false;
                m_bLinked = false;
            }
            continue;
        }
        if (p[1].revents) {
            ReapEndedChildren();
            break;
        }
    }
    m_bLinked = false;
}

// One read from the connection; false when the link is down (closed, failed,
// or a malformed record).
bool CPlayerLink::ReadRecords(int fd, LinkRecordStream &stream)
{
    char buffer[512];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (got <= 0)
        return false;
    stream.Append(buffer, static_cast<size_t>(got));
    LinkRecord record;
    LinkParse parsed;
    while ((parsed = stream.Next(record)) == LinkParse::Ok) {
        if (record.type == LinkType::Ack) {
            m_qwReportStep = record.value ? record.value * 1024 : kDefaultReportStep;
            m_bReports = true;
        } else if (record.type == LinkType::Error) {
            m_bStopped = true;
        }
    }
    if (parsed == LinkParse::Bad) {
        DebugTraceLine("Player link: a malformed record from the player; link dropped");
        return false;
    }
    return true;
}

} // namespace vexlo
