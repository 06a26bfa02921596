/*
 * Runs the local recorders behind one shared frame ring. FeedPreAlarmRing stores each frame in the
 * ring's next slot while it holds all three recorder locks. It then hands each recorder that is
 * recording its lock together with the frame, by releasing that recorder's frame-ready semaphore.
 * The alarm and manual recorder threads wait for a start event, write the newest slot on each
 * hand-off (the alarm thread first writes the held pre-alarm slots) and give the lock back. A stop
 * makes a thread take the ring, complete the file's index and header count, and set the done event
 * that StopRecord waits for.
 */
#include "recording/recorders.h"

#include "core/notifier.h"
#include "core/trace_log.h"
#include "core/vexlo_app.h"
#include "platform/timings.h"
#include "recording/system_config.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace vexlo {
namespace {

// The text shown when a recording file cannot be created or written.
constexpr int kRecordFileFailedText = 4018;

// Adds the trailing slash in place and also returns the result, so a caller can both keep the
// folder and store the copy.
std::string WithSeparator(std::string &folder)
{
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    return folder;
}

} // namespace

// ---------------------------------------------------------------------------
// CPreAlarmRing

int CPreAlarmRing::AllocateBuffer()
{
    // Each area is allocated only when missing, so a repeated call keeps the frames already held;
    // nothrow turns an allocation failure into a null pointer and a 0 result.
    if (!m_pFrameArea)
        m_pFrameArea.reset(new (std::nothrow) uint8_t[size_t{kSlots} * kSlotBytes]);
    if (!m_pRecordArea)
        m_pRecordArea.reset(new (std::nothrow) PreAlarmFrameRecord[kSlots]);
    return m_pFrameArea && m_pRecordArea ? 1 : 0;
}

int CPreAlarmRing::FreeBuffer()
{
    // Afterwards the feed refuses every frame, because it checks both areas before taking any
    // lock.
    m_pFrameArea.reset();
    m_pRecordArea.reset();
    return 1;
}

// ---------------------------------------------------------------------------
// CRecorderBase

CRecorderBase::CRecorderBase(uint8_t recordKind, CPreAlarmRing &ring, const RecordingLinks &links)
    : m_Ring(ring), m_Links(links), m_RecordFile(recordKind)
{
}

CRecorderBase::~CRecorderBase() = default;

int CRecorderBase::AllocateBuffer()
{
    // Eight bytes per entry; 20000 entries leave room for the kFramesPerFile + 1 offsets a file
    // can reach.
    if (!m_pIndexBuffer)
        m_pIndexBuffer.reset(new (std::nothrow) uint8_t[kIndexEntries * 8]);
    return m_pIndexBuffer ? 1 : 0;
}

int CRecorderBase::FreeBuffer()
{
    m_pIndexBuffer.reset();
    return 1;
}

int CRecorderBase::CreateResource()
{
    // Only what is missing: the session's init step also runs when no
    // tear-down came before it (a connect after a disconnect before the first
    // picture), and the recorder thread still waits on what it has.
    if (!m_hRecordLockSemaphore)
        m_hRecordLockSemaphore = std::make_unique<Semaphore>(1, 1);
    // The lock starts free (1 of 1) and the frame-ready semaphore empty, so the feed can take the
    // lock at once and a thread waiting for a frame blocks until a hand-off.
    if (!m_hFrameReadySemaphore)
        m_hFrameReadySemaphore = std::make_unique<Semaphore>(0, 1);
    // Auto-reset events: one successful Wait consumes the signal, so each start or stop is taken
    // up once.
    if (!m_hStartRecordEvent)
        m_hStartRecordEvent = std::make_unique<Event>(Event::Reset::Auto);
    if (!m_hStopRecordEvent)
        m_hStopRecordEvent = std::make_unique<Event>(Event::Reset::Auto);
    if (!m_hRecordDoneEvent)
        m_hRecordDoneEvent = std::make_unique<Event>(Event::Reset::Auto);
    return 1;
}

