// The disc writer on an image-file drive (stdio:): what a burn leaves in the
// image, read back with libisofs; the name checks, the space boundary, the
// merge of a second session, cancel.
#include "backup/core/cd_burner.h"
#include "backup/core/disc_write_rules.h"
#include "support/iso_image.h"
#include "support/recording_notifier.h"
#include "support/task_list.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <sys/stat.h>
#include <thread>
#include <utime.h>

namespace vexlo {
namespace {

using test::ImageListing;
using test::ReadImage;
using test::TempDir;

class Progress final : public IBurnProgress {
public:
    void BurnProgress(int kind, int value) override
    {
        kinds.push_back(kind);
        if (kind == 1)
            last = value;
        if (onPercent && kind == 1)
            onPercent();
    }
    std::vector<int> kinds;
    int last = -1;
    std::function<void()> onPercent;
};

TEST(DiscWriteRules, NamesSpaceClashesAndTexts)
{
    struct NameCase {
        const char *name;
        DiscNameCheck result;
    } const names[] = {
        {"holiday.avi", DiscNameCheck::Extension},
        {"holiday.DVR", DiscNameCheck::Ok},
        {"ch01_0001.dvr", DiscNameCheck::Ok},
        {".dvr", DiscNameCheck::Ok},
        {"dvr", DiscNameCheck::Extension},
        {"", DiscNameCheck::Invalid},
        {"a/b.dvr", DiscNameCheck::Invalid},
    };
    for (const NameCase &c : names) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckDiscFileName(c.name), c.result);
    }
    // 1,000 free blocks of 2,048 bytes.
    EXPECT_TRUE(FitsOnDisc(2043904, 2048000));
    EXPECT_FALSE(FitsOnDisc(2043905, 2048000));
    EXPECT_FALSE(FitsOnDisc(5000000, 2048000));

    EXPECT_EQ(ClashingName("ch01_0001.dvr", {"VideoPlayer", "CH01_0001.dvr"}), "CH01_0001.dvr");
    EXPECT_EQ(ClashingName("CH01_0001.dvr", {"CH01_0001.dvr.old"}), "CH01_0001.dvr.old");
    EXPECT_EQ(ClashingName("CH01_0002.dvr", {"CH01_0001.dvr", "CH01_0002.dv"}), std::nullopt);

    EXPECT_EQ(MediaKindOf(DiscStatus::Empty, 0x09), kMediaNone);
    EXPECT_EQ(MediaKindOf(DiscStatus::Blank, 0x09), kMediaCd);
    EXPECT_EQ(MediaKindOf(DiscStatus::Appendable, 0x1B), kMediaDvd);
    EXPECT_EQ(MediaKindOf(DiscStatus::Full, 0x09), kMediaNotWritable);

    EXPECT_EQ(BurnResultText(6), "Write CD Error : user aborted");
    EXPECT_EQ(BurnResultText(42), "Write CD Error : unknown error");
    EXPECT_EQ(BurnResultText(static_cast<int>(BurnResult::NotBurned)), ""); // its failure says why
    EXPECT_EQ(ImportFailureText(3), "There was a read error while importing the track!");
    EXPECT_EQ(ImportFailureText(9), "There was an unknown error while importing the track!");
    EXPECT_EQ(SplitFilePath("/data/backup/CH01_0001.dvr").folder, "/data/backup/");
    EXPECT_EQ(SplitFilePath("/data/backup/CH01_0001.dvr").name, "CH01_0001.dvr");
}

class CdBurnerTest : public ::testing::Test {
protected:
    CdBurnerTest()
    {
        test::WriteFileBytes(m_download, std::string(300000, 'v'));
        test::WriteFileBytes(m_player, std::string(5000, 'p'));
    }

    // Init, the dialog's choice and the check, as the page does at Start.
    bool Prepare(CCdBurner &burner, const std::string &nameOnDisc, bool closeDisc, bool appendPlayer)
    {
        if (burner.Init(m_download, &m_progress, {m_image}, false) != 1)
            return false;
        burner.SetPlayerProgram(m_player, "VideoPlayer");
        burner.SetChoice(0, closeDisc, m_dir.Path() + "/" + nameOnDisc, appendPlayer);
        burner.SetExpectedSize(1048576);
        return burner.CheckDisc() == 1;
    }

