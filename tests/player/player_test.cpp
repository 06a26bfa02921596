// The player: its reader of recordings and backup files, the window playing
// both offscreen (screenshots kept in the build's artifacts), a growing file
// followed, and the program refusing what it cannot read.
#include "media_scanner.h"
#include "player_window.h"

#include "backup/core/backup_download.h"
#include "sim_server.h"

#include "platform/paths.h"
#include "support/media_files.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace vexlo {
namespace {

using player::CMediaScanner;
using player::CPlayerWindow;
using player::MediaKind;
using player::PlayerOptions;

void ScanAll(CMediaScanner &s, const std::string &bytes, size_t piece)
{
    for (size_t at = 0; at < bytes.size(); at += piece)
        s.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
}

void SaveArtifact(QWidget &w, const char *name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    QDir().mkpath(folder);
    EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/") + QString::fromLatin1(name)));
}

TEST(MediaScanner, FindsEveryPictureOfEachFormWhateverTheReadSizes)
{
    test::TempDir dir;
    const std::string recording = test::ReadFileBytes(test::WriteRecording(dir.Path(), 12));
    const std::string newForm = test::BackupBytes(10, true);
    const std::string flagForm = test::BackupBytes(10, false);
    struct Case {
        const char *name;
        const std::string &bytes;
        MediaKind kind;
        size_t frames;
        uint32_t firstTime, secondTime;
    } const cases[] = {
        {"recording", recording, MediaKind::Recording, 12, 1000, 1040},
        {"backup, new form", newForm, MediaKind::Backup, 10, 0, 40},
        {"backup, flag form", flagForm, MediaKind::Backup, 10, 0, 40},
    };
    for (const Case &c : cases) {
        for (const size_t piece : {size_t {1}, size_t {7}, size_t {4096}, c.bytes.size()}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            CMediaScanner s;
            ScanAll(s, c.bytes, piece);
            EXPECT_EQ(s.Kind(), c.kind);
            EXPECT_FALSE(s.Unreadable());
            ASSERT_EQ(s.Frames().size(), c.frames);
            EXPECT_EQ(s.Frames()[0].timeMs, c.firstTime);
            EXPECT_EQ(s.Frames()[1].timeMs, c.secondTime);
            EXPECT_EQ(s.Frames().back().playMs, (c.frames - 1) * 40); // every gap 40 ms
            for (const player::MediaFrame &f : s.Frames()) {
                ASSERT_LE(f.offset + f.size, c.bytes.size());
                EXPECT_EQ(c.bytes.substr(f.offset, 2), "\xFF\xD8");
                EXPECT_EQ(c.bytes.substr(f.offset + f.size - 2, 2), "\xFF\xD9");
            }
        }
    }
    // A backup cut inside its last frame holds the frames before the cut; the
    // rest comes when the file grows.
    CMediaScanner growing;
    ScanAll(growing, newForm.substr(0, newForm.size() - 100), 4096);
    EXPECT_EQ(growing.Frames().size(), 9u);
    EXPECT_FALSE(growing.Ended());
    growing.Feed(newForm.data() + newForm.size() - 100, 100);
    EXPECT_EQ(growing.Frames().size(), 10u);
    // What is no form of ours.
    for (const std::string &junk :
        {std::string(200, 'x'), std::string("RIFF....AVI LIST") + std::string(100, '\0')}) {
        CMediaScanner s;
        ScanAll(s, junk, 64);
        EXPECT_TRUE(s.Unreadable());
        EXPECT_TRUE(s.Frames().empty());
    }
}

class PlayerWindowTest : public ::testing::Test {
protected:
    test::TempDir m_dir;
};

TEST_F(PlayerWindowTest, PlaysARecordingOfTheClientToItsEnd)
{
    PlayerOptions options;
    options.file = test::WriteRecording(m_dir.Path(), 15);
    CPlayerWindow window(options);
    std::string error;
    ASSERT_TRUE(window.Open(error)) << error;
    window.show();
    EXPECT_EQ(window.windowTitle().toStdString(), "recording.qzr - VideoPlayer");
    EXPECT_EQ(window.FrameCount(), 15);
    window.Play();
    EXPECT_TRUE(window.IsPlaying());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.CurrentFrame() == 7; }, test::kUntestedWaitMs));
    EXPECT_EQ(window.Picture().size(), QSize(320, 240));
    SaveArtifact(window, "player_recording.png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.IsPlaying(); }, test::kUntestedWaitMs));
    EXPECT_EQ(window.CurrentFrame(), 14); // stopped at the last picture
}

