// The download against the in-process simulator: files equal to the data the
// device sent, byte for byte; each scripted fault's result; a stop ends a
// download blocked in a receive at once.
#include "backup/core/backup_download.h"
#include "platform/paths.h"
#include "sim_server.h"
#include "support/player_start.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <stop_token>
#include <thread>
#include <vector>

namespace vexlo {
namespace {

class BackupDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        devicesim::SimOptions o;
        o.control = false;
        std::string error;
        ASSERT_TRUE(m_sim.Start(o, &error)) << error;
        m_target = std::filesystem::path(m_dir.Path()) / "CH01_0001.dvr";
        test::WriteFileBytes(m_target.string(), "");
    }
    void TearDown() override { m_sim.Stop(); }

    void Backup(const std::string &words) { ASSERT_EQ(m_sim.Control("backup " + words), "OK"); }

    BackupDownloadRequest Request(int sizeMB = 1)
    {
        BackupDownloadRequest r;
        r.deviceAddress = "127.0.0.1";
        r.webPort = m_sim.Port();
        r.localAddress = "10.20.30.40";
        r.query.sessionId = "S1";
        r.query.year = 2026;
        r.query.channelIndex = 2;
        r.query.sizeMB = sizeMB;
        r.target = m_target;
        return r;
    }

    int Run(const BackupDownloadRequest &request, std::stop_token stop = {}, IPlayerLink *player = nullptr)
    {
        BackupReports reports;
        reports.player = player;
        reports.progress = [this](int code, int value) {
            std::lock_guard lock(m_mutex);
            m_codes.push_back(code);
            m_values.push_back(value);
        };
        reports.sheet = [this](int32_t command, int32_t) {
            {
                std::lock_guard lock(m_mutex);
                m_sheet.push_back(command);
            }
            if (m_onSheet)
                m_onSheet(command);
        };
        reports.finished = &m_finished;
        return RunBackupDownload(request, stop, reports);
    }

    std::string File() const { return test::ReadFileBytes(m_target.string()); }
    // Until the first bytes are in the file; the bound only keeps a broken case from hanging.
    bool WaitForData() const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kUntestedWaitMs);
        while (FileSize() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return FileSize() > 0;
    }
    // Its size only: an endless stream fills the file faster than it could be read.
    uint64_t FileSize() const
    {
        std::error_code ec;
        const uint64_t size = std::filesystem::file_size(m_target, ec);
        return ec ? 0 : size;
    }

    test::TempDir m_dir;
    devicesim::DeviceSim m_sim;
    std::filesystem::path m_target;
    std::mutex m_mutex;
    std::vector<int> m_codes, m_values, m_sheet;
    std::function<void(int32_t)> m_onSheet; // on the download thread, after each report to the sheet
    std::atomic<bool> m_finished{false};
    // Only the silence below tests the receive wait; elsewhere a busy machine
    // (sanitizers, parallel tests) must not reach it.
    test::ScopedTiming m_receiveWait{Timing::BackupReceiveTimeout};
};

TEST_F(BackupDownloadTest, FileEqualsTheDataSentByteForByte)
{
    for (uint64_t size : {uint64_t{1}, uint64_t{2048}, uint64_t{2049}, uint64_t{6} << 20 | 777}) {
        SCOPED_TRACE(size);
        Backup("bytes=" + std::to_string(size));
        EXPECT_EQ(Run(Request(6)), kBackupComplete);
        const std::string sent = m_sim.GetDevice().Backup().SentData();
        EXPECT_EQ(sent.size(), size);
        EXPECT_TRUE(File() == sent);
        EXPECT_TRUE(m_finished.load());
    }
    // The request went out exactly, on a socket of its own, without a body.
    const auto entries = m_sim.Log().Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().raw,
              "GET /NetworkBk.cgi?Cookie=S1&Year=2026&Month=1&Day=1&Hour=0&Minute=0&Second=0&Num=0&CH=2&Size=6 "
              "HTTP/1.1\r\nAccept: */* \r\nAccept-Language: zh-tw\r\nAccept-Encoding: gzip, deflate\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)\r\n"
              "Host: 10.20.30.40\r\nConnection: Keep-Alive\r\n\r\n");
}

TEST_F(BackupDownloadTest, ZeroBytesIsNoDataAndLeavesAnEmptyFile)
{
    test::WriteFileBytes(m_target.string(), "stale");
    Backup("bytes=0");
    EXPECT_EQ(Run(Request()), kBackupNoData);
    EXPECT_EQ(File(), "");
    EXPECT_TRUE(m_codes.empty());
    EXPECT_EQ(m_sheet, (std::vector<int>{1, 2, 4}));
}

