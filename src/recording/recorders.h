// The pre-alarm ring and the local recorders.
//
// The compose thread hands every decoded frame to FeedPreAlarmRing, which keeps
// the latest 20 in the ring and passes the frame to each recorder that is
// recording. The alarm recorder (started and stopped by the frame-header parser)
// begins its file with the frames of the ring and leaves one alarm event; the
// manual recorder (the record command) survives a re-login; the schedule
// recorder only holds its resources and never records.
//
// Frame hand-off, per recorder: the lock semaphore (1/1) guards the ring against
// that recorder's thread. The feed takes the three locks in the fixed order
// alarm, manual, schedule before it touches the ring, and hands the lock of a
// recorder that is recording over by releasing its frame-ready semaphore instead;
// the recorder thread writes from the ring and releases the lock. A pass of a
// recorder thread that was woken by its stop takes the ring the same way (lock or
// a pending hand-off) before it closes, so a stop never leaves a hand-off pending
// and the ring is never read while the feed writes it.
#pragma once

#include "platform/sync.h"
#include "platform/thread.h"
#include "recording/record_file.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace vexlo {

class SystemConfig;

// What the recorders read from the rest of the client, and the two effects of an
// aborted alarm recording on it. Filled once before the first session; an empty
// entry reads as an empty text or 0 and does nothing.
struct RecordingLinks {
    std::function<std::string()> sessionId;     // the login's session id (alarm file names)
    std::function<std::string()> deviceAddress; // the "Server Name" setting
    std::function<std::string()> loginUser;     // the "Username" setting
    std::function<uint8_t()> selectedChannel;   // the "Selected Channel" setting, at feed time
    std::function<void(uint16_t &width, uint16_t &height)> imageSize; // the decoded picture's size, at feed time
    std::function<void()> clearAlarmData;       // the frame-header parser's alarm word
    std::function<void()> clearAlarmText;       // the main window's alarm indicator text (posted to the UI)

    std::string SessionId() const { return sessionId ? sessionId() : std::string(); }
    std::string DeviceAddress() const { return deviceAddress ? deviceAddress() : std::string(); }
    std::string LoginUser() const { return loginUser ? loginUser() : std::string(); }
};

class CPreAlarmRing {
public:
    static constexpr uint16_t kSlots = 20;
    static constexpr uint32_t kSlotBytes = kMaxRecordJpegSize;

    // Allocates the frame area and the record area, each only when missing; 1
    // when both exist.
    int AllocateBuffer();
    int FreeBuffer();

    const uint8_t *Slot(uint16_t s) const { return m_pFrameArea.get() + size_t{s} * kSlotBytes; }
    const PreAlarmFrameRecord &Record(uint16_t s) const { return m_pRecordArea[s]; }
    // The slot the next frame goes into; only advances, also across sessions.
    uint16_t CurrentSlot() const { return m_wCurrentSlot; }

private:
    friend class CLocalRecording;
    std::unique_ptr<uint8_t[]> m_pFrameArea;
    std::unique_ptr<PreAlarmFrameRecord[]> m_pRecordArea;
    uint16_t m_wCurrentSlot = 0;
};

// What the alarm and the manual recorder share: the open file and its index,
// the hand-off semaphores and events, the thread, and the steps that open, fill
// and close a file.
class CRecorderBase {
public:
    static constexpr uint32_t kIndexEntries = 20000;
    static constexpr uint16_t kFramesPerFile = 6000;

    CRecorderBase(const CRecorderBase &) = delete;
    CRecorderBase &operator=(const CRecorderBase &) = delete;

    // The index buffer (start-up and exit).
    int AllocateBuffer();
    int FreeBuffer();
    // The two semaphores and three events; created per session while no thread
    // uses them, closed when no thread uses them any more.
    int CreateResource();
    int ExitResource();
    // Asks the thread to stop, waits for it (a delay past the recorder's stop
    // wait goes to the debug trace) and joins it.
    int ExitThread();
    // When a file is open: sets the stop event and waits up to the stop wait for
    // the thread to close it.
    int StopRecord();