// A recording is shown at the live view's size: a 704 x 288 field with its
// rows doubled (the window fits the view to 704 x 576), a full frame and a
// small picture as they are.
TEST_F(PlayerWindowTest, ShowsARecordingAtTheLiveViewsSize)
{
    struct Case {
        QSize picture, display;
        const char *artifact;
    } const cases[] = {
        {{704, 288}, {704, 576}, "player_704x288.png"},
        {{704, 240}, {704, 480}, nullptr},
        {{704, 576}, {704, 576}, nullptr},
        {{352, 288}, {352, 288}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.picture.width()) + "x" + std::to_string(c.picture.height()));
        EXPECT_EQ(player::PlayerDisplaySize(c.picture), c.display);
        test::TempDir dir;
        PlayerOptions options;
        options.file = test::WriteRecording(dir.Path(), 2, c.picture.width(), c.picture.height());
        CPlayerWindow window(options);
        std::string error;
        ASSERT_TRUE(window.Open(error)) << error;
        window.show();
        window.SeekTo(0);
        ASSERT_EQ(window.Picture().size(), c.picture);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.PictureRect().size(), c.display);
        if (c.artifact)
            SaveArtifact(window, c.artifact);
    }
}

TEST_F(PlayerWindowTest, PlaysABackupFilePausesAndSeeks)
{
    PlayerOptions options;
    options.file = m_dir / "CH01_0001.dvr";
    test::WriteFileBytes(options.file, test::BackupBytes(20, false));
    CPlayerWindow window(options);
    std::string error;
    ASSERT_TRUE(window.Open(error)) << error;
    window.show();
    EXPECT_EQ(window.windowTitle().toStdString(), "CH01_0001.dvr - VideoPlayer");
    window.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.CurrentFrame() >= 3; }, test::kUntestedWaitMs));
    window.Pause();
    const int paused = window.CurrentFrame();
    QTest::qWait(150);
    EXPECT_EQ(window.CurrentFrame(), paused);
    window.SeekTo(17);
    EXPECT_EQ(window.CurrentFrame(), 17);
    EXPECT_FALSE(window.Picture().isNull());
    SaveArtifact(window, "player_backup.png");
    window.SeekTo(99); // past the end: the last picture
    EXPECT_EQ(window.CurrentFrame(), 19);
}

// The keys and the time readout: 100 pictures 40 ms apart are 3.96 s of
// recording; Up and Down seek 10 s, so they reach the ends.
TEST_F(PlayerWindowTest, KeysPlayStepSeekAndCloseAndThePositionReadsAsTime)
{
    PlayerOptions options;
    options.file = m_dir / "CH01_0002.dvr";
    test::WriteFileBytes(options.file, test::BackupBytes(100, true));
    CPlayerWindow window(options);
    std::string error;
    ASSERT_TRUE(window.Open(error)) << error;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::kUntestedWaitMs));
    EXPECT_EQ(window.StatusText().toStdString(), "00:00 / 00:03");
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_TRUE(window.IsPlaying());
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_FALSE(window.IsPlaying());
    window.SeekTo(10);
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_EQ(window.CurrentFrame(), 11);
    QTest::keyClick(&window, Qt::Key_Left);
    QTest::keyClick(&window, Qt::Key_Left);
    EXPECT_EQ(window.CurrentFrame(), 9);
    QTest::keyClick(&window, Qt::Key_Up);
    EXPECT_EQ(window.CurrentFrame(), 99);
    EXPECT_EQ(window.StatusText().toStdString(), "00:03 / 00:03");
    QTest::keyClick(&window, Qt::Key_Down);
    EXPECT_EQ(window.CurrentFrame(), 0);
    window.SeekBy(1000);
    EXPECT_EQ(window.CurrentFrame(), 25);
    EXPECT_EQ(window.StatusText().toStdString(), "00:01 / 00:03");
    struct Close {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } const closes[] = {{Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_Q, Qt::ControlModifier},
        {Qt::Key_W, Qt::ControlModifier}};
    for (const Close &c : closes) {
        SCOPED_TRACE(c.key);
        window.show();
        ASSERT_TRUE(window.isVisible());
        QTest::keyClick(&window, Qt::Key_Q); // without Control: nothing
        EXPECT_TRUE(window.isVisible());
        QTest::keyClick(&window, c.key, c.modifiers);
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_F(PlayerWindowTest, FollowsAGrowingBackupFile)
{
    test::ScopedTimeScale scale(0.1);
    PlayerOptions options;
    options.file = m_dir / "CH02_0001.dvr";
    options.dynamicLoad = true; // no link: the window polls the file
    test::WriteFileBytes(options.file, "");
    CPlayerWindow window(options);
    std::string error;
    ASSERT_TRUE(window.Open(error)) << error;
    EXPECT_EQ(window.FrameCount(), 0);
    const std::string bytes = test::BackupBytes(8, true);
    test::WriteFileBytes(options.file, bytes.substr(0, bytes.size() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.FrameCount() > 0; }, test::kUntestedWaitMs));
    test::WriteFileBytes(options.file, bytes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.FrameCount() == 8; }, test::kUntestedWaitMs));
    EXPECT_TRUE(window.IsPlaying()); // it began with the first picture
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.CurrentFrame() == 7; }, test::kUntestedWaitMs));
}

