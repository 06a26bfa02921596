#include "recording/recorders.h"

#include "core/text_table.h"
#include "file_limit.h"
#include "qzr_reader.h"
#include "recording/system_config.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

using namespace vexlo;
using vexlo::test::QzrFile;
using vexlo::test::ReadFileBytes;
using vexlo::test::ReadQzr;
using vexlo::test::RecordingNotifier;
using vexlo::test::TempDir;

namespace {

// Waits for a state that another thread brings about; a fault shows as a failed
// expectation after a generous limit, never as a hang.
bool WaitUntil(const std::function<bool()> &done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(vexlo::test::kUntestedWaitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Frame i of a test: a small picture of its own bytes and length.
std::string FrameJpeg(int i)
{
    std::string j = "\xFF\xD8jpeg#" + std::to_string(i) + "#";
    j.append(static_cast<size_t>(i % 7), static_cast<char>('a' + i % 26));
    return j;
}

// One client's recording objects with their session resources, as the start-up
// and session steps build them.
class Session {
public:
    explicit Session(const std::string &programFolder) : m_config(programFolder), m_rec(m_config)
    {
        RecordingLinks &l = m_rec.m_Links;
        l.sessionId = [] { return std::string("s1d/xyz"); };
        l.deviceAddress = [] { return std::string("172.16.5.20"); };
        l.loginUser = [] { return std::string("operator"); };
        l.selectedChannel = [] { return uint8_t{2}; };
        l.imageSize = [](uint16_t &w, uint16_t &h) { w = 352, h = 240; };
        l.clearAlarmData = [this] { ++m_alarmDataCleared; };
        l.clearAlarmText = [this] { ++m_alarmTextCleared; };
        m_rec.m_PreAlarmRing.AllocateBuffer();
        m_rec.m_AlarmRecord.AllocateBuffer();
        m_rec.m_UserRecord.AllocateBuffer();
        m_rec.m_SchRecord.AllocateBuffer();
        Begin();
    }
    ~Session()
    {
        End();
        m_rec.m_PreAlarmRing.FreeBuffer();
        m_rec.m_AlarmRecord.FreeBuffer();
        m_rec.m_UserRecord.FreeBuffer();
        m_rec.m_SchRecord.FreeBuffer();
    }

    // Session start and end as the resource steps run them around a re-login.
    void Begin()
    {
        m_rec.m_AlarmRecord.CreateResource();
        m_rec.m_UserRecord.CreateResource();
        m_rec.m_SchRecord.CreateResource();
        m_rec.m_AlarmRecord.CreateThread(0);
        m_rec.m_UserRecord.CreateThread(0);
    }
    void End()
    {
        m_rec.m_AlarmRecord.ExitThread();
        m_rec.m_UserRecord.ExitThread();
        m_rec.m_SchRecord.ExitThread();
        m_rec.m_AlarmRecord.ExitResource();
        m_rec.m_UserRecord.ExitResource();
        m_rec.m_SchRecord.ExitResource();
    }
    void Relogin()
    {
        End();
        Begin();
    }

    // Feeds the next `n` frames as the compose thread does.
    void Feed(int n)
    {
        for (int k = 0; k < n; ++k) {
            const std::string j = FrameJpeg(++m_fed);
            ASSERT_EQ(m_rec.FeedPreAlarmRing(reinterpret_cast<const uint8_t *>(j.data()), static_cast<uint32_t>(j.size()),
                                             static_cast<uint32_t>(m_fed * 10), m_fed % 5 == 0 ? 1 : 0),
                      1);
        }
    }

    SystemConfig m_config;
    CLocalRecording m_rec;
    int m_fed = 0;
    std::atomic<int> m_alarmDataCleared{0};
    std::atomic<int> m_alarmTextCleared{0};
};

class Recorders : public ::testing::Test {
protected:
    std::vector<std::string> Files(const std::string &prefix) const
    {
        std::vector<std::string> out;
        for (const auto &e : std::filesystem::directory_iterator(m_dir.Path()))
            if (e.path().filename().string().rfind(prefix, 0) == 0)
                out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string AlarmDB() const { return ReadFileBytes(m_dir / "AlarmData.dat"); }

    // Starts an alarm recording and waits until its thread takes frames.
    void StartAlarm()
    {
        std::string folder = m_dir.Path();
        ASSERT_EQ(m_s.m_rec.m_AlarmRecord.StartRecord(folder), 1);
        ASSERT_TRUE(WaitUntil([&] { return m_s.m_rec.m_AlarmRecord.m_bRecording == 1; }));
    }
    // Waits until the recorder has written the frame last handed to it (a stop
    // that comes first drops that frame).
    static void Settle(CRecorderBase &r)
    {
        ASSERT_TRUE(WaitUntil([&] { return r.m_hRecordLockSemaphore->Count() == 1; }));
    }
    void StopAlarm()
    {
        Settle(m_s.m_rec.m_AlarmRecord);
        m_s.m_rec.m_AlarmRecord.StopRecord();
        ASSERT_TRUE(WaitUntil([&] { return m_s.m_rec.m_AlarmRecord.m_bAlarmFileOpen == 0; }));
    }

    // Checks that `q` holds exactly the fed frames `first`..`last`, numbered from 1.
    static void ExpectFrames(const QzrFile &q, int first, int last)
    {
        EXPECT_TRUE(q.errors.empty()) << q.errors.front();
        ASSERT_EQ(q.frames.size(), static_cast<size_t>(last - first + 1));
        for (int i = first; i <= last; ++i) {
            const test::QzrFrame &f = q.frames[static_cast<size_t>(i - first)];
            ASSERT_EQ(f.jpeg, FrameJpeg(i)) << "frame " << i;
            EXPECT_EQ(f.timeStamp, static_cast<uint32_t>(i * 10));
            EXPECT_EQ(f.videoLoss, i % 5 == 0);
            EXPECT_EQ(f.channel, 2);
            EXPECT_EQ(f.width, 352);
            EXPECT_EQ(f.height, 240);
        }
        EXPECT_EQ(q.firstTimeStamp, static_cast<uint32_t>(first * 10));
        EXPECT_EQ(q.lastTimeStamp, static_cast<uint32_t>(last * 10));
        EXPECT_EQ(q.headerCount, q.frames.size());
    }

    TempDir m_dir;
    RecordingNotifier m_notes; // outlives the session's threads
    Session m_s{m_dir.Path()};
};

} // namespace

// An alarm recording begins with the frames the ring held (at most 20, oldest
// first, only those of the current session), then the live frames; it leaves one
// event naming its file.
TEST_F(Recorders, AlarmBeginsWithThePreAlarmFrames)
{
    struct Case {
        int fedBeforeAlarm; // frames fed in this session when the recorder takes its first
        bool afterRelogin;  // 10 frames of an earlier session are still in the ring
    } const cases[] = {{3, false}, {30, false}, {20, false}, {1, false}, {3, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.fedBeforeAlarm) + (c.afterRelogin ? " after a re-login" : ""));
        for (const std::string &f : Files(""))
            std::filesystem::remove(f);
        m_s.Relogin();
        if (c.afterRelogin) {
            m_s.Feed(10);
            m_s.Relogin();
        }
        const int sessionStart = m_s.m_fed + 1;
        m_s.Feed(c.fedBeforeAlarm - 1);
        StartAlarm();
        m_s.Feed(1); // its hand-off wakes the recorder
        const int alarmFrame = m_s.m_fed;
        m_s.Feed(2);
        StopAlarm();

        const std::vector<std::string> files = Files("ALARM_MJPEG_");
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(std::regex_match(std::filesystem::path(files[0]).filename().string(),
                                     std::regex("ALARM_MJPEG_[0-9]{6}T[0-9]{6}_s1d_\\.qzr")))
            << files[0];
        const QzrFile q = ReadQzr(ReadFileBytes(files[0]));
        const int first = std::max(sessionStart, alarmFrame - 19);
        ExpectFrames(q, first, alarmFrame + 2);
        EXPECT_TRUE(q.closed);
        EXPECT_EQ(q.recordKind, 1);
        EXPECT_EQ(q.user16, std::string("operator") + std::string(8, '\0'));
        EXPECT_EQ(std::vector<int>(q.address, q.address + 4), (std::vector<int>{172, 16, 5, 20}));

        const std::string db = AlarmDB();
        ASSERT_EQ(db.size(), 320u);
        const AlarmDBItem_Struct event = AlarmDBItem_Struct::Unpack(reinterpret_cast<const uint8_t *>(db.data()) + 4);
        EXPECT_EQ(std::string(event.szRecordFile), files[0]);
        EXPECT_EQ(event.dwFrameCount, q.frames.size());
        EXPECT_EQ(std::string(event.szSourceIP), "172.16.5.20");
        EXPECT_GE(event.stAlarmTime.wYear, 2024); // stamped by the first frame fed while recording
        EXPECT_EQ(event.stAlarmTime.wDayOfWeek, 0);
        std::filesystem::remove(m_dir / "AlarmData.dat");
    }
}

// 6,001 frames: the first file is full at 6,000, the last frame starts a second
// file; the one event names the first file and counts the last one's frames.
TEST_F(Recorders, AlarmChangesFilesAt6000Frames)
{
    m_s.Feed(19);
    StartAlarm();
    m_s.Feed(1);
    m_s.Feed(6001 - 20);
    StopAlarm();

    const std::vector<std::string> files = Files("ALARM_MJPEG_");
    ASSERT_EQ(files.size(), 2u);
    const std::string db = AlarmDB();
    ASSERT_EQ(db.size(), 320u);
    const AlarmDBItem_Struct event = AlarmDBItem_Struct::Unpack(reinterpret_cast<const uint8_t *>(db.data()) + 4);
    const std::string firstFile = event.szRecordFile;
    ASSERT_TRUE(firstFile == files[0] || firstFile == files[1]) << firstFile;
    const std::string secondFile = firstFile == files[0] ? files[1] : files[0];
    EXPECT_EQ(event.dwFrameCount, 1u);

    const QzrFile one = ReadQzr(ReadFileBytes(firstFile));
    ExpectFrames(one, 1, 6000);
    ASSERT_EQ(one.index.size(), 6000u);
    EXPECT_EQ(one.index[0], 90u);
    const QzrFile two = ReadQzr(ReadFileBytes(secondFile));
    ExpectFrames(two, 6001, 6001);
    EXPECT_EQ(two.frames[0].frameNumber, 1u);
}

// A manual recording interrupted by a lost session continues in the same file
// after the re-login, its numbers and offsets running on without a gap.
TEST_F(Recorders, ManualRecordingContinuesAcrossARelogin)
{
    CUserRecord &user = m_s.m_rec.m_UserRecord;
    EXPECT_EQ(user.ResumeRecord(), 0); // nothing to resume
    std::string folder = m_dir.Path();
    ASSERT_EQ(user.StartRecord(folder), 1);
    EXPECT_EQ(folder, m_dir.Path() + "/"); // the caller's folder gains its separator
    ASSERT_TRUE(WaitUntil([&] { return user.m_bRecording == 1; }));
    m_s.Feed(3);

    m_s.Relogin();
    EXPECT_TRUE(user.IsFileOpen());
    EXPECT_EQ(user.FrameNumber(), 3u);
    std::string again = m_dir.Path();
    EXPECT_EQ(user.StartRecord(again), 0); // the suspended file is never replaced
    ASSERT_EQ(user.ResumeRecord(), 1);
    m_s.Feed(2);
    Settle(user);
    user.StopRecord();
    ASSERT_TRUE(WaitUntil([&] { return !user.IsFileOpen(); }));
    EXPECT_EQ(user.m_bRecording, 0);

    const std::vector<std::string> files = Files("USER_MJPEG_");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(std::filesystem::path(files[0]).filename().string(),
                                 std::regex("USER_MJPEG_[0-9]{6}T[0-9]{6}_UR\\.qzr")));
    const QzrFile q = ReadQzr(ReadFileBytes(files[0]));
    ExpectFrames(q, 1, 5);
    EXPECT_EQ(q.recordKind, 0);
    EXPECT_TRUE(Files("ALARM_MJPEG_").empty());
}

// A recording stopped before its first frame is still a valid, empty file.
TEST_F(Recorders, StopBeforeTheFirstFrameLeavesAnEmptyFile)
{
    std::string folder = m_dir.Path();
    CUserRecord &user = m_s.m_rec.m_UserRecord;
    ASSERT_EQ(user.StartRecord(folder), 1);
    user.StopRecord();
    ASSERT_TRUE(WaitUntil([&] { return !user.IsFileOpen(); }));
    StartAlarm();
    StopAlarm();

    for (const char *prefix : {"USER_MJPEG_", "ALARM_MJPEG_"}) {
        SCOPED_TRACE(prefix);
        const std::vector<std::string> files = Files(prefix);
        ASSERT_EQ(files.size(), 1u);
        const std::string bytes = ReadFileBytes(files[0]);
        EXPECT_EQ(bytes.size(), 94u);
        const QzrFile q = ReadQzr(bytes);
        EXPECT_TRUE(q.errors.empty());
        EXPECT_TRUE(q.closed);
        EXPECT_TRUE(q.frames.empty());
    }
    EXPECT_EQ(AlarmDB().size(), 320u);
}

// AbortRecord closes the running recording with its event, clears the alarm
// state of the parser and the main window, and refuses new alarm recordings for
// the rest of the session.
TEST_F(Recorders, AbortEndsTheRecordingAndTheThread)
{
    const int clearedBefore = m_s.m_alarmDataCleared;
    StartAlarm();
    m_s.Feed(4);
    Settle(m_s.m_rec.m_AlarmRecord);
    m_s.m_rec.m_AlarmRecord.AbortRecord();
    ASSERT_TRUE(WaitUntil([&] { return m_s.m_rec.m_AlarmRecord.ThreadFinished(); }));
    EXPECT_EQ(m_s.m_rec.m_AlarmRecord.m_bAlarmFileOpen, 0);
    EXPECT_FALSE(m_s.m_rec.m_UserRecord.ThreadFinished());
    EXPECT_EQ(m_s.m_alarmDataCleared, clearedBefore + 1);
    EXPECT_EQ(m_s.m_alarmTextCleared, 1);
    ASSERT_EQ(Files("ALARM_MJPEG_").size(), 1u);
    ExpectFrames(ReadQzr(ReadFileBytes(Files("ALARM_MJPEG_")[0])), 1, 4);
    EXPECT_EQ(AlarmDB().size(), 320u);

    std::string folder = m_dir.Path();
    EXPECT_EQ(m_s.m_rec.m_AlarmRecord.StartRecord(folder), 0);
    EXPECT_EQ(Files("ALARM_MJPEG_").size(), 1u);
    // The live frames still pass.
    m_s.Feed(30);

    // The next session records again.
    m_s.Relogin();
    StartAlarm();
    m_s.Feed(1);
    StopAlarm();
    EXPECT_EQ(Files("ALARM_MJPEG_").size(), 2u);
}

// The session's end closes a running alarm recording with its event and
// suspends a manual one; the threads end.
TEST_F(Recorders, SessionEndStopsBothRecorders)
{
    std::string folder = m_dir.Path();
    ASSERT_EQ(m_s.m_rec.m_UserRecord.StartRecord(folder), 1);
    ASSERT_TRUE(WaitUntil([&] { return m_s.m_rec.m_UserRecord.m_bRecording == 1; }));
    StartAlarm();
    m_s.Feed(5); // the last frame is handed over as the session ends: it is still written
    m_s.End();
    EXPECT_EQ(m_s.m_rec.m_AlarmRecord.m_bAlarmFileOpen, 0);
    ExpectFrames(ReadQzr(ReadFileBytes(Files("ALARM_MJPEG_")[0])), 1, 5);
    EXPECT_EQ(AlarmDB().size(), 320u);
    EXPECT_TRUE(m_s.m_rec.m_UserRecord.IsFileOpen());

    // Never resumed: shut-down completes the manual file.
    m_s.m_rec.m_UserRecord.FreeBuffer();
    EXPECT_FALSE(m_s.m_rec.m_UserRecord.IsFileOpen());
    ExpectFrames(ReadQzr(ReadFileBytes(Files("USER_MJPEG_")[0])), 1, 5);
    m_s.m_rec.m_UserRecord.AllocateBuffer();
    m_s.Begin();
}

// The session's init step also runs while the recorder threads still stand (a
// connect after a disconnect that came before the first picture): the
// recorders keep what their threads wait on, and still record.
TEST_F(Recorders, ResourcesMadeAgainWhileTheThreadsRunAreKept)
{
    const Semaphore *lock = m_s.m_rec.m_UserRecord.m_hRecordLockSemaphore.get();
    m_s.m_rec.m_AlarmRecord.CreateResource();
    m_s.m_rec.m_UserRecord.CreateResource();
    m_s.m_rec.m_SchRecord.CreateResource();
    EXPECT_EQ(m_s.m_rec.m_UserRecord.m_hRecordLockSemaphore.get(), lock);
    std::string folder = m_dir.Path();
    ASSERT_EQ(m_s.m_rec.m_UserRecord.StartRecord(folder), 1);
    ASSERT_TRUE(WaitUntil([&] { return m_s.m_rec.m_UserRecord.m_bRecording == 1; }));
    m_s.Feed(3);
    Settle(m_s.m_rec.m_UserRecord);
    m_s.m_rec.m_UserRecord.StopRecord();
    ExpectFrames(ReadQzr(ReadFileBytes(Files("USER_MJPEG_")[0])), 1, 3);
}

TEST_F(Recorders, MissingRecordFolderMakesNoFileAndNoEvent)
{
    std::string folder = m_dir / "later";
    EXPECT_EQ(m_s.m_rec.m_AlarmRecord.StartRecord(folder), 0);
    EXPECT_EQ(folder, m_dir / "later/");
    EXPECT_EQ(m_s.m_rec.m_AlarmRecord.m_bAlarmFileOpen, 0);
    EXPECT_EQ(m_s.m_rec.m_UserRecord.StartRecord(folder), 0);
    m_s.Feed(3);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "AlarmData.dat"));

    std::filesystem::create_directory(m_dir / "later");
    EXPECT_EQ(m_s.m_rec.m_AlarmRecord.StartRecord(folder), 1);
    StopAlarm();
    EXPECT_EQ(AlarmDB().size(), 320u);
}

