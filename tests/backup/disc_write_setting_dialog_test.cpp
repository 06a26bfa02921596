// The disc settings dialog offscreen (screenshot in the build's artifacts) and
// the Start's preparation loop around it: a refused name brings the dialog
// back, "CANCEL WRITING CD" switches disc writing off.
#include "backup/disc_write_setting_dialog.h"

#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/scripted_modal_runner.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <optional>

#include <gtest/gtest.h>

namespace vexlo {
namespace {

QPushButton *Button(QDialog &dialog, const QString &text)
{
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Runs a preparation to its end (its results come to the UI thread's event
// loop); what its end said. `closeOption` goes in and comes back as chosen.
bool Prepare(CCdBurner &burner, const std::string &target, std::vector<std::string> drives, bool &closeOption,
    IModalRunner &runner)
{
    DiscWritePreparation preparation(burner, nullptr, runner, nullptr);
    std::optional<bool> ready;
    preparation.Start({target, 1, std::move(drives), closeOption, false}, [&](bool r) { ready = r; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ready.has_value(); }, test::kUntestedWaitMs));
    EXPECT_FALSE(preparation.Running());
    closeOption = preparation.CloseOption();
    return ready.value_or(false);
}

TEST(DiscWriteSettingDialog, ShowsTheDownloadAndStoresCloseDisc)
{
    DiscWriteSettings s;
    ASSERT_TRUE(FillDeviceList(s, "/home/user/backup/CH01_0001.dvr",
        {{"stdio:/tmp/disc.iso", "stdio:/tmp/disc.iso"}, {"/dev/sr0", "VENDOR DVD-RW"}}, 1, 5 * 1048576,
        true));
    EXPECT_EQ(s.folder, "/home/user/backup/");
    EXPECT_EQ(s.fileName, "CH01_0001.dvr");
    EXPECT_EQ(s.expectedSize, 5u * 1048576);
    EXPECT_FALSE(FillDeviceList(s, "/x/a.dvr", {}, 1, 0, false));
    ASSERT_TRUE(FillDeviceList(s, "/home/user/backup/CH01_0001.dvr",
        {{"stdio:/tmp/disc.iso", "stdio:/tmp/disc.iso"}, {"/dev/sr0", "VENDOR DVD-RW"}}, 1, 5 * 1048576,
        true));

    std::vector<bool> stored;
    CDiscWriteSettingDialog dialog(s, [&](bool on) { stored.push_back(on); });
    dialog.show();
    QCoreApplication::processEvents();
    auto *close = static_cast<QCheckBox *>(dialog.Control(CDiscWriteSettingDialog::IDC_CLOSE_DISC));
    EXPECT_TRUE(close->isChecked()); // from "Write CD Close Option"
    EXPECT_FALSE(dialog.Control(CDiscWriteSettingDialog::IDC_IMPORT_LAST_SESSION)->isVisible());
    EXPECT_FALSE(dialog.Control(CDiscWriteSettingDialog::IDC_MEDIA_CD)->isVisible());
    EXPECT_TRUE(
        static_cast<QLineEdit *>(dialog.Control(CDiscWriteSettingDialog::IDC_SOURCE_FILE))->isReadOnly());
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    QDir().mkpath(folder);
    EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/disc_write_setting.png")));

    close->click();
    static_cast<QCheckBox *>(dialog.Control(CDiscWriteSettingDialog::IDC_APPEND_PLAYER))->click();
    static_cast<QComboBox *>(dialog.Control(CDiscWriteSettingDialog::IDC_DRIVES))->setCurrentIndex(1);
    static_cast<QLineEdit *>(dialog.Control(CDiscWriteSettingDialog::IDC_FILE_NAME))
        ->setText(QStringLiteral("Trip.DVR"));
    Button(dialog, QStringLiteral("OK"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(stored, std::vector<bool> {false});
    EXPECT_FALSE(dialog.Settings().closeDisc);
    EXPECT_TRUE(dialog.Settings().appendPlayer);
    EXPECT_EQ(dialog.Settings().driveIndex, 1);
    EXPECT_EQ(dialog.Settings().fileName, "Trip.DVR");
}

TEST(DiscWriteSettingDialog, PreparationAsksAgainUntilTheNameFitsOrWritingIsCancelled)
{
    test::TempDir dir;
    test::RecordingNotifier notifier;
    const std::string target = dir / "CH01_0001.dvr";
    const std::vector<std::string> drives {dir / "disc.iso"};
    const std::vector<std::string> names {"holiday.avi", "holiday.DVR"};
    size_t run = 0;
    test::ScriptedModalRunner runner([&](QDialog &d) {
        auto &dialog = static_cast<CDiscWriteSettingDialog &>(d);
        static_cast<QLineEdit *>(dialog.Control(CDiscWriteSettingDialog::IDC_FILE_NAME))
            ->setText(QString::fromStdString(names[run++]));
        Button(dialog, QStringLiteral("OK"))->click();
    });
    CCdBurner burner;
    bool closeOption = false;
    EXPECT_TRUE(Prepare(burner, target, drives, closeOption, runner));
    EXPECT_EQ(runner.Runs(), 2);
    EXPECT_EQ(notifier.Shown(), std::vector<std::string> {"The extension of file name should be (dvr)"});

    test::ScriptedModalRunner cancel(
        [](QDialog &d) { Button(d, QStringLiteral("CANCEL WRITING CD"))->click(); });
    EXPECT_FALSE(Prepare(burner, target, drives, closeOption, cancel));
    // No drive: "Copy to CD" goes off with the burner's text and 4119.
    notifier.Clear();
    CCdBurner none;
    EXPECT_FALSE(Prepare(none, target, {}, closeOption, cancel));
    EXPECT_EQ(notifier.Shown(),
        (std::vector<std::string> {
            "The number of available devices is 0.", "Launch burning tool is failed"}));
}

// The disc check's fuzz finding: an image whose recorded size runs past its
// end once held libisoburn for minutes, on the UI thread. The check runs on
// the dialog's worker and in the disc work's process: it ends with the disc
// work's own answer, before the silence limit (which a busy machine's slow
// start of the disc work must not reach, so it is fixed long), and the UI
// thread serves its timers meanwhile.
TEST(DiscWriteSettingDialog, AMalformedImageHoldsNeitherTheCheckNorTheWindow)
{
    test::ScopedTimeScale scale {0.1};
    test::ScopedTiming answerWait {Timing::DiscAnswerWait};
    test::TempDir dir;
    test::RecordingNotifier notifier;
    const std::string finding = test::ReadFileBytes(VEXLO_FUZZ_CORPUS "/disc_session/overrun-size-timeout");
    ASSERT_GT(finding.size(), 1u);
    const std::string image = dir / "disc.iso";
    test::WriteFileBytes(image, finding.substr(1)); // its first byte chose the name below
    const std::string target = dir / "CH16_0099.dvr";
    test::WriteFileBytes(target, "data");

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    int ticksAtOk = 0;
    int ticksDuringCheck = -1;
    std::chrono::steady_clock::time_point okAt, backAt;
    test::ScriptedModalRunner runner([&](QDialog &d) {
        if (ticksDuringCheck < 0 && ticksAtOk > 0) {
            backAt = std::chrono::steady_clock::now();
            ticksDuringCheck = ticks - ticksAtOk;
            Button(d, QStringLiteral("CANCEL WRITING CD"))->click();
            return;
        }
        ticksAtOk = std::max(ticks, 1);
        okAt = std::chrono::steady_clock::now();
        Button(d, QStringLiteral("OK"))->click();
    });
    CCdBurner burner;
    bool closeOption = false;
    EXPECT_FALSE(Prepare(burner, target, {image}, closeOption, runner));
    ASSERT_EQ(runner.Runs(), 2); // refused, asked again, cancelled
    EXPECT_LT(backAt - okAt, std::chrono::milliseconds(Ms(Timing::DiscAnswerWait)));
    EXPECT_GT(ticksDuringCheck, 0);
    EXPECT_EQ(notifier.Shown(), std::vector<std::string> {"NO DISC"});
}

} // namespace
} // namespace vexlo