int CRecorderBase::ExitResource()
{
    // StartRecord and StopRecord check these events for null, so after this they refuse or return
    // quietly.
    m_hRecordLockSemaphore.reset();
    m_hFrameReadySemaphore.reset();
    m_hStartRecordEvent.reset();
    m_hStopRecordEvent.reset();
    m_hRecordDoneEvent.reset();
    return 1;
}

int CRecorderBase::ExitThread()
{
    // The base only joins the thread; CAlarmRecord::ExitThread adds finishing a file the thread
    // left open.
    StopThread(m_hRecordThread, Ms(Timing::RecorderThreadStopWait));
    return 1;
}

int CRecorderBase::StopRecord()
{
    // Nothing to stop without an open file, and without the events (resources exited) nothing can
    // be signalled; 1 is returned either way.
    if (!m_RecordFile.IsOpen() || !m_hStopRecordEvent || !m_hRecordDoneEvent)
        return 1;
    m_hStopRecordEvent->Set();
    // A bounded wait: when the thread does not finish in time, StopRecord still returns 1 and the
    // file can still be open.
    m_hRecordDoneEvent->Wait(Ms(Timing::RecordStopWait));
    return 1;
}

void CRecorderBase::PrepareIndex()
{
    // Allocates only when the buffer is missing; zeroing leaves every unused entry at 0.
    AllocateBuffer();
    if (m_pIndexBuffer)
        std::memset(m_pIndexBuffer.get(), 0, kIndexEntries * 8);
}

bool CRecorderBase::OpenContents()
{
    // The header carries the device address and login user as read at this moment.
    const uint32_t written = m_RecordFile.WriteFileHeader(m_Links.DeviceAddress(), m_Links.LoginUser());
    // Marked open even when the header fails, so CloseContents writes no second header; the offset
    // 0 left in that case makes it skip the index.
    m_bContentsOpen = true;
    m_wIndexCount = 0;
    if (written != kRecordContentsOffset) {
        m_RecordFile.TruncateTo(0);
        m_dwFileOffset = 0;
        return false;
    }
    m_dwFileOffset = written;
    // Entry 0 is where the first frame starts, i.e. the header's end; each later entry k, written
    // by WriteSlot, is where frame k ends.
    PutLe32(m_pIndexBuffer.get(), written);
    return true;
}

bool CRecorderBase::WriteSlot(uint16_t s)
{
    // A copy, so the frame number set here does not change the ring's record, which the other
    // recorder also reads.
    PreAlarmFrameRecord r = m_Ring.Record(s);
    r.dwFrameNumber = m_dwFrameNumber + 1;
    // The feed already refuses larger frames; the clamp bounds how much is read from the slot.
    const uint32_t size = std::min(r.dwJpegSize, kMaxRecordJpegSize);
    const uint32_t written = m_RecordFile.WriteFrame(r, m_Ring.Slot(s), size);
    // The expected count is the frame header plus the JPEG bytes; any shortfall is a failure.
    if (written != RecordFrameHeaderSize(r) + size) {
        // The index keeps only whole frames: cut a partial one off again.
        m_RecordFile.TruncateTo(m_dwFileOffset);
        return false;
    }
    // Counters advance only after a whole frame, so a failed write leaves the frame number, offset
    // and index as they were.
    m_dwFrameNumber = r.dwFrameNumber;
    m_LastRecord = r;
    m_dwFileOffset += written;
    ++m_wIndexCount;
    // Example: header ending at offset H and frames of 1000 bytes in total each give entry 1 =
    // H+1000 and entry 2 = H+2000.
    PutLe32(m_pIndexBuffer.get() + size_t{m_wIndexCount} * 8, m_dwFileOffset);
    return true;
}