// The feed takes the locks in order alarm, manual, schedule; a stop ends its
// wait and gives back what it took; a frame larger than a slot is refused.
TEST_F(Recorders, FeedWaitsEndOnStopAndGiveBackTheLocks)
{
    CLocalRecording &rec = m_s.m_rec;
    m_s.Feed(2);
    const uint16_t slot = rec.m_PreAlarmRing.CurrentSlot();
    EXPECT_EQ(slot, 2);
    const std::string j = FrameJpeg(99);
    const auto *data = reinterpret_cast<const uint8_t *>(j.data());

    // The manual recorder's lock is held: the feed has the alarm lock and waits.
    ASSERT_EQ(rec.m_UserRecord.m_hRecordLockSemaphore->Wait(0), WaitResult::Signalled);
    std::stop_source stop;
    std::atomic<int> result{-1};
    std::thread compose([&] { result = rec.FeedPreAlarmRing(data, 10, 1, 0, stop.get_token()); });
    ASSERT_TRUE(WaitUntil([&] { return rec.m_AlarmRecord.m_hRecordLockSemaphore->Count() == 0; }));
    stop.request_stop();
    compose.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rec.m_AlarmRecord.m_hRecordLockSemaphore->Count(), 1);
    EXPECT_EQ(rec.m_SchRecord.m_hRecordLockSemaphore->Count(), 1);
    EXPECT_EQ(rec.m_PreAlarmRing.CurrentSlot(), slot);
    rec.m_UserRecord.m_hRecordLockSemaphore->Release(1);

    std::string big(CPreAlarmRing::kSlotBytes + 1, 'x');
    EXPECT_EQ(rec.FeedPreAlarmRing(reinterpret_cast<const uint8_t *>(big.data()), static_cast<uint32_t>(big.size()), 1, 0),
              0);
    EXPECT_EQ(rec.m_PreAlarmRing.CurrentSlot(), slot);
    // The largest frame fits; the ring wraps after 20.
    EXPECT_EQ(rec.FeedPreAlarmRing(reinterpret_cast<const uint8_t *>(big.data()), CPreAlarmRing::kSlotBytes, 1, 0), 1);
    m_s.Feed(17);
    EXPECT_EQ(rec.m_PreAlarmRing.CurrentSlot(), 0);
    EXPECT_EQ(rec.m_PreAlarmRing.Record(19).dwJpegSize, FrameJpeg(m_s.m_fed).size());
    EXPECT_EQ(rec.m_AlarmRecord.m_wHeldFrames, 20);
    m_s.Feed(5);
    EXPECT_EQ(rec.m_AlarmRecord.m_wHeldFrames, 21);
}

