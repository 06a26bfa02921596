// The link to the player program for play while downloading: start the player
// (or reuse the one still linked), share the lock file around every access to
// the growing backup file, and send it the download's notices.
//
// In place of window messages the link is a Unix stream socket in a private
// folder (0700, random names); the only connection taken is the one whose peer
// credentials name the process we started, under our user id. The lock file
// (flock) in the same folder stands where the named mutex stood.
//
// Threads: Start, BeginDownload and the destructor run on the UI thread; the
// download thread calls LockForAppend and the Notify... functions; the link's
// reader thread ("PlayerLink") takes the player's ACK and ERROR records and
// reaps the player when it ends, so that it stays no zombie under us. The
// flags those threads share are atomics. Every wait on the player is bounded by
// the timings table; the waits for the hello and the lock also end on a stop.
// A send is bounded only (a cancelled download still tells the player that it
// ended). A player that hangs or dies never blocks the caller: a send that
// times out drops the link, a lock that cannot be had in time ends the notices
// and the download appends without it.
#pragma once

#include "platform/file_lock.h"
#include "platform/handle.h"
#include "platform/thread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>

namespace vexlo {

class LinkRecordStream;

enum class PlayerLinkStart {
    Off, // "Dynamic Download" off: any earlier link dropped
    Reused, // the linked player got the new path (PATH)
    Linked, // a new player started and linked (LOCK sent)
    LockFailed, // "Create mutex error": Start ends, nothing is downloaded
    SpawnFailed, // 4108: the download goes on without a player
    NoHello, // 4108: the player did not report within the wait (or ended)
    WrongPeer, // 4113: a connection from another process, or a wrong hello
    Stopped, // the caller's stop ended the wait
};

// What the backup download calls. The real form is CPlayerLink.
class IPlayerLink {
public:
    virtual ~IPlayerLink() = default;

    // The link step of Start (UI thread). Shows its own texts.
    virtual PlayerLinkStart Start(bool dynamicDownload, const std::string &targetPath, std::stop_token stop)
        = 0;
    // The progress dialog's start: reports off, not stopped, step 0; START to a
    // linked player.
    virtual void BeginDownload() = 0;

    // Download thread. Takes the shared lock for one append; an empty lock when
    // there is no player or it held the lock past the wait (then the notices end).
    virtual FileLock LockForAppend(std::stop_token stop) = 0;
    // After each block appended: `total` bytes are in the file.
    virtual void NotifyData(uint64_t total) = 0;
    // The end: complete (an end block after data) sends the remainder and DONE 0;
    // otherwise DONE 1. Only while reports are on.
    virtual void NotifyDone(bool complete) = 0;
    // A network (kLinkNetworkError) or file (kLinkFileError) failure; sent
    // whenever a player is linked.
    virtual void NotifyError(uint32_t code) = 0;

    // True while the player follows the download (acknowledged, not stopped):
    // "PLAY" stays hidden at the end.
    virtual bool PlayerFollows() const = 0;
};

class CPlayerLink final : public IPlayerLink {
public:
    // `program`: the player (the program folder's "VideoPlayer").
    explicit CPlayerLink(std::string program);
    CPlayerLink(const CPlayerLink &) = delete;
    CPlayerLink &operator=(const CPlayerLink &) = delete;
    ~CPlayerLink() override; // drops the link; the player itself keeps running

    PlayerLinkStart Start(bool dynamicDownload, const std::string &targetPath, std::stop_token stop) override;
    void BeginDownload() override;
    FileLock LockForAppend(std::stop_token stop) override;
    void NotifyData(uint64_t total) override;
    void NotifyDone(bool complete) override;
    void NotifyError(uint32_t code) override;
    bool PlayerFollows() const override;

    // For tests and the window: the state of the link.
    bool Linked() const { return m_bLinked.load(); }
    int PlayerPid() const { return m_pid; }
    const std::string &LockPath() const { return m_strLockPath; }
    uint64_t ReportStep() const { return m_qwReportStep.load(); }
    bool StartedOnce() const { return m_bPlayerStarted; }

    // The environment variable that carries the socket path to the player.
    static constexpr const char *kSocketVariable = "VEXLO_PLAYER_LINK";

private:
    bool EnsureFolder();
    std::string FreshPath(std::string &path, const char *prefix, const char *suffix);
    bool NewLockFile();
    bool Listen();
    PlayerLinkStart AcceptPlayer(int pid, std::stop_token stop);
    void Drop();
    bool PeerGone() const;
    bool Send(std::string_view record);
    bool Reporting() const { return m_bReports.load() && !m_bStopped.load(); }
    void ReaderBody(std::stop_token stop);
    bool ReadRecords(int fd, LinkRecordStream &stream);

    const std::string m_strProgram;
    std::string m_strFolder; // private folder, made on first use
    std::string m_strSocketPath;
    std::string m_strLockPath; // "" = no lock file
    UniqueFd m_listenFd;
    UniqueFd m_processFd; // the linked player's process descriptor
    int m_pid = 0; // the linked player (0 = none)
    bool m_bPlayerStarted = false; // once a player was started; never cleared

    std::mutex m_sendMutex; // one record at a time on the connection
    UniqueFd m_connFd; // written under m_sendMutex; closed only after the reader joined
    UniqueFd m_readerWakeFd; // eventfd that ends the reader's wait; closed only after it joined
    NamedThread m_reader;

    std::atomic<bool> m_bLinked {false}; // connection up (the reader or a failed send clears it)
    std::atomic<bool> m_bReports {false};
    std::atomic<bool> m_bStopped {false};
    std::atomic<uint64_t> m_qwReportStep {0};
    std::atomic<bool> m_bLockTimedOut {false};
    // Download thread only.
    uint64_t m_qwTotal = 0;
    uint64_t m_qwLastReported = 0;
};

} // namespace vexlo
