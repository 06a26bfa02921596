// The firmware upgrade window offscreen against the in-process device: what it
// shows when it opens, the pickers and the settings they store, Cancel and
// Escape with the road's cancel request, a whole upload to its end, the
// failures that keep it open, a screenshot during an upload, and the window
// answering while the device holds the version read and the cancel.
#include "firmware/upgrade_fw_dlg.h"

#include "net/cgi_channel.h"
#include "net/loopback.h"
#include "net/sim_fixture.h"
#include "platform/bytes.h"
#include "support/event_loop_turns.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vexlo;
using namespace vexlo::test;

namespace {

constexpr const char *kSid = "s1d";

class FakePickers final : public UpgradeDialogServices {
public:
    std::optional<std::string> PickFirmwareFile(QWidget *, const std::string &initialFolder) override
    {
        m_initialFolders.push_back(initialFolder);
        return m_file;
    }
    std::optional<std::string> PickFolder(QWidget *, const std::string &startPath) override
    {
        m_folderStarts.push_back(startPath);
        return m_folder;
    }
    // A file system that does not answer: an image read waits, on the
    // window's worker, until the test lets it go.
    ImageReadResult ReadImageFile(const std::string &path) override
    {
        if (m_holdReads)
            m_readsLetGo.wait();
        return UpgradeDialogServices::ReadImageFile(path);
    }
    std::optional<std::string> m_file;
    std::optional<std::string> m_folder;
    bool m_holdReads = false;
    std::shared_future<void> m_readsLetGo;
    std::vector<std::string> m_initialFolders;
    std::vector<std::string> m_folderStarts;
};

std::string Record(uint32_t type, const std::string &data)
{
    std::string w(4, '\0');
    PutLe32(reinterpret_cast<uint8_t *>(w.data()), static_cast<uint32_t>(data.size() << 4) | type);
    return w + data;
}

struct Device {
    const char *model;
    ModelFamily family;
    const char *firmware;
    UpgradeRoad road;
};

const Device kDevices[] = {
    {"K3T1", ModelFamily::B, "1013", UpgradeRoad::ImageStream},
    {"K3T1", ModelFamily::B, "1012", UpgradeRoad::ImageChunked},
    {"K5L1", ModelFamily::C, "1013", UpgradeRoad::ImageChunked},
    {"K7Z5", ModelFamily::D, "2000", UpgradeRoad::ImageChunked},
    {"K9P4", ModelFamily::A, "1070", UpgradeRoad::PartsStream},
    {"K9P2", ModelFamily::A, "1069", UpgradeRoad::PartsChunked},
};

class UpgradeDialogTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        g_szSessionID.Set(kSid);
        m_fwPath = m_dir.Path() + "/";
        m_dvrPath = m_dir / "parts";
    }

    // The window as the login window opens it on the device at `port` (0: the
    // simulator), once family A's version read has ended (`read`).
    std::unique_ptr<CUpgradeFWDlg> Open(const Device &d, uint16_t port = 0, bool read = true)
    {
        UpgradeDialogContext context;
        context.deviceAddress = "127.0.0.1";
        context.webPort = port ? port : m_sim.Port();
        context.family = d.family;
        context.productId = d.model;
        context.firmware = d.firmware;
        context.sessionId = kSid;
        context.upgradeFWPath = &m_fwPath;
        context.upgradeDvrFWPath = &m_dvrPath;
        context.saveSettings = [this] { ++m_saves; };
        context.services = &m_pickers;
        auto dlg = std::make_unique<CUpgradeFWDlg>(nullptr, context);
        dlg->show();
        QCoreApplication::processEvents();
        if (read) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->Exchanging(); }, kUntestedWaitMs));
        }
        return dlg;
    }

    QString Text(CUpgradeFWDlg &dlg, int id)
    {
        QWidget *w = dlg.Control(id);
        if (auto *l = qobject_cast<QLabel *>(w))
            return l->text();
        if (auto *e = qobject_cast<QLineEdit *>(w))
            return e->text();
        return {};
    }

    QProgressBar *Progress(CUpgradeFWDlg &dlg) { return qobject_cast<QProgressBar *>(dlg.Control(CUpgradeFWDlg::IDC_PROGRESS)); }
    QPushButton *Button(CUpgradeFWDlg &dlg, int id) { return qobject_cast<QPushButton *>(dlg.Control(id)); }

    // Writes firmware for the device's form and points the window at it.
    void PickFirmware(CUpgradeFWDlg &dlg, const Device &d, const std::vector<std::string> &pieces)
    {
        if (d.family == ModelFamily::A) {
            std::filesystem::create_directories(m_dir / "new-parts");
            const PartTable table = PartTableFor(d.model);
            for (size_t i = 0; i < pieces.size(); ++i)
                WriteFileBytes(m_dir / ("new-parts/" + PartFileName(table, static_cast<int>(i))), pieces[i]);
            m_pickers.m_folder = m_dir / "new-parts/";
        } else {
            std::string image;
            for (size_t i = 0; i < pieces.size(); ++i)
                image += Record(i == 0 ? 1 : 4, pieces[i]);
            std::filesystem::create_directories(m_dir / "fw");
            WriteFileBytes(m_dir / "fw/KERNEL.BIN", image);
            m_pickers.m_file = m_dir / "fw/KERNEL.BIN";
        }
        dlg.OnFindFirmwareFile();
    }

    // Upgrade, and what follows the firmware's read on the exchange worker
    // (the failure's text, or the confirmation and the road's start).
    static void PressUpgrade(CUpgradeFWDlg &dlg)
    {
        dlg.OnFwdlgUpgrade();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.Exchanging(); }, kUntestedWaitMs));
    }

    std::string LastTarget() { return LastCommandTarget(m_sim.Log()); }

    static std::string CancelTarget(UpgradeRoad road)
    {
        return IsStreamRoad(road) ? "/CancelUPFW.cgi?Cookie=s1d" : "/UpgradeFW.cgi?Upgrade=Cancel&Cookie=s1d";
    }

    ScopedTimeScale m_scale{0.05};
    TempDir m_dir;
    std::string m_fwPath;
    std::string m_dvrPath;
    int m_saves = 0;
    FakePickers m_pickers;
    RecordingNotifier m_notifier{true};
};

