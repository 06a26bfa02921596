// The player link against a stand-in player that behaves or misbehaves on
// request, and against the real VideoPlayer: every case ends within its waits
// with the result the link step gives, and the notices follow the report step.
#include "backup/core/player_link.h"
#include "backup/core/player_link_message.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "support/media_files.h"
#include "support/process_state.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"
#include "support/player_start.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vexlo {
namespace {

using namespace std::chrono_literals;
using test::ScopedEnv;
using test::TempDir;

// Waits (bounded) for `done`; the bound only keeps a broken case from hanging.
template <typename F>
bool WaitFor(F done, std::chrono::milliseconds bound = std::chrono::milliseconds(test::kUntestedWaitMs))
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::vector<std::string> Lines(const std::string &path)
{
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

bool HasLine(const std::string &path, const std::string &line)
{
    const auto lines = Lines(path);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The parse of single records: sizes, limits and bad payloads.
TEST(PlayerLinkRecord, ParsesEachTypeAndRefusesBadFrames)
{
    struct Case {
        const char *name;
        std::string bytes;
        LinkParse result;
        uint64_t value;
    } const cases[] = {
        {"hello", BuildLinkRecord(LinkType::Hello, 4242), LinkParse::Ok, 4242},
        {"data 64-bit", BuildLinkRecord(LinkType::Data, 0x123456789ull), LinkParse::Ok, 0x123456789ull},
        {"start", BuildLinkRecord(LinkType::Start), LinkParse::Ok, 0},
        {"path", BuildLinkPath(LinkType::Path, std::string(3000, 'p')), LinkParse::Ok, 0},
        {"cut header", BuildLinkRecord(LinkType::Ack, 1).substr(0, 7), LinkParse::Incomplete, 0},
        {"cut payload", BuildLinkRecord(LinkType::Data, 1).substr(0, 15), LinkParse::Incomplete, 0},
        {"ack of 2 bytes", std::string("\x02\0\0\0\x01\x12\0\0\x01\x02", 10), LinkParse::Bad, 0},
        {"empty path", BuildLinkPath(LinkType::Lock, ""), LinkParse::Bad, 0},
        {"path with a zero", BuildLinkPath(LinkType::Path, std::string("a\0b", 3)), LinkParse::Bad, 0},
        {"over the limit", std::string("\x01\0\x01\0\x01\0\0\0", 8), LinkParse::Bad, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LinkParseResult r
            = ParseLinkRecord(reinterpret_cast<const uint8_t *>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(r.result, c.result);
        if (c.result == LinkParse::Ok) {
            EXPECT_EQ(r.consumed, c.bytes.size());
            EXPECT_EQ(r.record.value, c.value);
        }
    }
    // A path travels whole, and a type we do not know is skipped.
    LinkRecordStream stream;
    const std::string unknown("\x03\0\0\0\x77\0\0\0xyz", 11);
    const std::string bytes = unknown + BuildLinkPath(LinkType::Path, std::string(3000, 'p'));
    for (const char c : bytes) // a byte at a time
        stream.Append(&c, 1);
    LinkRecord record;
    ASSERT_EQ(stream.Next(record), LinkParse::Ok);
    EXPECT_EQ(record.type, LinkType::Path);
    EXPECT_EQ(record.path.size(), 3000u);
    EXPECT_EQ(stream.Next(record), LinkParse::Incomplete);
}

class PlayerLinkTest : public ::testing::Test {
protected:
    std::string StandIn() const { return ProgramFolder() + "player_standin"; }
    std::string Log() const { return m_dir / "standin.log"; }
    std::string Target() const { return m_dir / "CH01_0001.dvr"; }

    // Runs a download of `blocks` blocks of 2048 bytes the way the download
    // thread does (lock, append, unlock, notice) and ends it complete.
    void Download(IPlayerLink &link, int blocks, bool complete = true)
    {
        NamedThread thread("DownloadFile", [&](std::stop_token stop) {
            uint64_t total = 0;
            const std::string block(2048, 'd');
            for (int i = 0; i < blocks; ++i) {
                {
                    FileLock lock = link.LockForAppend(stop);
                    std::ofstream(Target(), std::ios::binary | std::ios::app) << block;
                }
                total += block.size();
                link.NotifyData(total);
            }
            link.NotifyDone(complete);
        });
        thread.Join();
    }

    test::ScopedChildEnd m_children; // first: it goes last
    test::ScopedTimeScale m_scale {0.3}; // the reaper's poll of a player without a process descriptor
    TempDir m_dir;
    test::RecordingNotifier m_notifier;
    ScopedEnv m_log {"VEXLO_STANDIN_LOG", Log()};
};

TEST_F(PlayerLinkTest, DefaultStepSendsFirstDataAfterBlock51AndDoneAtTheEnd)
{
    ScopedEnv mode("VEXLO_STANDIN_MODE", "normal");
    CPlayerLink link(StandIn());
    const std::string target = Target() + " with blanks";
    ASSERT_EQ(test::StartWithUntestedHelloWait(link, target), PlayerLinkStart::Linked);
    EXPECT_TRUE(link.Linked());
    link.BeginDownload();
    ASSERT_TRUE(WaitFor([&] { return link.PlayerFollows(); }));
    EXPECT_EQ(link.ReportStep(), 102400u);
    Download(link, 60);
    ASSERT_TRUE(WaitFor([&] { return HasLine(Log(), "exit"); }));
    const auto lines = Lines(Log());
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "args [" + target + "] [DYNAMICLOAD=1]"); // the path whole, blanks and all
    EXPECT_EQ(lines[1], "LOCK " + link.LockPath());
    EXPECT_EQ(lines[2], "START");
    EXPECT_EQ(lines[3], "DATA 104448"); // after block 51
    EXPECT_EQ(lines[4], "DATA " + std::to_string(60 * 2048 - 104448)); // the remainder
    EXPECT_EQ(lines[5], "DONE 0");
    EXPECT_TRUE(m_notifier.Shown().empty());
    EXPECT_TRUE(link.PlayerFollows()); // "PLAY" stays hidden
}

TEST_F(PlayerLinkTest, SecondDownloadReusesThePlayerWithThePathAndTheSameLock)
{
    ScopedEnv mode("VEXLO_STANDIN_MODE", "noack");
    CPlayerLink link(StandIn());
    ASSERT_EQ(test::StartWithUntestedHelloWait(link, Target()), PlayerLinkStart::Linked);
    const std::string lock = link.LockPath();
    const int pid = link.PlayerPid();
    const std::string second = m_dir / "CH01_0002.dvr";
    EXPECT_EQ(link.Start(true, second, {}), PlayerLinkStart::Reused);
    EXPECT_EQ(link.LockPath(), lock);
    EXPECT_EQ(link.PlayerPid(), pid);
    // Not acknowledged: no notices, and "PLAY" is shown.
    link.BeginDownload();
    Download(link, 80);
    EXPECT_FALSE(link.PlayerFollows());
    ASSERT_TRUE(WaitFor([&] { return HasLine(Log(), "START"); }));
    EXPECT_TRUE(HasLine(Log(), "PATH " + second));
    // Dynamic download off drops the link; the stand-in sees it closed.
    EXPECT_EQ(link.Start(false, second, {}), PlayerLinkStart::Off);
    EXPECT_FALSE(link.Linked());
    EXPECT_TRUE(link.LockPath().empty());
    ASSERT_TRUE(WaitFor([&] { return HasLine(Log(), "exit"); }));
    for (const std::string &line : Lines(Log()))
        EXPECT_NE(line.rfind("DATA", 0), 0u) << line;
}

// Where the system gives no process descriptors the player is known by its
// process id: one that still runs is not taken for gone, and the next download
// reuses it rather than starting a second one.
TEST_F(PlayerLinkTest, WithoutProcessDescriptorsARunningPlayerIsReused)
{
    const test::ScopedNoProcessFds noFds;
    ScopedEnv mode("VEXLO_STANDIN_MODE", "noack");
    CPlayerLink link(StandIn());
    ASSERT_EQ(test::StartWithUntestedHelloWait(link, Target()), PlayerLinkStart::Linked);
    const int pid = link.PlayerPid();
    const std::string second = m_dir / "CH01_0002.dvr";
    EXPECT_EQ(link.Start(true, second, {}), PlayerLinkStart::Reused);
    EXPECT_EQ(link.PlayerPid(), pid);
    ASSERT_TRUE(WaitFor([&] { return HasLine(Log(), "PATH " + second); }));
}

// The start's failures: each ends with its text, and the download afterwards
// runs without notices. A player that never reports ends the (short) hello
// wait; the refused connection must come first, so there the wait is not
// what is tested.
TEST_F(PlayerLinkTest, PlayersThatNeverReportEndTheWaitWithTheirText)
{
    test::ScopedTiming hello(Timing::PlayerHelloWait, 3000);
    struct Case {
        const char *mode;
        PlayerLinkStart result;
        const char *text;
        bool untestedWait;
    } const cases[] = {
        {"nohello", PlayerLinkStart::NoHello, "Execuate player is failed", false},
        {"die", PlayerLinkStart::NoHello, "Execuate player is failed", false},
        {"wrongpeer", PlayerLinkStart::WrongPeer, "Execuating player is failed!", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        ScopedEnv mode("VEXLO_STANDIN_MODE", c.mode);
        m_notifier.Clear();
        CPlayerLink link(StandIn());
        EXPECT_EQ(c.untestedWait ? test::StartWithUntestedHelloWait(link, Target()) : link.Start(true, Target(), {}),
            c.result);
        EXPECT_FALSE(link.Linked());
        EXPECT_EQ(m_notifier.Shown(), std::vector<std::string> {c.text});
        link.BeginDownload();
        Download(link, 3);
        EXPECT_FALSE(link.PlayerFollows());
    }
    // A program that cannot be started at all.
    m_notifier.Clear();
    CPlayerLink missing(m_dir / "no-such-player");
    EXPECT_EQ(missing.Start(true, Target(), {}), PlayerLinkStart::SpawnFailed);
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string> {"Execuate player is failed"});
}

TEST_F(PlayerLinkTest, StopEndsTheHelloWait)
{
    ScopedEnv mode("VEXLO_STANDIN_MODE", "nohello");
    test::ScopedTiming hello(Timing::PlayerHelloWait); // a hello wait that only the stop cuts short
    CPlayerLink link(StandIn());
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });
    EXPECT_EQ(link.Start(true, Target(), stop.get_token()), PlayerLinkStart::Stopped);
}

TEST_F(PlayerLinkTest, PlayerErrorStopsTheNoticesWithoutDone)
{
    ScopedEnv mode("VEXLO_STANDIN_MODE", "normal");
    ScopedEnv step("VEXLO_STANDIN_STEP", "4"); // 4,096 bytes: a notice every third block
    ScopedEnv error("VEXLO_STANDIN_ERROR_AFTER", "2");
    uint64_t atStop = 0;
    {
        CPlayerLink link(StandIn());
        ASSERT_EQ(test::StartWithUntestedHelloWait(link, Target()), PlayerLinkStart::Linked);
        link.BeginDownload();
        ASSERT_TRUE(WaitFor([&] { return link.PlayerFollows(); }));
        EXPECT_EQ(link.ReportStep(), 4096u);
        // Blocks one at a time, until the player's stop has arrived.
        uint64_t total = 0;
        const auto bound
            = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kUntestedWaitMs);
        while (link.PlayerFollows() && std::chrono::steady_clock::now() < bound) {
            total += 2048;
            link.NotifyData(total);
            std::this_thread::sleep_for(2ms);
        }
        ASSERT_FALSE(link.PlayerFollows()); // "PLAY" is shown at the end
        atStop = total;
        for (int i = 0; i < 10; ++i) {
            total += 2048;
            link.NotifyData(total);
        }
        link.NotifyDone(true);
    } // the link closes: the stand-in has logged all it got
    ASSERT_TRUE(WaitFor([&] { return HasLine(Log(), "exit"); }));
    // Notices on their way when the stop came may have landed; none came after.
    uint64_t reported = 0;
    int notices = 0;
    for (const std::string &line : Lines(Log()))
        if (line.rfind("DATA ", 0) == 0) {
            reported += std::stoull(line.substr(5));
            ++notices;
        }
    EXPECT_GE(notices, 2);
    EXPECT_LE(reported, atStop);
    EXPECT_FALSE(HasLine(Log(), "DONE 0"));
}

TEST_F(PlayerLinkTest, NetworkErrorGoesToALinkedPlayerAcknowledgedOrNot)
{
    ScopedEnv mode("VEXLO_STANDIN_MODE", "noack");
    CPlayerLink link(StandIn());
    ASSERT_EQ(test::StartWithUntestedHelloWait(link, Target()), PlayerLinkStart::Linked);
    link.BeginDownload();
    link.NotifyError(kLinkNetworkError);
    ASSERT_TRUE(WaitFor([&] { return HasLine(Log(), "exit"); }));
    EXPECT_TRUE(HasLine(Log(), "ERROR " + std::to_string(kLinkNetworkError)));
}

TEST_F(PlayerLinkTest, APlayerHoldingTheLockDoesNotStallTheDownload)
{
    ScopedEnv mode("VEXLO_STANDIN_MODE", "normal");
    ScopedEnv hold("VEXLO_STANDIN_HOLD_LOCK", "20000"); // past the lock wait: until the link drops
    test::ScopedTiming lockWait(Timing::PlayerLockWait, 3000);
    CPlayerLink link(StandIn());
    ASSERT_EQ(test::StartWithUntestedHelloWait(link, Target()), PlayerLinkStart::Linked);
    link.BeginDownload();
    ASSERT_TRUE(WaitFor([&] { return HasLine(Log(), "holding the lock"); }));
    Download(link, 40);
    EXPECT_EQ(std::filesystem::file_size(Target()), 40u * 2048);
    EXPECT_FALSE(link.PlayerFollows()); // the notices ended with the lock wait
}

TEST_F(PlayerLinkTest, APlayerThatExitsIsReplacedAtTheNextStart)
{
    ScopedEnv mode("VEXLO_STANDIN_MODE", "exit");
    CPlayerLink link(StandIn());
    ASSERT_EQ(test::StartWithUntestedHelloWait(link, Target()), PlayerLinkStart::Linked);
    const int first = link.PlayerPid();
    ASSERT_TRUE(WaitFor([&] { return HasLine(Log(), "exit"); }));
    // Its notices go nowhere and never block.
    link.BeginDownload();
    Download(link, 10);
    ASSERT_TRUE(WaitFor([&] { return !link.Linked(); }));
    ScopedEnv normal("VEXLO_STANDIN_MODE", "noack");
    EXPECT_EQ(test::StartWithUntestedHelloWait(link, Target()), PlayerLinkStart::Linked);
    EXPECT_NE(link.PlayerPid(), first);
    EXPECT_TRUE(link.StartedOnce());
}

// A player that ends, on its own or at the download's end, is reaped while the
// link still stands: no zombie stays under the client until the next start.
TEST_F(PlayerLinkTest, APlayerThatEndsLeavesNoZombie)
{
    struct Case {
        const char *mode;
        int blocks; // a download of this many blocks first (its DONE ends the player)
    } const cases[] = {{"exit", 0}, {"normal", 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        std::filesystem::remove(Log());
        ScopedEnv mode("VEXLO_STANDIN_MODE", c.mode);
        CPlayerLink link(StandIn());
        ASSERT_EQ(test::StartWithUntestedHelloWait(link, Target()), PlayerLinkStart::Linked);
        const int pid = link.PlayerPid();
        ASSERT_GT(pid, 0);
        if (c.blocks > 0) {
            link.BeginDownload();
            ASSERT_TRUE(WaitFor([&] { return link.PlayerFollows(); }));
            Download(link, c.blocks);
        }
        ASSERT_TRUE(WaitFor([&] { return HasLine(Log(), "exit"); }));
        // Its own end may take long on a busy machine (the sanitizers' exit
        // checks); a player that is not reaped stays a zombie for good.
        EXPECT_TRUE(WaitFor([&] { return test::ProcessState(pid) == 0; })) << "state " << test::ProcessState(pid);
        ASSERT_TRUE(WaitFor([&] { return !link.Linked(); }));
    }
}

// The real player follows a growing backup file under the lock.
TEST_F(PlayerLinkTest, RealPlayerAcknowledgesAndFollowsTheDownload)
{
    const std::string player = ProgramFolder() + "VideoPlayer";
    if (!std::filesystem::exists(player))
        GTEST_SKIP() << "the player is built only with the window libraries";
    ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    test::UntestedPlayerWaits waits; // a window program may take its time on a busy machine
    CPlayerLink link(player);
    test::WriteFileBytes(Target(), "");
    ASSERT_EQ(test::StartWithUntestedHelloWait(link, Target()), PlayerLinkStart::Linked);
    link.BeginDownload();
    ASSERT_TRUE(WaitFor([&] { return link.PlayerFollows(); }));
    EXPECT_EQ(link.ReportStep(), 102400u);
    NamedThread thread("DownloadFile", [&](std::stop_token stop) {
        uint64_t total = 0;
        for (int n = 0; n < 30; ++n) {
            const std::string frame = test::BackupFrame(n, true);
            {
                FileLock lock = link.LockForAppend(stop);
                EXPECT_TRUE(lock.Held());
                std::ofstream(Target(), std::ios::binary | std::ios::app) << frame;
            }
            total += frame.size();
            link.NotifyData(total);
        }
        link.NotifyDone(true);
    });
    thread.Join();
    EXPECT_TRUE(link.Linked());
    EXPECT_TRUE(link.PlayerFollows());
    EXPECT_TRUE(m_notifier.Shown().empty());
    // A player stays open after its download: the fixture ends it.
}

} // namespace
} // namespace vexlo