    bool IsFileOpen() const { return m_RecordFile.IsOpen(); }
    // True when no thread runs (never started, ended by an abort, or stopped).
    bool ThreadFinished() const { return m_hRecordThread.Finished(); }
    // The current (or last) file's path. Read it only while the thread is idle.
    const std::string &RecordFilePath() const { return m_RecordFile.Path(); }
    // The current file's counters; read them only while the thread is idle.
    uint32_t FrameNumber() const { return m_dwFrameNumber; }
    uint32_t FileOffset() const { return m_dwFileOffset; }
    uint16_t IndexCount() const { return m_wIndexCount; }

    // 1 while the thread takes frames; read by the feed and the record command.
    std::atomic<uint8_t> m_bRecording{0};

protected:
    CRecorderBase(uint8_t recordKind, CPreAlarmRing &ring, const RecordingLinks &links);
    ~CRecorderBase();

    // Allocates the index buffer when missing and zeroes it.
    void PrepareIndex();
    // Writes the file header; entry 0 of the index and the file offset become the
    // bytes written. false when not all of it was written.
    bool OpenContents();
    // Writes ring slot `s` as the next frame. false (the file cut back to its last
    // whole frame) when the write failed.
    bool WriteSlot(uint16_t s);
    // Completes and closes the current file (index, then the count and the last
    // time stamp) and clears the counters. A file stopped before its header was
    // written gets its header first, so that it is a valid empty recording.
    void CloseContents();
    // Creates the next file of a recording that passed kFramesPerFile frames.
    bool ChangeFiles(const std::string &baseName);
    // Waits for a frame handed over (index 0) or the stop event (index 1).
    WaitAnyResult WaitForFrameOrStop(std::stop_token stop);
    // A stop pass: takes the ring (the lock, or a hand-off the feed made
    // meanwhile). false only when the session ended first.
    bool TakeRingForStop(std::stop_token stop);
    void ReleaseLock();
    void ReportWriteFailure(const char *who);
    uint16_t NewestSlot() const;

    CPreAlarmRing &m_Ring;
    const RecordingLinks &m_Links;
    CRecordFile m_RecordFile;
    std::string m_strRecordFolder; // ends with "/"
    std::unique_ptr<uint8_t[]> m_pIndexBuffer;
    uint32_t m_dwFrameNumber = 0;
    uint32_t m_dwFileOffset = 0;
    uint16_t m_wIndexCount = 0;
    bool m_bContentsOpen = false;
    PreAlarmFrameRecord m_LastRecord; // the last frame written to the current file
    NamedThread m_hRecordThread;

public:
    std::unique_ptr<Semaphore> m_hRecordLockSemaphore;
    std::unique_ptr<Semaphore> m_hFrameReadySemaphore;
    std::unique_ptr<Event> m_hStartRecordEvent;
    std::unique_ptr<Event> m_hStopRecordEvent;
    std::unique_ptr<Event> m_hRecordDoneEvent;
};

class CAlarmRecord : public CRecorderBase {
public:
    CAlarmRecord(CPreAlarmRing &ring, SystemConfig &config, const RecordingLinks &links);
    ~CAlarmRecord();

    // Session start: no recording, no exit request, no held frames; clears the
    // parser's alarm word and starts Alarm_Record_Thread. 1 when it runs.
    int CreateThread(uint8_t byRecordType);
    // Ends the thread; an alarm file created after the session ended is closed
    // with its event here.
    int ExitThread();
    // Receive thread. Appends "/" to `recordFolder` (in place) when missing and
    // creates "ALARM_MJPEG_<YYMMDD>T<hhmmss>_<session id tag>.qzr". 0 when an
    // exit was requested, when an earlier recording of this session failed to
    // write, while a recording's file is still open, or when the file cannot be
    // created (nothing else changes then).
    int StartRecord(std::string &recordFolder, int unused = 0);
    // Kernel-message and UI threads: stops a running recording and lets the
    // thread end after closing it; StartRecord refuses until the next session.
    int AbortRecord();