void CRecorderBase::CloseContents()
{
    // With no file open, only the counters below are cleared.
    if (m_RecordFile.IsOpen()) {
        if (!m_bContentsOpen) {
            // A file stopped before its first frame gets its header here.
            PrepareIndex();
            OpenContents();
        }
        if (m_dwFileOffset >= kRecordContentsOffset) {
            // The index first, then the count: a file whose index could not be
            // written keeps the count 0 of a file still recording.
            const uint32_t n = m_wIndexCount;
            // Only the first n entries are written, entry i being where frame i+1 begins; the
            // header gets the last frame's time stamp, or 0 for an empty file.
            if (m_pIndexBuffer && m_RecordFile.WriteFrameIndex(m_pIndexBuffer.get(), n * 8, n))
                m_RecordFile.UpdateHeaderCount(n, n ? m_LastRecord.dwTimeStamp : 0);
            else
                m_RecordFile.TruncateTo(m_dwFileOffset);
        }
    }
    // The counters are cleared whatever happened to the index. This also clears m_bRecording,
    // which the threads set again after a ChangeFiles.
    m_RecordFile.Close();
    m_bRecording = 0;
    m_dwFrameNumber = 0;
    m_dwFileOffset = 0;
    m_wIndexCount = 0;
    m_bContentsOpen = false;
    m_LastRecord = PreAlarmFrameRecord{};
}

bool CRecorderBase::ChangeFiles(const std::string &baseName)
{
    // The old file is completed first; a create failure leaves no file open and returns false,
    // which the threads report as a write failure.
    CloseContents();
    PrepareIndex();
    if (!m_RecordFile.Create(m_strRecordFolder, baseName))
        return false;
    return OpenContents();
}

WaitAnyResult CRecorderBase::WaitForFrameOrStop(std::stop_token stop)
{
    // Index 0 is a frame hand-off and index 1 the stop event; a request on the session's token
    // shows as Stopped.
    WaitAnyResult r = WaitAny({m_hFrameReadySemaphore.get(), m_hStopRecordEvent.get()}, kInfinite, stop);
    // At the session's end a frame already handed over is still written: it
    // holds the lock, and it is the one the recording was waiting for.
    if (r.result == WaitResult::Stopped && m_hFrameReadySemaphore->Wait(0) == WaitResult::Signalled)
        r = {WaitResult::Signalled, 0};
    return r;
}

bool CRecorderBase::TakeRingForStop(std::stop_token stop)
{
    // A frame the feed handed over meanwhile carries the lock with it. Once the
    // session has ended the feed no longer runs: take what is free and go on.
    Waitable *ring[] = {m_hFrameReadySemaphore.get(), m_hRecordLockSemaphore.get()};
    // The first wait can end on the session's stop; the non-blocking poll then takes the lock or a
    // pending hand-off if either is free, and false means neither was.
    if (WaitAny(ring, kInfinite, stop).result == WaitResult::Signalled)
        return true;
    return WaitAny(ring, 0, {}).result == WaitResult::Signalled;
}

void CRecorderBase::ReleaseLock()
{
    // Gives the ring back to the feed, once per pass, after the slot was written or the file
    // closed.
    m_hRecordLockSemaphore->Release(1);
}

void CRecorderBase::ReportWriteFailure(const char *who)
{
    // The path is read before the file is closed, so the trace names the failed file.
    DebugTraceLine(std::string(who) + ": writing " + m_RecordFile.Path() + " failed; the recording is stopped");
    ShowTextId(kRecordFileFailedText);
}

uint16_t CRecorderBase::NewestSlot() const
{
    // CurrentSlot is where the next frame goes, so the newest is one before it: slot 0 gives 19,
    // slot 7 gives 6.
    return static_cast<uint16_t>((m_Ring.CurrentSlot() + CPreAlarmRing::kSlots - 1) % CPreAlarmRing::kSlots);
}

// ---------------------------------------------------------------------------
// CAlarmRecord