    test::ScopedTimeScale m_scale {0.1};
    // The disc work's silence limit is tested on its own below; elsewhere a
    // busy machine's slow start of the disc work must not reach it.
    test::ScopedTiming m_answerWait {Timing::DiscAnswerWait};
    TempDir m_dir;
    test::RecordingNotifier m_notifier;
    Progress m_progress;
    const std::string m_download = m_dir / "CH01_0001.dvr";
    const std::string m_player = m_dir / "VideoPlayer";
    const std::string m_image = m_dir / "disc.iso";
};

TEST_F(CdBurnerTest, BurnsTheFileAndThePlayerAndAppendsASecondSession)
{
    {
        CCdBurner burner;
        ASSERT_TRUE(Prepare(burner, "Holiday.DVR", false, true))
            << ::testing::PrintToString(m_notifier.Shown());
        EXPECT_EQ(burner.Drives()[0].address, "stdio:" + m_image);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(burner.Burn(), 1);
        const std::string trace = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(burner.LastResult(), static_cast<int>(BurnResult::Ok));
        // The session was activated only after libburn's write thread said it
        // had ended (it frees the drive's buffer after reporting the drive idle).
        EXPECT_NE(trace.find("Write thread on drive"), std::string::npos) << trace;
        EXPECT_EQ(trace.find("did not say it ended"), std::string::npos) << trace;
    }
    EXPECT_TRUE(m_notifier.Shown().empty()) << ::testing::PrintToString(m_notifier.Shown());
    ASSERT_FALSE(m_progress.kinds.empty());
    EXPECT_EQ(m_progress.kinds.front(), 0);
    EXPECT_EQ(m_progress.kinds.back(), 2);
    EXPECT_EQ(m_progress.last, 100);
    ImageListing first = ReadImage(m_image);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.volume, "QZBackup");
    EXPECT_EQ(
        first.files, (std::map<std::string, uint64_t> {{"Holiday.DVR", 300000}, {"VideoPlayer", 5000}}));

    // The disc was left open: a second burn takes over its session.
    test::WriteFileBytes(m_download, std::string(1000, 'w'));
    {
        CCdBurner burner;
        // The name of the first session is refused, whatever its case.
        ASSERT_FALSE(Prepare(burner, "HOLIDAY.dvr", false, false));
        EXPECT_EQ(m_notifier.Shown(),
            std::vector<std::string> {"FileName is tha same as other existed file,please modify it"});
        m_notifier.Clear();
        ASSERT_TRUE(Prepare(burner, "CH01_0002.dvr", true, false));
        EXPECT_EQ(burner.Burn(), 1);
        EXPECT_EQ(burner.LastResult(), static_cast<int>(BurnResult::Ok));
    }
    const ImageListing second = ReadImage(m_image);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.files,
        (std::map<std::string, uint64_t> {
            {"Holiday.DVR", 300000}, {"VideoPlayer", 5000}, {"CH01_0002.dvr", 1000}}));
}

TEST_F(CdBurnerTest, MergeKeepsTheLaterOfTwoFilesOfOneName)
{
    // The player goes on the disc; then an older file of its name must not replace it.
    {
        CCdBurner burner;
        ASSERT_TRUE(Prepare(burner, "a.dvr", false, true));
        burner.Burn();
    }
    test::WriteFileBytes(m_player, std::string(7000, 'o'));
    const utimbuf old {1000000000, 1000000000}; // 2001: older than the session
    ASSERT_EQ(::utime(m_player.c_str(), &old), 0);
    {
        CCdBurner burner;
        ASSERT_TRUE(Prepare(burner, "b.dvr", false, true));
        burner.Burn();
    }
    EXPECT_EQ(ReadImage(m_image).files.at("VideoPlayer"), 5000u);
    // A newer one does.
    test::WriteFileBytes(m_player, std::string(9000, 'n'));
    {
        CCdBurner burner;
        ASSERT_TRUE(Prepare(burner, "c.dvr", false, true));
        burner.Burn();
    }
    const ImageListing listing = ReadImage(m_image);
    EXPECT_EQ(listing.files.at("VideoPlayer"), 9000u);
    EXPECT_EQ(listing.files.size(), 4u);
}

