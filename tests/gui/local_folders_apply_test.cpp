// The File Path page's APPLY while the client runs against the simulator: the
// record and snapshot folders are stored on the UI thread while the receive
// thread starts alarm recordings in the record folder and saves snapshots in
// the snapshot folder. Under ThreadSanitizer a folder read beside the store is
// a reported race; in every build the recordings and snapshots land in the
// folders the page stored.

#include "setup/pages/file_path_page.h"
#include "support/client_run.h"
#include "support/devicesim_process.h"
#include "support/no_exchange.h"
#include "support/progress_deadline.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

using namespace vexlo;
using namespace vexlo::test;

namespace {

size_t FilesIn(const std::string &folder, const std::string &prefix = "")
{
    std::error_code ec;
    size_t n = 0;
    for (const auto &e : std::filesystem::directory_iterator(folder, ec))
        n += e.path().filename().string().starts_with(prefix) ? 1 : 0;
    return n;
}

TEST(LocalFoldersDuringAStream, FilePathApplyWhileAlarmsRecordAndSnapshotsAreSaved)
{
    ScopedTimeScale scale(0.1);
    ScopedDeviceWaits waits;
    RecordingNotifier notes;
    DevicesimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.Start({"--model", "K3T1", "--account", "admin:secret:30"}, &error)) << error;
    ASSERT_EQ(sim.Control("stream fps=30"), "OK");
    ClientProgramFolder folder(sim.Port(), "admin");

    // The folders the page switches between, with names too long for a
    // string's inline buffer. The second record folder cannot be made, so an
    // alarm calls for a recording again at every frame while it is stored.
    TempDir dir;
    const std::string records[2] = {dir / "records-of-the-alarm-recorder", dir / "no-parent/records-never-made"};
    const std::string snapshots[2] = {dir / "snapshots-in-the-first-folder", dir / "snapshots-in-the-second-folder"};

    // The page as the setup sheet makes it over the running client's settings.
    SysCfgCopies sections;
    std::mutex sectionsLock;
    uint8_t turboStep = 5;
    NoExchange exchange;
    std::unique_ptr<PageContext> context;
    std::unique_ptr<RecordPage> page;

    // The churn: at every step an APPLY of both folders and a snapshot; the
    // alarm word changes after kAlarmPeriod applies with frames shown since
    // its last change (an alarm that no frame saw calls for no recording). It
    // goes on past kApplies until what is checked below has been made.
    // The phases are bounded by frames (support/progress_deadline.h); the
    // simulator sends 30 frames a second. The churn's first kApplies applies
    // move at the UI thread's pace and end by themselves. What is still
    // missing after them needs alarm cycles, each twice kAlarmPeriod applies
    // and kAlarmFrames frames, the word reaching the parser within 3 frames
    // (on a loaded machine too); an alarm frame records in the first record
    // folder about every second time, so a cycle or two make it (8 frames and
    // 58 applies at most on a loaded machine). The phase fails once it has had
    // kMadeApplies applies (20 cycles, whatever the frames' pace) and
    // kMadeFrames frames (20 s of the stream, whatever the UI thread's pace).
    constexpr int kApplies = 300;
    constexpr int kAlarmPeriod = 20;
    constexpr uint32_t kAlarmFrames = 3;
    constexpr uint64_t kLiveFrames = 30;
    constexpr uint64_t kWordFrames = 300;
    constexpr uint64_t kMadeApplies = 20 * 2 * kAlarmPeriod;
    constexpr uint64_t kMadeFrames = 2 * kWordFrames;
    enum class Phase { Live, Churn, Closing } phase = Phase::Live;
    int applies = 0;
    int appliesAtChange = 0;
    uint64_t framesAtChange = 0;
    bool alarm = false;
    auto made = [&] {
        return FilesIn(records[0], "ALARM_MJPEG_") > 0 && FilesIn(snapshots[0]) > 0 && FilesIn(snapshots[1]) > 0;
    };
    ProgressDeadline deadline;
    deadline.Begin("live", std::to_string(kLiveFrames) + " frames shown", kLiveFrames + kWordFrames);
    const int exitCode = RunClient(
        folder, "secret",
        [&](CVexloDlg *window) {
            if (!window || phase == Phase::Closing)
                return;
            auto close = [&] {
                phase = Phase::Closing;
                page.reset();
                window->OnCommand(8202);
            };
            const uint64_t shown = deadline.Note(g_lpApp->m_dwShownFrames.load(), static_cast<uint64_t>(applies));
            if (deadline.Passed()) {
                ADD_FAILURE() << "the run did not end after " << applies << " applies; "
                              << deadline.Why(std::to_string(FilesIn(records[0], "ALARM_MJPEG_")) +
                                              " alarm recordings in the first record folder, " +
                                              std::to_string(FilesIn(snapshots[0])) + " and " +
                                              std::to_string(FilesIn(snapshots[1])) + " snapshots");
                close();
                return;
            }
            if (phase == Phase::Live) {
                if (shown < kLiveFrames)
                    return;
                context = std::make_unique<PageContext>(PageContext{DeviceSession{}, sections, sectionsLock,
                                                                    g_lpApp->m_Setting, turboStep, notes, exchange, 1.0f});
                page = std::make_unique<RecordPage>(*context);
                page->TakeLocalSettings();
                phase = Phase::Churn;
                // Bounded by its own applies: it ends at kApplies, before
                // it has had kApplies + 1.
                deadline.Begin("churn", std::to_string(kApplies) + " applies", 0, kApplies + 1);
            }
            if (applies == 0 || (applies - appliesAtChange >= kAlarmPeriod && shown >= framesAtChange + kAlarmFrames)) {
                alarm = !alarm;
                ASSERT_EQ(sim.Control(alarm ? "stream e128=0x1" : "stream e128=-"), "OK");
                appliesAtChange = applies;
                framesAtChange = shown;
            }
            page->m_strRecordPath = records[applies % 2];
            page->m_strSnapshotPath = snapshots[(applies / 3) % 2];
            page->ReturnLocalSettings();
            window->OnSnapshoot();
            if (++applies == kApplies)
                deadline.Begin("made", "an alarm recording in the first record folder and snapshots in both",
                               kMadeFrames, kMadeApplies);
            if (applies >= kApplies && made())
                close();
        },
        5);
    EXPECT_EQ(exitCode, 0);
    EXPECT_GE(applies, kApplies);

    // Snapshots in both folders, alarm recordings in the one that could be made.
    EXPECT_GT(FilesIn(snapshots[0]), 0u);
    EXPECT_GT(FilesIn(snapshots[1]), 0u);
    EXPECT_GT(FilesIn(records[0], "ALARM_MJPEG_"), 0u);
    EXPECT_FALSE(std::filesystem::exists(records[1]));
    // The only message: the record folder that cannot be made, at its applies.
    for (const std::string &shown : notes.Shown())
        EXPECT_NE(shown.find(records[1]), std::string::npos) << shown;
}

} // namespace