CAlarmRecord::CAlarmRecord(CPreAlarmRing &ring, SystemConfig &config, const RecordingLinks &links)
    : CRecorderBase(kRecordKindAlarm, ring, links), m_Config(config)
{
}

CAlarmRecord::~CAlarmRecord()
{
    ExitThread();
}

int CAlarmRecord::CreateThread(uint8_t /*byRecordType*/)
{
    // A thread from a previous session is joined, and a file it left is finished, before the
    // counters it used are reset.
    ExitThread();
    m_dwFrameNumber = 0;
    m_bRecording = 0;
    m_bAlarmFileOpen = 0;
    m_wHeldFrames = 0;
    m_dwFileOffset = 0;
    m_bExitRequested = 0;
    // The first frame fed while recording stamps the alarm time.
    m_bFirstFramePending = 1;
    m_bWriteFailed = 0;
    if (m_Links.clearAlarmData)
        m_Links.clearAlarmData();
    m_hRecordThread = NamedThread("AlarmRecord", [this](std::stop_token stop) { Alarm_Record_Thread(stop); });
    return m_hRecordThread.Started() ? 1 : 0;
}

int CAlarmRecord::ExitThread()
{
    CRecorderBase::ExitThread();
    // A file created after the session's end was asked for, which the thread no
    // longer took up: it still becomes a complete (empty) recording with its event.
    if (m_RecordFile.IsOpen())
        FinishRecording();
    return 1;
}

std::string CAlarmRecord::FileBaseName() const
{
    // The time text is taken at each call, so every file created by ChangeFiles gets its own name.
    return "ALARM_MJPEG_" + RecordTimeText(LocalSystemTime()) + "_" + SessionIdTag(m_Links.SessionId());
}

int CAlarmRecord::StartRecord(std::string &recordFolder, int /*unused*/)
{
    // A file still open belongs to the running recording and is never replaced.
    if (m_bExitRequested || m_bWriteFailed || !m_hStartRecordEvent || m_RecordFile.IsOpen())
        return 0;
    m_strRecordFolder = WithSeparator(recordFolder);
    if (!m_RecordFile.Create(m_strRecordFolder, FileBaseName()))
        return 0;
    // The alarm entry begins with this file's path before the thread is woken.
    m_Config.AlarmDB_BeginRecord(m_RecordFile.Path());
    m_bAlarmFileOpen = 1;
    // Wakes the idle thread; the file already exists, so the thread goes straight to its
    // first-frame pass.
    m_hStartRecordEvent->Set();
    return 1;
}

int CAlarmRecord::AbortRecord()
{
    // Set before the stop, so the thread returns after closing instead of waiting for another
    // start, and StartRecord refuses from now on.
    m_bExitRequested = 1;
    // Does nothing when no file is open; the alarm data and text are cleared in either case.
    StopRecord();
    if (m_Links.clearAlarmData)
        m_Links.clearAlarmData();
    if (m_Links.clearAlarmText)
        m_Links.clearAlarmText();
    return 1;
}

void CAlarmRecord::FinishRecording()
{
    // Taken before CloseContents clears it; the entry gets the count of the file being closed.
    const uint32_t frames = m_wIndexCount;
    CloseContents();
    // The next recording's first frame stamps a new alarm time.
    m_bFirstFramePending = 1;
    m_Config.AlarmDB_AppendRecord(frames, m_Links.DeviceAddress());
    m_bAlarmFileOpen = 0;
}