// What a device of the simulator sends as it comes, downloaded by the client's
// backup download, is frames the player plays: every picture decodes (each
// differs from the one before), in the frame-header form of the device.
TEST_F(PlayerWindowTest, ADefaultDevicesBackupDownloadsAndEveryPictureDecodes)
{
    // The device makes its pictures when the download asks for them: on a busy
    // machine that can take longer than a receive's wait, which is not tested here.
    test::ScopedTiming receive(Timing::BackupReceiveTimeout);
    struct Case {
        const char *model, *firmware;
        QSize picture;
    } const cases[] = {
        {"K9P4", "", QSize(640, 228)},     // new header form
        {"K9P4", "1040", QSize(640, 228)}, // flag form
        {"K7Z5", "", QSize(704, 240)},     // flag form, another family
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.firmware);
        devicesim::DeviceSim sim;
        devicesim::SimOptions o;
        o.model = c.model;
        o.firmware = c.firmware;
        o.control = false;
        std::string error;
        ASSERT_TRUE(sim.Start(o, &error)) << error;
        BackupDownloadRequest request;
        request.deviceAddress = "127.0.0.1";
        request.webPort = sim.Port();
        request.localAddress = "127.0.0.1";
        request.query.year = 2026;
        request.query.sizeMB = 50;
        request.target = std::filesystem::path(m_dir.Path()) / (std::string(c.model) + c.firmware + ".dvr");
        test::WriteFileBytes(request.target.string(), "");
        ASSERT_EQ(RunBackupDownload(request, {}, BackupReports{}), kBackupComplete);
        sim.Stop();

        PlayerOptions options;
        options.file = request.target.string();
        CPlayerWindow window(options);
        ASSERT_TRUE(window.Open(error)) << error;
        ASSERT_EQ(window.FrameCount(), 250);
        EXPECT_EQ(window.StatusText().toStdString(), "00:00 / 00:09"); // 250 pictures 40 ms apart
        QImage before;
        for (int i = 0; i < window.FrameCount(); ++i) {
            window.SeekTo(i);
            const QImage picture = window.Picture();
            ASSERT_EQ(picture.size(), c.picture) << "picture " << i;
            ASSERT_NE(picture, before) << "picture " << i << " was not decoded";
            before = picture;
        }
        window.show();
        window.Play();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.CurrentFrame() >= 5; }, test::kUntestedWaitMs));
        if (std::string(c.firmware).empty() && std::string(c.model) == "K9P4")
            SaveArtifact(window, "player_default_device_backup.png");
    }
}

// The program itself: what it cannot read, or a command line it does not
// understand, it says, and it ends with status 1.
TEST(PlayerProgram, RefusesFilesItCannotRead)
{
    test::TempDir dir;
    test::WriteFileBytes(dir / "holiday.avi", std::string(300, 'v'));
    struct Case {
        std::vector<std::string> args;
        const char *said;
    } const cases[] = {
        {{dir / "holiday.avi", "CONVERT=0"}, "not a recording or backup file"},
        {{dir / "missing.qzr"}, "No such file"},
        {{""}, "No file to play. Usage: VideoPlayer <file> [CONVERT=0 | DYNAMICLOAD=1]"},
        {{dir / "holiday.avi", "SPEED=2"}, "No file to play. Usage:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.said);
        QProcess p;
        QStringList args;
        for (const std::string &a : c.args)
            args << QString::fromStdString(a);
        p.start(QString::fromStdString(ProgramFolder() + "VideoPlayer"), args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_TRUE(p.readAllStandardError().contains(c.said));
    }
}

} // namespace
} // namespace vexlo