TEST_F(UpgradeDialogTest, OpensWithVersionPathAndRoad)
{
    m_sim.GetDevice().Firmware().SetVersion("V1.0.7.0 <b>bold</b>");
    for (const Device &d : kDevices) {
        SCOPED_TRACE(std::string(d.model) + " " + d.firmware);
        auto dlg = Open(d);
        EXPECT_EQ(dlg->Road(), d.road);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Upgrade Firware"));
        EXPECT_FALSE(Progress(*dlg)->isVisible());
        EXPECT_FALSE(dlg->Control(CUpgradeFWDlg::IDC_PART_SEL)->isVisible());
        EXPECT_FALSE(dlg->Control(CUpgradeFWDlg::IDC_SUCCESS)->isVisible());
        if (d.family == ModelFamily::A) {
            // The device's text, shown as plain text.
            EXPECT_EQ(Text(*dlg, CUpgradeFWDlg::IDC_VERSION), QStringLiteral("V1.0.7.0 <b>bold</b>"));
            EXPECT_EQ(qobject_cast<QLabel *>(dlg->Control(CUpgradeFWDlg::IDC_VERSION))->textFormat(), Qt::PlainText);
            EXPECT_EQ(Text(*dlg, CUpgradeFWDlg::IDC_FILE_PATH).toStdString(), m_dvrPath);
            EXPECT_EQ(LastTarget(), "/GetVersion.cgi?Cookie=s1d");
        } else {
            EXPECT_EQ(Text(*dlg, CUpgradeFWDlg::IDC_VERSION).toStdString(), ImageVersionText(d.firmware));
            EXPECT_EQ(Text(*dlg, CUpgradeFWDlg::IDC_FILE_PATH).toStdString(), m_fwPath + "KERNEL.BIN");
        }
    }
    // The version read fails: empty version and path; the upload still finds
    // the product's part table.
    Fault("/GetVersion.cgi", "status=500");
    auto dlg = Open(kDevices[5]);
    EXPECT_TRUE(Text(*dlg, CUpgradeFWDlg::IDC_VERSION).isEmpty());
    EXPECT_TRUE(Text(*dlg, CUpgradeFWDlg::IDC_FILE_PATH).isEmpty());
    PickFirmware(*dlg, kDevices[5], {"kernel16"});
    PressUpgrade(*dlg);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->isVisible(); }, kUntestedWaitMs));
    ASSERT_EQ(m_sim.GetDevice().Firmware().Parts().size(), 1u);
    EXPECT_EQ(m_sim.GetDevice().Firmware().Parts()[0].data, "kernel16");
}