void CAlarmRecord::Alarm_Record_Thread(std::stop_token stop)
{
    // kFirstFrame writes the header and the held pre-alarm frames, kFrame writes one newest frame
    // per hand-off, and kStop closes.
    enum { kFirstFrame = 1, kFrame = 2, kStop = 3 };
    for (;;) {
        // Idle until a recording starts; the session's end ends the thread.
        if (m_hStartRecordEvent->Wait(kInfinite, stop) != WaitResult::Signalled)
            return;
        // From here on the feed hands frames to this thread.
        m_bRecording = 1;
        int state = kFirstFrame;
        PrepareIndex();
        for (;;) {
            // Each pass holds the ring: handed over with a frame, or taken for a stop.
            if (m_hStopRecordEvent->Wait(0) == WaitResult::Signalled) {
                state = kStop;
            } else {
                const WaitAnyResult r = WaitForFrameOrStop(stop);
                if (r.result != WaitResult::Signalled || r.index != 0)
                    state = kStop;
            }
            // A stop pass also needs the ring, because every pass releases the lock at its end.
            if (state == kStop)
                TakeRingForStop(stop);

            bool written = true;
            if (state == kFirstFrame) {
                // The pre-alarm frames, oldest first; the last is the frame whose
                // hand-off woke the thread.
                const uint16_t k = std::min<uint16_t>(m_wHeldFrames, CPreAlarmRing::kSlots);
                // Example: current slot 5 with 21 held frames gives k = 20 and first = 5, the
                // oldest slot; current slot 3 with 3 held frames gives first = 0.
                const uint16_t first =
                    static_cast<uint16_t>((m_Ring.CurrentSlot() + CPreAlarmRing::kSlots - k) % CPreAlarmRing::kSlots);
                written = OpenContents();
                for (uint16_t i = 0; written && i < k; ++i)
                    written = WriteSlot(static_cast<uint16_t>((first + i) % CPreAlarmRing::kSlots));
                // The waking frame is among the frames written, so the next pass starts with the
                // following hand-off.
                state = kFrame;
            } else if (state == kFrame) {
                if (m_wIndexCount >= kFramesPerFile) {
                    // A new file; the event keeps naming the first one.
                    written = ChangeFiles(FileBaseName());
                    m_bFirstFramePending = 1;
                }
                if (written)
                    written = WriteSlot(NewestSlot());
                // Set again because ChangeFiles clears it through CloseContents.
                m_bRecording = 1;
            }
            if (!written) {
                ReportWriteFailure("CAlarmRecord");
                // No new alarm recording in this session: each would fail the same way.
                m_bWriteFailed = 1;
                state = kStop;
            }
            if (state == kStop) {
                // The file is closed and the alarm entry appended before the lock goes back and
                // the done event releases StopRecord.
                FinishRecording();
                ReleaseLock();
                m_hRecordDoneEvent->Set();
                // An abort ends the thread; otherwise it waits for the next StartRecord.
                if (m_bExitRequested)
                    return;
                break;
            }
            ReleaseLock();
        }
    }
}

// ---------------------------------------------------------------------------
// CUserRecord

CUserRecord::CUserRecord(CPreAlarmRing &ring, const RecordingLinks &links) : CRecorderBase(kRecordKindManual, ring, links)
{
}

CUserRecord::~CUserRecord()
{
    // The thread is joined first, so no thread touches the file while a suspended recording is
    // closed.
    ExitThread();
    CloseSuspendedRecording();
}

int CUserRecord::CreateThread(uint8_t /*byRecordType*/)
{
    // Counters and the open file are left as they are, so ResumeRecord can continue them.
    ExitThread();
    m_hRecordThread = NamedThread("UserRecord", [this](std::stop_token stop) { Jpeg_User_Record_Thread(stop); });
    return m_hRecordThread.Started() ? 1 : 0;
}

std::string CUserRecord::FileBaseName()
{
    return "USER_MJPEG_" + RecordTimeText(LocalSystemTime()) + "_UR";
}

int CUserRecord::StartRecord(std::string &recordFolder, int /*unused*/)
{
    // A suspended recording's file counts as open, so a new start is refused until it is resumed
    // or closed.
    if (m_RecordFile.IsOpen())
        return 0;
    m_strRecordFolder = WithSeparator(recordFolder);
    if (!m_hStartRecordEvent ||
        !m_RecordFile.Create(m_strRecordFolder, FileBaseName())) {
        m_bNewFile = 0;
        return 0;
    }
    // The thread writes the header on its first pass.
    m_bNewFile = 1;
    m_hStartRecordEvent->Set();
    return 1;
}