TEST_F(BackupDownloadTest, ProgressPerBlockAndTheSheet)
{
    Backup("script=d1000,d0,d2048,t2:5,d1,end");
    EXPECT_EQ(Run(Request(1)), kBackupComplete);
    EXPECT_EQ(File().size(), 3049u);
    EXPECT_EQ(m_codes, (std::vector<int>{6, 6, 6, 6}));
    EXPECT_EQ(m_values, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(m_sheet, (std::vector<int>{1, 2, 3, 3, 3, 3, 4}));
}

TEST_F(BackupDownloadTest, ScriptedFaults)
{
    // The receive wait is long (the fixture's), except in the silence, where
    // it turns short once the first data is in (the sheet's bar moved, before
    // the next receive): only the device's silence can end that receive.
    struct Case {
        const char *script;
        int result;
        size_t fileBytes;
        bool shortWaitAfterData = false;
    } cases[] = {
        {"abort", kBackupDeviceAbort, 0},
        {"d100,abort,d100,end", kBackupDeviceAbort, 100},
        {"d100,drop", kBackupReceiveFailed, 100},
        {"cut3000", kBackupReceiveFailed, 1500},
        {"t7:9999,t0:0,d10,end", kBackupComplete, 10},
        {"d6000,d3,end", kBackupComplete, 6003},                  // longer than the receive buffer
        {"d300,pause20000,end", kBackupReceiveFailed, 300, true}, // silence past a 100 ms receive wait
        {"t9:4,t1000:1,end", kBackupNoData, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        test::ScopedTiming receiveWait(Timing::BackupReceiveTimeout); // back to long after the case
        // The fixture keeps the callback past the case: it holds the case's
        // value, never a reference into the loop.
        m_onSheet = [shortWaitAfterData = c.shortWaitAfterData](int32_t command) {
            if (shortWaitAfterData && command == 3)
                SetTimingOverride(Timing::BackupReceiveTimeout, 100);
        };
        Backup(std::string("script=") + c.script);
        EXPECT_EQ(Run(Request()), c.result);
        EXPECT_EQ(File().size(), c.fileBytes);
        EXPECT_TRUE(File() == m_sim.GetDevice().Backup().SentData().substr(0, c.fileBytes));
    }
    m_onSheet = nullptr; // the last case's callback shortens no later download's wait
}

TEST_F(BackupDownloadTest, SlowTrickleStillArrivesWhole)
{
    Backup("script=d40,t2:3,d5,end trickle=1");
    EXPECT_EQ(Run(Request()), kBackupComplete);
    EXPECT_TRUE(File() == m_sim.GetDevice().Backup().SentData());
    EXPECT_EQ(File().size(), 45u);
}

TEST_F(BackupDownloadTest, ConnectAndFileFailures)
{
    // Nobody listens on the port any more.
    BackupDownloadRequest r = Request();
    m_sim.Stop();
    EXPECT_EQ(Run(r), kBackupConnectFailed);
    EXPECT_TRUE(m_sheet.empty());
}

TEST_F(BackupDownloadTest, UnwritableTargetIsAFileFailure)
{
    Backup("bytes=100");
    BackupDownloadRequest r = Request();
    r.target = std::filesystem::path(m_dir.Path()) / "missing" / "CH01_0001.dvr";
    EXPECT_EQ(Run(r), kBackupFileFailed);
    EXPECT_TRUE(m_sheet.empty());
}

TEST_F(BackupDownloadTest, FullDiskKeepsThePartialFileAndFails)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    Backup("bytes=5000");
    BackupDownloadRequest r = Request();
    r.target = "/dev/full";
    EXPECT_EQ(Run(r), kBackupFileFailed);
    EXPECT_EQ(m_sheet, (std::vector<int>{1, 2, 4}));
    EXPECT_FALSE(m_finished.load());
}

// A stop while the worker waits in a receive (a silent device, an endless
// stream) ends it at once, not after the receive wait.
TEST_F(BackupDownloadTest, StopEndsABlockedReceiveAtOnce)
{
    for (const char *script : {"d10,pause60000,end", "endless"}) {
        SCOPED_TRACE(script);
        Backup(std::string("script=") + script);
        std::atomic<int> result{-1};
        std::jthread worker([&](std::stop_token stop) { result = Run(Request(), stop); });
        // Wait until data arrived, so the worker is past its connect.
        ASSERT_TRUE(WaitForData());
        worker.request_stop();
        worker.join(); // without the stop the receive would wait out the 60 s pause and end complete
        EXPECT_EQ(result.load(), kBackupStopped);
        EXPECT_FALSE(m_finished.load());
        std::lock_guard lock(m_mutex);
        EXPECT_EQ(m_sheet.back(), 4);
    }
}

TEST_F(BackupDownloadTest, CancelRequestEndsTheEndlessStream)
{
    Backup("script=endless");
    std::atomic<int> result{-1};
    std::jthread worker([&] { result = Run(Request()); });
    ASSERT_TRUE(WaitForData());
    m_sim.GetDevice().Backup().CancelNB();
    worker.join(); // the device stops and closes: a receive failure
    EXPECT_EQ(result.load(), kBackupReceiveFailed);
    EXPECT_EQ(m_sim.GetDevice().Backup().Cancels(), 1);
}

// The simulator's record of the stream ("backup sent": data bytes, FNV-1a 64,
// cancels), which tests and the soak check a file against: it answers while a
// stream is held in a pause, and it is the last stream's alone while an
// earlier, endless one still sends to a client that reads on.
TEST_F(BackupDownloadTest, SentRecordAnswersMidStreamAndIsTheLastStreams)
{
    const auto sentOf = [](const std::string &bytes) {
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : bytes) {
            h ^= c;
            h *= 1099511628211ull;
        }
        char text[64];
        std::snprintf(text, sizeof text, "%zu %016llx 0", bytes.size(), static_cast<unsigned long long>(h));
        return std::string(text);
    };
    const auto waitForBytes = [](const std::filesystem::path &file, uint64_t n) {
        std::error_code ec;
        test::WaitUntil([&] { return std::filesystem::file_size(file, ec) >= n; });
        return std::filesystem::file_size(file, ec);
    };

    // Held in a pause (which a stop on either side would end).
    Backup("script=d4000,pause60000,d10,end");
    {
        std::jthread worker([&](std::stop_token stop) { Run(Request(), stop); });
        ASSERT_EQ(waitForBytes(m_target, 4000), 4000u);
        EXPECT_EQ(m_sim.Control("backup sent"), sentOf(File()));
    }

    // An endless stream still read while a second one runs whole.
    const std::filesystem::path endlessFile = std::filesystem::path(m_dir.Path()) / "CH01_0002.dvr";
    test::WriteFileBytes(endlessFile.string(), "");
    Backup("script=endless");
    BackupDownloadRequest endless = Request();
    endless.target = endlessFile;
    std::jthread reader([&](std::stop_token stop) { Run(endless, stop); });
    ASSERT_GT(waitForBytes(endlessFile, 1), 0u); // its stream has begun with its script
    Backup("bytes=70000 block=1000");
    test::WriteFileBytes(m_target.string(), "");
    EXPECT_EQ(Run(Request()), kBackupComplete);
    const uint64_t endlessBefore = waitForBytes(endlessFile, 0);
    EXPECT_EQ(m_sim.Control("backup sent"), sentOf(File()));
    EXPECT_GT(waitForBytes(endlessFile, endlessBefore + 1), endlessBefore) << "the endless stream went on";
}