    // 1 from StartRecord until the thread has closed the alarm recording.
    std::atomic<uint8_t> m_bAlarmFileOpen{0};
    // Frames fed since the thread was created, counted up to 21.
    std::atomic<uint16_t> m_wHeldFrames{0};
    std::atomic<uint8_t> m_bExitRequested{0};
    // The next frame fed while recording is the first of a file: it stamps the event.
    std::atomic<uint8_t> m_bFirstFramePending{1};

private:
    void Alarm_Record_Thread(std::stop_token stop);
    std::string FileBaseName() const;
    void FinishRecording();

    SystemConfig &m_Config;
    std::atomic<uint8_t> m_bWriteFailed{0};
};

class CUserRecord : public CRecorderBase {
public:
    static constexpr uint8_t kStateFrame = 2;
    static constexpr uint8_t kStateStop = 3;

    CUserRecord(CPreAlarmRing &ring, const RecordingLinks &links);
    ~CUserRecord();

    // Session start: starts Jpeg_User_Record_Thread and resets nothing, so that
    // an interrupted recording can continue.
    int CreateThread(uint8_t byRecordType);
    // UI thread. Appends "/" to `recordFolder` when missing and creates
    // "USER_MJPEG_<YYMMDD>T<hhmmss>_UR.qzr". 0 when it cannot be created, or
    // while a recording's file is open (also a suspended one).
    int StartRecord(std::string &recordFolder, int unused = 0);
    // Re-login thread, after the session threads are rebuilt: continues a
    // recording that a lost session interrupted. 1 when there was one.
    int ResumeRecord();
    // Completes a recording that a lost session interrupted and nobody resumed
    // (shut-down); nothing while the thread runs or no file is open.
    void CloseSuspendedRecording();
    int FreeBuffer();

    std::atomic<uint8_t> m_byRecordState{0};
    // 1 while the current file is open but its header is not yet written.
    std::atomic<uint8_t> m_bNewFile{1};

private:
    void Jpeg_User_Record_Thread(std::stop_token stop);
    static std::string FileBaseName();
};

// The dormant schedule recorder: its resources exist and are released like the
// others', but no thread is started and it never records, so the feed always
// gives its lock straight back.
class CSchRecord {
public:
    static constexpr uint32_t kBufferBytes = 160000;

    int AllocateBuffer();
    int FreeBuffer();
    int CreateResource();
    int ExitResource();
    int ExitThread() { return 1; }
    int StopRecord() { return 1; }

    std::atomic<uint8_t> m_bRecording{0};
    std::unique_ptr<Semaphore> m_hRecordLockSemaphore;
    std::unique_ptr<Semaphore> m_hFrameReadySemaphore;
    std::unique_ptr<Event> m_hStopRecordEvent;
    std::unique_ptr<Event> m_hRecordDoneEvent;

private:
    std::unique_ptr<uint8_t[]> m_pBuffer;
};

// The ring and the three recorders as one object; the live pipeline and the
// resource steps reach them here.
class CLocalRecording {
public:
    explicit CLocalRecording(SystemConfig &config);

    // Compose thread, once per decoded frame: stores the frame (at most 102,400
    // bytes) in the ring and hands it to each recorder that is recording. The
    // lock waits end when `stop` is requested; then nothing is stored and 0 is
    // returned. A larger frame is not stored (0). 1 otherwise.
    int FeedPreAlarmRing(const uint8_t *jpeg, uint32_t size, uint32_t timeStamp, uint8_t videoLoss,
                         std::stop_token stop = {});

    RecordingLinks m_Links;
    CPreAlarmRing m_PreAlarmRing;
    CAlarmRecord m_AlarmRecord;
    CUserRecord m_UserRecord;
    CSchRecord m_SchRecord;

private:
    SystemConfig &m_Config;
};

} // namespace vexlo