int CUserRecord::ResumeRecord()
{
    if (!m_RecordFile.IsOpen() || !m_hStartRecordEvent)
        return 0;
    // m_bNewFile stays 0, so the resumed file gets no second header.
    m_byRecordState = kStateFrame;
    m_hStartRecordEvent->Set();
    return 1;
}

void CUserRecord::CloseSuspendedRecording()
{
    if (m_hRecordThread.Started() || !m_RecordFile.IsOpen())
        return;
    CloseContents();
    m_bNewFile = 0;
}

int CUserRecord::FreeBuffer()
{
    CloseSuspendedRecording();
    return CRecorderBase::FreeBuffer();
}

void CUserRecord::Jpeg_User_Record_Thread(std::stop_token stop)
{
    for (;;) {
        // Woken by StartRecord or ResumeRecord.
        if (m_hStartRecordEvent->Wait(kInfinite, stop) != WaitResult::Signalled)
            return;
        m_byRecordState = kStateFrame;
        m_bRecording = 1;
        for (;;) {
            const WaitAnyResult r = WaitForFrameOrStop(stop);
            // The session's end suspends the recording: the file, the counters and
            // the index stay for ResumeRecord in the next session.
            if (r.result != WaitResult::Signalled)
                return;
            // A stop still takes the ring; the state then closes the file on this same pass.
            if (r.index == 1) {
                m_byRecordState = kStateStop;
                TakeRingForStop(stop);
            }
            bool written = true;
            // Also on a stop pass, so a recording stopped before its first frame becomes a valid
            // empty file.
            if (m_bNewFile) {
                PrepareIndex();
                written = OpenContents();
                m_bNewFile = 0;
            }
            if (written && m_byRecordState == kStateFrame) {
                if (m_wIndexCount >= kFramesPerFile)
                    written = ChangeFiles(FileBaseName());
                if (written)
                    written = WriteSlot(NewestSlot());
                m_bRecording = 1;
            }
            if (!written) {
                ReportWriteFailure("CUserRecord");
                // The failed recording closes on this pass; unlike the alarm recorder, a later
                // StartRecord is still accepted.
                m_byRecordState = kStateStop;
            }
            if (m_byRecordState == kStateStop) {
                CloseContents();
                ReleaseLock();
                m_hRecordDoneEvent->Set();
                break;
            }
            ReleaseLock();
        }
    }
}

// ---------------------------------------------------------------------------
// CSchRecord

int CSchRecord::AllocateBuffer()
{
    if (!m_pBuffer)
        m_pBuffer.reset(new (std::nothrow) uint8_t[kBufferBytes]());
    return m_pBuffer ? 1 : 0;
}

int CSchRecord::FreeBuffer()
{
    m_pBuffer.reset();
    return 1;
}

int CSchRecord::CreateResource()
{
    // Only what is missing, as the other recorders.
    if (!m_hRecordLockSemaphore)
        m_hRecordLockSemaphore = std::make_unique<Semaphore>(1, 1);
    if (!m_hFrameReadySemaphore)
        m_hFrameReadySemaphore = std::make_unique<Semaphore>(0, 1);
    // No start event: the feed gives this recorder's lock straight back on every frame.
    if (!m_hStopRecordEvent)
        m_hStopRecordEvent = std::make_unique<Event>(Event::Reset::Auto);
    if (!m_hRecordDoneEvent)
        m_hRecordDoneEvent = std::make_unique<Event>(Event::Reset::Auto);
    return 1;
}

int CSchRecord::ExitResource()
{
    m_hRecordLockSemaphore.reset();
    m_hFrameReadySemaphore.reset();
    m_hStopRecordEvent.reset();
    m_hRecordDoneEvent.reset();
    return 1;
}