TEST_F(UpgradeDialogTest, CancelAndEscapeSendTheRoadsCancelAndClose)
{
    for (const Device &d : kDevices) {
        for (const bool escape : {false, true}) {
            SCOPED_TRACE(std::string(d.model) + " " + d.firmware + (escape ? " Escape" : " Cancel"));
            auto dlg = Open(d);
            if (escape)
                QTest::keyClick(dlg.get(), Qt::Key_Escape);
            else
                QTest::mouseClick(Button(*dlg, CUpgradeFWDlg::IDC_CANCEL), Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->isVisible(); }, kUntestedWaitMs));
            EXPECT_EQ(dlg->result(), 0);
            EXPECT_EQ(LastTarget(), CancelTarget(d.road));
        }
    }
    // A device of no upgrade family: Cancel does nothing and the window stays.
    const size_t before = m_sim.Log().Entries().size();
    auto dlg = Open({"XXXX", ModelFamily::None, "1013", UpgradeRoad::None});
    QTest::mouseClick(Button(*dlg, CUpgradeFWDlg::IDC_CANCEL), Qt::LeftButton);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(m_sim.Log().Entries().size(), before);
}

TEST_F(UpgradeDialogTest, PickersStoreTheirFolders)
{
    auto image = Open(kDevices[0]);
    m_pickers.m_file = "/data/fw/new/KERNEL.BIN";
    QTest::mouseClick(Button(*image, CUpgradeFWDlg::IDC_FIND), Qt::LeftButton);
    EXPECT_EQ(m_pickers.m_initialFolders.back(), m_dir.Path() + "/");
    EXPECT_EQ(Text(*image, CUpgradeFWDlg::IDC_FILE_PATH), QStringLiteral("/data/fw/new/KERNEL.BIN"));
    EXPECT_EQ(m_fwPath, "/data/fw/new/");
    m_pickers.m_file = "/KERNEL.BIN";
    image->OnFindFirmwareFile();
    EXPECT_EQ(m_fwPath, "/");
    // Cancelled: path and setting stay.
    m_pickers.m_file.reset();
    image->OnFindFirmwareFile();
    EXPECT_EQ(m_fwPath, "/");
    EXPECT_EQ(Text(*image, CUpgradeFWDlg::IDC_FILE_PATH), QStringLiteral("/KERNEL.BIN"));
    // "UnKnown": the system's default folder.
    m_fwPath = "UnKnown/";
    image->OnFindFirmwareFile();
    EXPECT_EQ(m_pickers.m_initialFolders.back(), "");

    auto parts = Open(kDevices[4]);
    m_pickers.m_folder = "/media/parts/";
    QTest::mouseClick(Button(*parts, CUpgradeFWDlg::IDC_FIND), Qt::LeftButton);
    EXPECT_EQ(m_pickers.m_folderStarts.back(), m_dir / "parts");
    EXPECT_EQ(Text(*parts, CUpgradeFWDlg::IDC_FILE_PATH), QStringLiteral("/media/parts"));
    EXPECT_EQ(m_dvrPath, "/media/parts");
    EXPECT_EQ(m_saves, 0); // stored when an upload starts
}

