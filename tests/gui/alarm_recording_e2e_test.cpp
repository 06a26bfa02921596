// The client as its program runs it, offscreen, against the simulator program:
// logged in through its login window, it shows the stream; an event word in the
// stream starts an alarm recording where the model's family and the "Alarm
// Trigger Record" gate call for one. The file begins with the frames of the
// pre-alarm ring, holds byte-equal pictures of the stream, and its alarm event
// in AlarmData.dat names it once the word has gone.
#include "recording/alarm_data_reader.h"
#include "recording/qzr_reader.h"
#include "support/client_run.h"
#include "support/devicesim_process.h"
#include "support/progress_deadline.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;

namespace {

struct AlarmCase {
    const char *name;
    const char *model;
    const char *stream;  // the stream's settings before the alarm
    const char *alarm;   // the words that raise it ...
    const char *calm;    // ... and those that take it away
    ClientProgramFolder::Settings settings;
    bool records;
};

void PrintTo(const AlarmCase &c, std::ostream *out)
{
    *out << c.name;
}

class AlarmRecordingAgainstSimulator : public ::testing::TestWithParam<AlarmCase> {};

TEST_P(AlarmRecordingAgainstSimulator, AnEventWordRecordsAnAlarmFileAndItsEvent)
{
    const AlarmCase &c = GetParam();
    ScopedTimeScale scale(0.1);
    ScopedDeviceWaits waits;
    RecordingNotifier notes;
    DevicesimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.Start({"--model", c.model, "--account", "admin:secret:30"}, &error)) << error;
    ASSERT_EQ(sim.Control(std::string("stream ") + c.stream), "OK");
    ClientProgramFolder folder(sim.Port(), "admin", c.settings);