// A write that fails (here: a full disk) stops the recording; the file keeps
// its whole frames and its index, the event is kept, the failure is shown, and
// no new alarm recording starts in that session.
TEST_F(Recorders, WriteFailureStopsTheRecordingCleanly)
{
    // Room for the header and 3 frames of this size, not for a 4th.
    const std::string jpeg(1000, 'j');
    const rlim_t limit = 90 + 3 * (31 + 1000) + 500;
    m_s.End(); // the child is forked from this thread alone
    const int result = test::RunWithFileSizeLimit(limit, [&] {
        RecordingNotifier notes;
        Session s(m_dir.Path());
        std::string folder = m_dir.Path();
        if (s.m_rec.m_AlarmRecord.StartRecord(folder) != 1)
            return 10;
        if (!WaitUntil([&] { return s.m_rec.m_AlarmRecord.m_bRecording == 1; }))
            return 11;
        for (int i = 0; i < 6; ++i)
            s.m_rec.FeedPreAlarmRing(reinterpret_cast<const uint8_t *>(jpeg.data()), 1000, static_cast<uint32_t>(i), 0);
        if (!WaitUntil([&] { return s.m_rec.m_AlarmRecord.m_bAlarmFileOpen == 0; }))
            return 12;
        if (s.m_rec.m_AlarmRecord.StartRecord(folder) != 0)
            return 13;
        const std::vector<std::string> shown = notes.Shown();
        if (shown.size() != 1 || shown[0] != LoadText(4018))
            return 14;
        return 0;
    });
    m_s.Begin();
    EXPECT_EQ(result, 0);
    const std::vector<std::string> files = Files("ALARM_MJPEG_");
    ASSERT_EQ(files.size(), 1u);
    const QzrFile q = ReadQzr(ReadFileBytes(files[0]));
    EXPECT_TRUE(q.errors.empty()) << q.errors.front();
    EXPECT_TRUE(q.closed);
    ASSERT_EQ(q.frames.size(), 3u);
    EXPECT_EQ(q.frames[2].jpeg, jpeg);
    const std::string db = AlarmDB();
    ASSERT_EQ(db.size(), 320u);
    EXPECT_EQ(AlarmDBItem_Struct::Unpack(reinterpret_cast<const uint8_t *>(db.data()) + 4).dwFrameCount, 3u);
}