TEST_F(UpgradeDialogTest, UploadRunsToItsEndOnEveryRoad)
{
    for (const Device &d : kDevices) {
        SCOPED_TRACE(std::string(d.model) + " " + d.firmware);
        // No wait runs out here: the device waits are the system's own (a
        // device that has not answered within the reply wait after a streamed
        // part counts as silent, the part as delivered); only the stream roads'
        // pauses after each header are short.
        m_sim.GetDevice().Firmware().Control("reset");
        m_notifier.Clear();
        const int saves = m_saves;
        auto dlg = Open(d);
        const std::vector<std::string> pieces = {std::string(5000, 'k'), std::string(901, 'h')};
        PickFirmware(*dlg, d, pieces);
        QTest::mouseClick(Button(*dlg, CUpgradeFWDlg::IDC_UPGRADE), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->Exchanging(); }, kUntestedWaitMs));
        EXPECT_EQ(m_saves, saves + 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->isVisible(); }, kUntestedWaitMs));
        EXPECT_EQ(dlg->result(), 0);
        const auto shown = m_notifier.Shown();
        ASSERT_EQ(shown.size(), 2u);
        // The confirmation names what goes to the device, with its SHA-256.
        const std::string hash = d.family == ModelFamily::A ? Sha256Hex(pieces[1])
                                                             : Sha256Hex(Record(1, pieces[0]) + Record(4, pieces[1]));
        EXPECT_NE(shown[0].find("SHA-256 " + hash), std::string::npos) << shown[0];
        EXPECT_EQ(shown[1], "Overwrite flash right now.It will take 1 ~ 2 minutes.");
        const auto parts = m_sim.GetDevice().Firmware().Parts();
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[0].data, pieces[0]);
        EXPECT_EQ(parts[1].data, pieces[1]);
        EXPECT_TRUE(parts[1].reboot);
    }
}

TEST_F(UpgradeDialogTest, RefusalsAndFailuresKeepTheWindowOpen)
{
    {
        SCOPED_TRACE("confirmation declined: nothing sent");
        RecordingNotifier no(false);
        auto dlg = Open(kDevices[1]);
        PickFirmware(*dlg, kDevices[1], {"kernel"});
        const size_t before = m_sim.Log().Entries().size();
        PressUpgrade(*dlg);
        EXPECT_FALSE(dlg->Uploading());
        EXPECT_FALSE(Progress(*dlg)->isVisible());
        EXPECT_EQ(m_sim.Log().Entries().size(), before);
        EXPECT_EQ(m_saves, 0);
    }
    {
        SCOPED_TRACE("a file that is not an image: 4057; a missing one: 4047; no parts: 4111");
        auto dlg = Open(kDevices[2]);
        WriteFileBytes(m_dir / "bad.BIN", "\x01\x01");
        m_pickers.m_file = m_dir / "bad.BIN";
        dlg->OnFindFirmwareFile();
        m_notifier.Clear();
        PressUpgrade(*dlg);
        m_pickers.m_file = m_dir / "none.BIN";
        dlg->OnFindFirmwareFile();
        PressUpgrade(*dlg);
        auto parts = Open(kDevices[5]);
        m_pickers.m_folder = m_dir.Path();
        parts->OnFindFirmwareFile();
        PressUpgrade(*parts);
        EXPECT_EQ(m_notifier.Shown(),
                  (std::vector<std::string>{"Read Firmware file is failed", "Open firmware file is failed",
                                            "The directory is not contain any firmware file.Check your path again."}));
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_TRUE(parts->isVisible());
    }
    for (const Device &d : {kDevices[0], kDevices[5]}) {
        SCOPED_TRACE(std::string("the keep-alive is refused: 4077, the window stays, ") + d.firmware);
        LoopbackListener gone;
        auto dlg = Open(d, gone.Port());
        PickFirmware(*dlg, d, {"kernel"});
        gone.Close();
        m_notifier.Clear();
        PressUpgrade(*dlg);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !m_notifier.Shown().empty() && !dlg->Uploading(); }, kUntestedWaitMs));
        QCoreApplication::processEvents();
        EXPECT_EQ(m_notifier.Shown().back(), "Upgrade firmware error");
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_TRUE(Button(*dlg, CUpgradeFWDlg::IDC_UPGRADE)->isEnabled());
        EXPECT_FALSE(Progress(*dlg)->isVisible());
    }
    {
        SCOPED_TRACE("the image stream is cut: 4077, the window stays");
        auto dlg = Open(kDevices[0]);
        PickFirmware(*dlg, kDevices[0], {std::string(3'000'000, 'k')});
        m_sim.GetDevice().Firmware().Control("dropbyte 1000");
        m_notifier.Clear();
        PressUpgrade(*dlg);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return m_notifier.Shown().size() == 2 && !dlg->Uploading(); }, kUntestedWaitMs));
        QCoreApplication::processEvents();
        EXPECT_EQ(m_notifier.Shown().back(), "Upgrade firmware error");
        EXPECT_TRUE(dlg->isVisible());
    }
    {
        SCOPED_TRACE("a middle chunk fails: 4077, the window closes");
        m_sim.GetDevice().Firmware().Control("reset");
        m_sim.GetDevice().Firmware().Control("dropchunk 2");
        auto dlg = Open(kDevices[5]);
        PickFirmware(*dlg, kDevices[5], {std::string(5000, 'k')});
        m_notifier.Clear();
        PressUpgrade(*dlg);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->isVisible(); }, kUntestedWaitMs));
        EXPECT_EQ(m_notifier.Shown().back(), "Upgrade firmware error");
    }
}