    // The driver: frames shown first (the ring full), then the alarm for a
    // while, then calm until the event is written (or, where no recording
    // starts, for as many frames again); then the window closes.
    // Each phase is bounded by frames (support/progress_deadline.h). The
    // simulator sends 30 frames a second, so a phase's frames are at least
    // its device time. A word sent to the simulator reaches the parser behind
    // the frames already on their way (the socket's buffers, the pipeline's
    // slots), and the recorder answers it at once: the file and the event came
    // within 3 frames of their word, on a loaded machine too. kWordFrames, ten
    // seconds of the stream, also covers a client that has fallen seconds
    // behind the stream; a recorder that never answers fails the phase after
    // it, not after a quarter of an hour.
    constexpr uint64_t kPhaseFrames = 30;
    constexpr uint64_t kWordFrames = 300;
    enum class Phase { Live, Alarm, Calm, Closing } phase = Phase::Live;
    uint64_t mark = 0;
    ProgressDeadline deadline;
    deadline.Begin("live", std::to_string(kPhaseFrames) + " frames shown (the pre-alarm ring full)",
                   kPhaseFrames + kWordFrames);
    const int exitCode = RunClient(folder, "secret", [&](CVexloDlg *window) {
        if (!window || phase == Phase::Closing)
            return;
        auto close = [&] {
            phase = Phase::Closing;
            window->OnCommand(8202);
        };
        const uint64_t shown = deadline.Note(g_lpApp->m_dwShownFrames.load());
        if (deadline.Passed()) {
            const std::vector<std::string> files = folder.Recordings();
            ADD_FAILURE() << "the run did not end; "
                          << deadline.Why(std::to_string(files.size()) + " files in the record folder" +
                                          (files.empty() ? "" : " (" + files.front() + " first)") + ", " +
                                          (std::filesystem::exists(folder.AlarmDataPath()) ? "an" : "no") +
                                          " AlarmData.dat");
            close();
            return;
        }
        switch (phase) {
        case Phase::Live:
            if (shown >= kPhaseFrames) {
                ASSERT_EQ(sim.Control(std::string("stream ") + c.alarm), "OK");
                mark = shown;
                phase = Phase::Alarm;
                deadline.Begin("alarm",
                               std::to_string(kPhaseFrames) + " frames shown" +
                                   (c.records ? " and an ALARM_MJPEG_ file in the record folder" : ""),
                               kPhaseFrames + kWordFrames);
            }
            break;
        case Phase::Alarm:
            if (shown >= mark + kPhaseFrames && (!c.records || !folder.Recordings("ALARM_MJPEG_").empty())) {
                ASSERT_EQ(sim.Control(std::string("stream ") + c.calm), "OK");
                mark = shown;
                phase = Phase::Calm;
                deadline.Begin("calm",
                               c.records ? std::string("AlarmData.dat written")
                                         : std::to_string(kPhaseFrames) + " frames shown",
                               kPhaseFrames + kWordFrames);
            }
            break;
        case Phase::Calm:
            if (c.records ? std::filesystem::exists(folder.AlarmDataPath()) : shown >= mark + kPhaseFrames)
                close();
            break;
        case Phase::Closing:
            break;
        }
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(phase, Phase::Closing);
    EXPECT_TRUE(notes.Shown().empty()) << notes.Shown().front();

    const std::vector<std::string> files = folder.Recordings();
    if (!c.records) {
        EXPECT_TRUE(files.empty()) << files.front();
        EXPECT_FALSE(std::filesystem::exists(folder.AlarmDataPath()));
        return;
    }
    ASSERT_EQ(files.size(), 1u);
    const std::string &file = files.front();
    const std::string name = std::filesystem::path(file).filename().string();
    EXPECT_TRUE(name.starts_with("ALARM_MJPEG_") && name.ends_with(".qzr")) << name;

    // The file: closed, every field sound, and each picture one the device sent,
    // whole and in the order sent.
    const QzrFile q = ReadQzr(ReadFileBytes(file));
    for (const std::string &e : q.errors)
        ADD_FAILURE() << e;
    EXPECT_TRUE(q.closed);
    EXPECT_EQ(q.recordKind, 1);
    EXPECT_EQ(q.headerCount, q.frames.size());
    EXPECT_EQ(std::vector<uint8_t>(q.address, q.address + 4), (std::vector<uint8_t>{127, 0, 0, 1}));
    EXPECT_EQ(q.user16, std::string("admin") + std::string(11, '\0'));
    // The ring's 20 pictures, then most of the 30 frames shown under the alarm
    // (the first of them were on their way when the word came).
    ASSERT_GE(q.frames.size(), 40u);
    const std::vector<std::string> sent = sim.SentPictures();
    size_t at = 0;
    for (const QzrFrame &f : q.frames) {
        SCOPED_TRACE(f.frameNumber);
        ASSERT_GE(f.jpeg.size(), 4u);
        EXPECT_EQ(f.jpeg.substr(0, 2), "\xFF\xD8");
        EXPECT_EQ(f.jpeg.substr(f.jpeg.size() - 2), "\xFF\xD9");
        EXPECT_GT(f.width, 0);
        EXPECT_GT(f.height, 0);
        const std::string print = PictureFingerprint(f.jpeg.data(), f.jpeg.size());
        while (at < sent.size() && sent[at] != print)
            ++at;
        ASSERT_LT(at, sent.size()) << "a picture the device did not send, or out of order";
    }
    EXPECT_EQ(q.firstTimeStamp, q.frames.front().timeStamp);
    EXPECT_EQ(q.lastTimeStamp, q.frames.back().timeStamp);

    // Its event: the file by its full path, its frames, the device's address.
    const auto read = ReadAlarmEvents(ReadFileBytes(folder.AlarmDataPath()));
    ASSERT_TRUE(read);
    const std::vector<AlarmEvent> &events = *read;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].recordFile, file);
    EXPECT_EQ(events[0].frames, q.frames.size());
    EXPECT_EQ(events[0].sourceIp, "127.0.0.1");
    EXPECT_GE(events[0].time[0], 2000);
    EXPECT_GE(events[0].time[1], 1);
}

// Family B and D record on every event word under an open gate; family A
// only with a peripheral recorder, whose R.E.T.R. state opens and closes the
// gate; family C without one never does; a gate closed by the setting records
// nothing.
INSTANTIATE_TEST_SUITE_P(
    FamiliesAndGate, AlarmRecordingAgainstSimulator,
    ::testing::Values(
        AlarmCase{"FamilyBEventWord128", "K3T1", "fps=30", "e128=0x1", "e128=-", {}, true},
        AlarmCase{"FamilyDEventWord512FlagForm", "K7Z3", "fps=30", "e512=0x2", "e512=-", {}, true},
        AlarmCase{"FamilyAMotionWithRetr", "K9P4", "fps=30 retr=1", "motion=0x1", "motion=-", {}, true},
        AlarmCase{"FamilyARetrOff", "K9P4", "fps=30 retr=0", "motion=0x1", "motion=-", {}, false},
        AlarmCase{"FamilyCWithoutRecorder", "K5L1", "fps=30", "e128=0x1", "e128=-", {}, false},
        AlarmCase{"GateClosed", "K3T1", "fps=30", "e128=0x1", "e128=-", {{"Alarm Trigger Record", "0"}}, false}),
    [](const ::testing::TestParamInfo<AlarmCase> &info) { return std::string(info.param.name); });

} // namespace