// ---------------------------------------------------------------------------
// CLocalRecording

CLocalRecording::CLocalRecording(SystemConfig &config)
    : m_AlarmRecord(m_PreAlarmRing, config, m_Links), m_UserRecord(m_PreAlarmRing, m_Links), m_Config(config)
{
}

int CLocalRecording::FeedPreAlarmRing(const uint8_t *jpeg, uint32_t size, uint32_t timeStamp, uint8_t videoLoss,
                                      std::stop_token stop)
{
    // A frame larger than a slot, or a ring that is freed or was never allocated, is refused
    // before any lock is taken.
    if (size > CPreAlarmRing::kSlotBytes || !m_PreAlarmRing.m_pFrameArea || !m_PreAlarmRing.m_pRecordArea)
        return 0;
    // The three locks, always in this order. A lock that does not exist (no
    // session resources) does not hold the feed up.
    Semaphore *locks[] = {m_AlarmRecord.m_hRecordLockSemaphore.get(), m_UserRecord.m_hRecordLockSemaphore.get(),
                          m_SchRecord.m_hRecordLockSemaphore.get()};
    for (size_t i = 0; i < std::size(locks); ++i) {
        // A stop during a wait releases only the locks already taken and stores nothing; a missing
        // lock is skipped.
        if (locks[i] && locks[i]->Wait(kInfinite, stop) != WaitResult::Signalled) {
            for (size_t j = 0; j < i; ++j)
                if (locks[j])
                    locks[j]->Release(1);
            return 0;
        }
    }

    // With every lock held, no recorder thread reads the ring.
    const uint16_t s = m_PreAlarmRing.m_wCurrentSlot;
    PreAlarmFrameRecord &r = m_PreAlarmRing.m_pRecordArea[s];
    // Cleared first, so fields the links leave unset read 0.
    r = PreAlarmFrameRecord{};
    std::memcpy(m_PreAlarmRing.m_pFrameArea.get() + size_t{s} * CPreAlarmRing::kSlotBytes, jpeg, size);
    r.dwJpegSize = size;
    r.bySelectedChannel = m_Links.selectedChannel ? m_Links.selectedChannel() : 0;
    r.dwFlags = videoLoss ? 1 : 0;
    r.dwTimeStamp = timeStamp;
    if (m_Links.imageSize)
        m_Links.imageSize(r.wWidth, r.wHeight);
    // Counts up to 21 and stops; the alarm thread caps its use at the 20 slots.
    if (m_AlarmRecord.m_wHeldFrames < 21)
        ++m_AlarmRecord.m_wHeldFrames;
    // Wraps after the last slot: 19 goes to 0.
    m_PreAlarmRing.m_wCurrentSlot = static_cast<uint16_t>(s < CPreAlarmRing::kSlots - 1 ? s + 1 : 0);

    // Hand each recording recorder its lock with the frame; give the others theirs back.
    if (locks[0]) {
        // Not recording: the lock goes straight back.
        if (!m_AlarmRecord.m_bRecording) {
            locks[0]->Release(1);
        } else {
            if (m_AlarmRecord.m_bFirstFramePending) {
                SystemTime t = LocalSystemTime();
                t.wDayOfWeek = 0;
                m_Config.AlarmDB_SetAlarmTime(t);
                m_AlarmRecord.m_bFirstFramePending = 0;
            }
            // The lock stays taken; the thread releases it after writing.
            m_AlarmRecord.m_hFrameReadySemaphore->Release(1);
        }
    }
    if (locks[1]) {
        if (!m_UserRecord.m_bRecording)
            locks[1]->Release(1);
        else
            m_UserRecord.m_hFrameReadySemaphore->Release(1);
    }
    if (locks[2])
        locks[2]->Release(1);
    return 1;
}

} // namespace vexlo