TEST_F(CdBurnerTest, RefusesBadNamesBeforeTheDrive)
{
    CCdBurner burner;
    struct Case {
        const char *name;
        const char *text;
    } const cases[] = {
        {"holiday.avi", "The extension of file name should be (dvr)"},
        {"", "File name is not valid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_notifier.Clear();
        EXPECT_FALSE(Prepare(burner, c.name, false, false));
        EXPECT_EQ(m_notifier.Shown(), std::vector<std::string> {c.text});
    }
    // A name with a folder in it.
    m_notifier.Clear();
    burner.SetChoice(0, false, m_dir.Path() + "/", false);
    EXPECT_EQ(burner.CheckDisc(), 0);
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string> {"File name is not valid"});
    // Nothing was written.
    struct stat st { };
    EXPECT_NE(::stat(m_image.c_str(), &st), 0);
    // No drive at all, and an empty file name.
    m_notifier.Clear();
    CCdBurner none;
    EXPECT_EQ(none.Init(m_download, &m_progress, {}, false), 0);
    EXPECT_EQ(none.Init("", &m_progress, {m_image}, false), 0);
    EXPECT_EQ(m_notifier.Shown(),
        (std::vector<std::string> {"The number of available devices is 0.", "File name is not valid"}));
}

TEST_F(CdBurnerTest, CancelAsksTheDriveAndWaitsForItToBeIdle)
{
    test::WriteFileBytes(m_download, std::string(16u << 20, 'c'));
    CCdBurner burner;
    ASSERT_TRUE(Prepare(burner, "big.dvr", false, false));
    // Cancel while the drive writes (the abort flag is what the dialog's Cancel sets).
    m_progress.onPercent = [&] { burner.Abort(); };
    EXPECT_EQ(burner.Burn(), 1); // returns only once the drive is idle
    m_progress.onPercent = nullptr;
    EXPECT_EQ(burner.LastResult(), static_cast<int>(BurnResult::UserAborted));
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string> {"Write CD Error : user aborted"});
    EXPECT_EQ(m_progress.kinds.back(), 2);
    // The drive is free again: the next burn works.
    m_notifier.Clear();
    test::WriteFileBytes(m_download, "small");
    ASSERT_TRUE(Prepare(burner, "small.dvr", false, false));
    EXPECT_EQ(burner.Burn(), 1);
    EXPECT_EQ(burner.LastResult(), static_cast<int>(BurnResult::Ok));
}