// While the device holds its answer to the first part, the window shows the
// upload: Enter does nothing, the screenshot is kept, Cancel stops the road at
// once and tells the device.
TEST_F(UpgradeDialogTest, DuringAnUploadOnlyCancelCloses)
{
    ScopedTiming replyWait(Timing::UpgradeStreamReplyWait); // the device's silence outlasts the test's look
    m_sim.GetDevice().Firmware().Control("noreply 1");
    const Device &d = kDevices[0];
    auto dlg = Open(d);
    PickFirmware(*dlg, d, {std::string(200'000, 'k'), std::string(100'000, 'h')});
    PressUpgrade(*dlg);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto parts = m_sim.GetDevice().Firmware().Parts();
            // The window shows progress at most every 100 ms: wait for the part's last value.
            return !parts.empty() && parts[0].data.size() == 200'000 && Progress(*dlg)->value() == 66;
        },
        kUntestedWaitMs));
    EXPECT_TRUE(dlg->Uploading());
    EXPECT_TRUE(Progress(*dlg)->isVisible());
    EXPECT_FALSE(Button(*dlg, CUpgradeFWDlg::IDC_UPGRADE)->isEnabled());
    EXPECT_EQ(Progress(*dlg)->value(), 66); // 200,000 of 300,008 bytes

    QTest::keyClick(dlg.get(), Qt::Key_Return);
    dlg->accept();
    EXPECT_TRUE(dlg->isVisible());

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    QDir().mkpath(folder);
    EXPECT_TRUE(dlg->grab().save(folder + QStringLiteral("/upgrade_fw_dialog_uploading.png")));

    QTest::mouseClick(Button(*dlg, CUpgradeFWDlg::IDC_CANCEL), Qt::LeftButton);
    EXPECT_FALSE(dlg->Uploading());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->isVisible(); }, kUntestedWaitMs));
    EXPECT_EQ(LastTarget(), "/CancelUPFW.cgi?Cookie=s1d");
    EXPECT_EQ(m_sim.GetDevice().Firmware().Cancels(), 1);
}