// A player that holds each notice against the file: the bytes a notice
// announces must be in the file when it comes (the player reads up to them).
// It can also stop the download while the worker takes the lock for a write.
class FileWatchingPlayer final : public IPlayerLink {
public:
    FileWatchingPlayer(std::filesystem::path file, std::stop_source *stopAtLock)
        : m_file(std::move(file)), m_stopAtLock(stopAtLock)
    {
    }
    PlayerLinkStart Start(bool, const std::string &, std::stop_token) override { return PlayerLinkStart::Linked; }
    void BeginDownload() override {}
    FileLock LockForAppend(std::stop_token) override
    {
        if (m_stopAtLock)
            m_stopAtLock->request_stop();
        return {};
    }
    void NotifyData(uint64_t total) override
    {
        totals.push_back(total);
        fileSizes.push_back(std::filesystem::file_size(m_file));
    }
    void NotifyDone(bool complete) override { done.push_back(complete); }
    void NotifyError(uint32_t code) override { errors.push_back(code); }
    bool PlayerFollows() const override { return true; }

    std::vector<uint64_t> totals, fileSizes;
    std::vector<bool> done;
    std::vector<uint32_t> errors;

private:
    const std::filesystem::path m_file;
    std::stop_source *const m_stopAtLock;
};

TEST_F(BackupDownloadTest, NoticeComesAfterItsBytesAreInTheFile)
{
    std::vector<uint64_t> manyBlocks; // 2,048-byte blocks, many per receive, then a short one
    for (uint64_t end = 2048; end < 300000; end += 2048)
        manyBlocks.push_back(end);
    manyBlocks.push_back(300000);
    struct Case {
        const char *words;
        int code;
        std::vector<uint64_t> totals;
    } const cases[] = {
        {"bytes=300000", kBackupComplete, manyBlocks},
        {"script=d1000,d0,d2048,t2:5,d1,end", kBackupComplete, {1000, 1000, 3048, 3049}},
        {"script=d6000,d3,end", kBackupComplete, {6000, 6003}}, // longer than a piece
        {"script=d2048,d100,drop", kBackupReceiveFailed, {2048, 2148}},
        {"script=d100,abort", kBackupDeviceAbort, {100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words);
        Backup(c.words);
        FileWatchingPlayer player(m_target, nullptr);
        EXPECT_EQ(Run(Request(), {}, &player), c.code);
        EXPECT_TRUE(File() == m_sim.GetDevice().Backup().SentData());
        EXPECT_EQ(player.totals, c.totals);
        ASSERT_EQ(player.fileSizes.size(), player.totals.size());
        for (size_t i = 0; i < player.totals.size(); ++i)
            EXPECT_GE(player.fileSizes[i], player.totals[i]) << "notice " << i;
    }
}

// A stop that comes while the worker writes what a receive brought keeps
// those bytes: the file holds the received data, and nothing is announced.
TEST_F(BackupDownloadTest, StopDuringAWriteKeepsTheReceivedBytes)
{
    Backup("bytes=5000"); // blocks of 2,048, 2,048 and 904 in one send
    std::stop_source stop;
    FileWatchingPlayer player(m_target, &stop);
    EXPECT_EQ(Run(Request(), stop.get_token(), &player), kBackupStopped);
    const std::string file = File();
    EXPECT_FALSE(file.empty());
    EXPECT_TRUE(file == m_sim.GetDevice().Backup().SentData().substr(0, file.size()));
    EXPECT_TRUE(player.totals.empty());
    EXPECT_EQ(player.done, (std::vector<bool>{false}));
    EXPECT_FALSE(m_finished.load());
}

// The player following a download from the device (the stand-in player, which
// logs what it gets): the notices by the report step and the end, the network
// failure, and a player that holds the lock past the wait.
TEST_F(BackupDownloadTest, PlayerNoticesFollowTheStream)
{
    const std::string log = m_dir.Path() + "/standin.log";
    test::ScopedEnv logEnv("VEXLO_STANDIN_LOG", log);
    struct Case {
        const char *words;
        const char *holdLockMs;
        int code;
        std::vector<std::string> notices; // after LOCK and START
    } const cases[] = {
        {"bytes=122880", "0", kBackupComplete, {"DATA 104448", "DATA 18432", "DONE 0"}},
        {"script=d2048,drop", "0", kBackupReceiveFailed, {"ERROR 4026531842"}},
        {"script=end", "0", kBackupNoData, {"DONE 1"}},
        {"script=d100,abort", "0", kBackupDeviceAbort, {"DONE 1"}},
        // The lock held past the wait (until the link drops): the download
        // appends without it and the player, which no longer answers, gets no
        // more notices.
        {"script=d2048,d2048,end", "20000", kBackupComplete, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words);
        std::filesystem::remove(log);
        test::ScopedEnv hold("VEXLO_STANDIN_HOLD_LOCK", c.holdLockMs);
        // Short where the lock is held past it, else never reached.
        const bool held = std::string(c.holdLockMs) != "0";
        test::ScopedTiming lockWait(Timing::PlayerLockWait, held ? 1000 : test::kUntestedWaitMs);
        Backup(c.words);
        std::optional<CPlayerLink> player;
        CPlayerLink &link = player.emplace(ProgramFolder() + "player_standin");
        ASSERT_EQ(test::StartWithUntestedHelloWait(link, m_target.string()), PlayerLinkStart::Linked);
        link.BeginDownload();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kUntestedWaitMs);
        while (!link.PlayerFollows() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(link.PlayerFollows());
        if (held) // the stand-in takes the lock when the download starts
            while (test::ReadFileBytes(log).find("holding the lock") == std::string::npos &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(Run(Request(), {}, &link), c.code);
        EXPECT_EQ(File(), m_sim.GetDevice().Backup().SentData());
        player.reset(); // the link dropped: the stand-in ends
        std::vector<std::string> notices;
        const auto done = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kUntestedWaitMs);
        for (;;) {
            notices.clear();
            std::istringstream lines(test::ReadFileBytes(log));
            bool ended = false;
            for (std::string line; std::getline(lines, line);) {
                ended = ended || line == "exit";
                if (line.rfind("DATA", 0) == 0 || line.rfind("DONE", 0) == 0 || line.rfind("ERROR", 0) == 0)
                    notices.push_back(line);
            }
            if (ended || std::chrono::steady_clock::now() > done)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(notices, c.notices);
    }
}

} // namespace
} // namespace vexlo