// A burn whose write never began is not burned: the drive does not open, the
// chosen drive is not in the list, the disc's last session does not import,
// the download is gone before the merge. Each shows its own text, as before,
// and leaves the image as it was.
TEST_F(CdBurnerTest, ABurnThatNeverBeganIsNotBurned)
{
    // A first session, so that a broken copy of it can stand for a disc
    // whose session does not read.
    {
        CCdBurner burner;
        ASSERT_TRUE(Prepare(burner, "first.dvr", false, false));
        ASSERT_EQ(burner.Burn(), 1);
        ASSERT_EQ(burner.LastResult(), static_cast<int>(BurnResult::Ok));
    }
    const std::string session = test::ReadFileBytes(m_image);
    const std::string cut = m_dir / "cut.iso";
    // The superblocks stay; the directory records behind them are gone.
    test::WriteFileBytes(cut, session.substr(0, 18 * 2048));
    const std::string missing = m_dir / "missing/disc.iso";
    const std::string gone = m_dir / "gone.dvr";

    struct Case {
        const char *what;
        std::string image; // the drive's image file
        int driveIndex;
        std::string source; // the download
        int returned;
        std::vector<std::string> shown;
    } const cases[] = {
        {"the drive does not open", missing, 0, m_download, 1, {"Device could not be opened: stdio:" + missing}},
        {"no such drive in the list", m_image, 3, m_download, 1, {"Device could not be opened: "}},
        {"the last session does not import", cut, 0, m_download, 1,
            {"There was a read error while importing the track!"}},
        {"the download is gone before the merge", m_image, 0, gone, 1,
            {"Could not open file: " + gone + ".", "There was an error while merging tracks!"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_notifier.Clear();
        const std::string before = std::filesystem::exists(c.image) ? test::ReadFileBytes(c.image) : "";
        CCdBurner burner;
        ASSERT_EQ(burner.Init(c.source, &m_progress, {c.image}, false), 1);
        burner.SetChoice(c.driveIndex, false, m_dir / "second.dvr", false);
        EXPECT_EQ(burner.Burn(), c.returned);
        EXPECT_EQ(burner.LastResult(), static_cast<int>(BurnResult::NotBurned));
        EXPECT_EQ(m_notifier.Shown(), c.shown);
        if (!before.empty()) {
            EXPECT_EQ(test::ReadFileBytes(c.image), before);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A burner that was never made ready burns nothing.
    m_notifier.Clear();
    CCdBurner unready;
    EXPECT_EQ(unready.Burn(), 0);
    EXPECT_EQ(unready.LastResult(), static_cast<int>(BurnResult::NotBurned));
    EXPECT_TRUE(m_notifier.Shown().empty());
}

// A medium that never answers, played by a stand-in for the disc work that
// stays silent: the check and the burn end with the text once the bound has
// passed, the stand-in is ended and reaped, no thread is left, and the
// download is as it was. A stop ends the check at once.
TEST_F(CdBurnerTest, ADiscThatNeverAnswersEndsWithTheTextWithinTheBound)
{
    const std::string pidFile = m_dir / "standin.pid";
    const std::string standin = m_dir / "silent-disc";
    test::WriteFileBytes(standin, "#!/bin/sh\necho $$ > '" + pidFile + "'\nexec sleep 600\n");
    ASSERT_EQ(::chmod(standin.c_str(), 0755), 0);
    const std::string download = test::ReadFileBytes(m_download);
    const test::ThreadBaseline threads;
    // The bound under test, short; the stop below is tested against the fixture's long one.
    std::optional<test::ScopedTiming> shortWait(std::in_place, Timing::DiscAnswerWait, 3000);
    const auto bound = std::chrono::milliseconds(Ms(Timing::DiscAnswerWait));

    CCdBurner burner;
    burner.SetWorkProgram(standin);
    ASSERT_EQ(burner.Init(m_download, &m_progress, {m_image}, false), 1);
    burner.SetChoice(0, false, m_dir / "a.dvr", false);
    struct Case {
        const char *what;
        std::function<void()> run;
    } const cases[] = {
        {"check", [&] { EXPECT_EQ(burner.CheckDisc(), 0); }},
        {"burn",
            [&] {
                EXPECT_EQ(burner.Burn(), 1);
                EXPECT_EQ(burner.LastResult(), static_cast<int>(BurnResult::Failed));
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_notifier.Clear();
        std::filesystem::remove(pidFile);
        const auto start = std::chrono::steady_clock::now();
        c.run();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, bound);
        EXPECT_LT(took, bound + std::chrono::milliseconds(test::kAtOnceBoundMs)); // not the stand-in's end
        EXPECT_EQ(m_notifier.Shown(), std::vector<std::string> {"Device did not answer in time: stdio:" + m_image});
        const int pid = std::atoi(test::ReadFileBytes(pidFile).c_str());
        ASSERT_GT(pid, 0);
        errno = 0;
        EXPECT_EQ(::kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH); // ended and reaped
        EXPECT_EQ(threads.NewSettlesAt(0), 0) << threads.NewNames();
    }
    EXPECT_TRUE(m_progress.kinds.empty()); // the burn never began
    EXPECT_EQ(test::ReadFileBytes(m_download), download);

    // The window that waits for the check goes: its stop ends the stand-in at
    // the next status poll, quietly, long before the bound (the fixture's).
    shortWait.reset();
    m_notifier.Clear();
    std::filesystem::remove(pidFile);
    std::stop_source stop;
    std::vector<std::string> texts;
    int fit = -1;
    const auto start = std::chrono::steady_clock::now();
    std::thread check([&] { fit = burner.CheckDisc(texts, stop.get_token()); });
    const auto written = [&] {
        std::error_code error;
        const auto size = std::filesystem::file_size(pidFile, error);
        return !error && size > 0;
    };
    while (!written()
        && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(test::kUntestedWaitMs))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto stopped = std::chrono::steady_clock::now();
    stop.request_stop();
    check.join();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::milliseconds(test::kAtOnceBoundMs));
    EXPECT_EQ(fit, 0);
    EXPECT_TRUE(texts.empty());
    EXPECT_TRUE(m_notifier.Shown().empty());
    const int pid = std::atoi(test::ReadFileBytes(pidFile).c_str());
    ASSERT_GT(pid, 0);
    errno = 0;
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH); // ended and reaped
}

} // namespace
} // namespace vexlo