// The device holds its answers: while it holds family A's version read and
// then the cancel request, the UI thread's event loop keeps turning and the
// window takes no other command; the device answers only after those turns,
// and each exchange ends as before (the version shown; the cancel sent once,
// then the window closed). A close while a silent device holds the cancel
// stops it at its wait and closes the window at once.
TEST_F(UpgradeDialogTest, TheWindowAnswersWhileTheDeviceHoldsItsExchanges)
{
    // The command waits are not what is tested: the device's hold (at most a
    // minute) ends first, and a close that waited for them would be late.
    const ScopedTiming commandTimeout(Timing::UpgradeCommandTimeout);
    const std::string hold = "hold=60000";
    const auto letGo = [&] { return m_sim.Control("release") != "OK 0"; };
    const Device &d = kDevices[4]; // the parts' stream road: /CancelUPFW.cgi
    m_sim.GetDevice().Firmware().SetVersion("V1.0.7.0");
    Fault("/GetVersion.cgi", hold);
    auto dlg = Open(d, 0, false);
    bool commandsTaken = false;
    const auto look = [&] {
        if (dlg->Exchanging())
            for (int id : {CUpgradeFWDlg::IDC_FIND, CUpgradeFWDlg::IDC_UPGRADE})
                commandsTaken |= Button(*dlg, id)->isEnabled();
    };
    const EventLoopTurns read = TurnWhileHeld(dlg.get(), [&] { return dlg->Exchanging(); }, look, {}, letGo);
    EXPECT_TRUE(read.letGo) << "the UI thread stood, or the read did not wait for the device";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->Exchanging(); }, kUntestedWaitMs));
    m_sim.Faults().Clear("/GetVersion.cgi");
    EXPECT_FALSE(commandsTaken);
    EXPECT_EQ(Text(*dlg, CUpgradeFWDlg::IDC_VERSION), QStringLiteral("V1.0.7.0"));
    EXPECT_EQ(Text(*dlg, CUpgradeFWDlg::IDC_FILE_PATH).toStdString(), m_dvrPath);
    EXPECT_TRUE(Button(*dlg, CUpgradeFWDlg::IDC_UPGRADE)->isEnabled());

    Fault("/CancelUPFW.cgi", hold);
    QTest::mouseClick(Button(*dlg, CUpgradeFWDlg::IDC_CANCEL), Qt::LeftButton);
    ASSERT_TRUE(dlg->Exchanging());
    QTest::keyClick(dlg.get(), Qt::Key_Escape); // Cancel again: not taken
    const EventLoopTurns cancel = TurnWhileHeld(
        dlg.get(), [&] { return dlg->isVisible(); },
        [&] {
            look();
            commandsTaken |= dlg->Exchanging() && Button(*dlg, CUpgradeFWDlg::IDC_CANCEL)->isEnabled();
        },
        {}, letGo);
    EXPECT_TRUE(cancel.letGo) << "the UI thread stood, or the cancel did not wait for the device";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->isVisible(); }, kUntestedWaitMs));
    EXPECT_FALSE(commandsTaken);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), 0);
    const auto entries = m_sim.Log().Entries();
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const auto &e) { return e.target == "/CancelUPFW.cgi?Cookie=s1d"; }),
              1);
    EXPECT_TRUE(m_notifier.Shown().empty());

    m_sim.Faults().ClearAll();
    Fault("/CancelUPFW.cgi", "action=silent");
    auto silent = Open(d);
    const size_t before = m_sim.Log().Entries().size();
    QTest::mouseClick(Button(*silent, CUpgradeFWDlg::IDC_CANCEL), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_sim.Log().Entries().size() > before; }, kUntestedWaitMs));
    QTest::qWait(100);
    QElapsedTimer closing;
    closing.start();
    silent->close();
    EXPECT_LT(closing.elapsed(), kAtOnceBoundMs);
    EXPECT_FALSE(silent->isVisible());
    EXPECT_FALSE(silent->Exchanging());
    EXPECT_EQ(LastTarget(), "/CancelUPFW.cgi?Cookie=s1d");
}

// The chosen file lies on a file system that does not answer: the window
// keeps turning and takes no other command until the read ends; the test lets
// the read go only after those turns. Then the read's failure (the file is not
// there) is shown as before.
TEST_F(UpgradeDialogTest, TheWindowAnswersWhileTheFirmwareFileDoesNot)
{
    const Device &d = kDevices[0];
    auto dlg = Open(d);
    std::promise<void> answer;
    m_pickers.m_holdReads = true;
    m_pickers.m_readsLetGo = answer.get_future().share();
    m_pickers.m_file = m_dir / "KERNEL.BIN";
    dlg->OnFindFirmwareFile();
    m_notifier.Clear();
    const auto letGo = [&] {
        answer.set_value();
        return true;
    };
    QTest::mouseClick(Button(*dlg, CUpgradeFWDlg::IDC_UPGRADE), Qt::LeftButton);
    bool commandsTaken = false;
    const EventLoopTurns held = TurnWhileHeld(
        dlg.get(), [&] { return dlg->Exchanging(); },
        [&] {
            for (int id : {CUpgradeFWDlg::IDC_FIND, CUpgradeFWDlg::IDC_UPGRADE})
                commandsTaken |= Button(*dlg, id)->isEnabled();
        },
        {}, letGo);
    EXPECT_TRUE(held.letGo) << "the UI thread stood, or the read did not wait for the file";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->Exchanging(); }, kUntestedWaitMs));
    EXPECT_FALSE(commandsTaken);
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string> {"Open firmware file is failed"});
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->Uploading());
    EXPECT_TRUE(Button(*dlg, CUpgradeFWDlg::IDC_UPGRADE)->isEnabled());
    EXPECT_TRUE(Button(*dlg, CUpgradeFWDlg::IDC_FIND)->isEnabled());
}

} // namespace
