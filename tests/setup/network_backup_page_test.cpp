// The Network Backup page in the sheet offscreen: the disk list from the disk
// map, Start's checks in order, the next free file made exclusively, the
// request handed to the download, the jump from the event list, the folder
// pick, the size edit, and a screenshot.
#include "backup/backup_progress_dialog.h"
#include "backup/core/disc_write_rules.h"
#include "backup/core/player_link.h"
#include "backup/disc_write_setting_dialog.h"
#include "platform/paths.h"
#include "setup/pages/network_backup_page.h"
#include "setup/pages/search_list_page.h"
#include "setup_core/sheet_progress.h"
#include "setup/system_dialog.h"
#include "setup_core/sheet_progress.h"
#include "sim_server.h"
#include "support/iso_image.h"
#include "support/media_files.h"
#include "support/player_start.h"
#include "support/process_state.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/sheet_parts.h"
#include "support/scripted_modal_runner.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"
#include "ui/dlg_get_path.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

using namespace vexlo;
using namespace vexlo::test;

namespace {

class DiskExchange final : public CommandExchange {
public:
    std::string SessionId() const override { return "S1D"; }
    int Send(const CgiRequest &request, std::span<const uint8_t>, std::span<uint8_t> reply, size_t *length,
             std::stop_token) override
    {
        m_Sent.emplace_back(request.GetRequestBuffer());
        if (!m_bAnswers)
            return 0;
        std::array<uint8_t, 33> map{};
        map[0] = m_byMap0;
        std::memcpy(reply.data(), map.data(), std::min(reply.size(), map.size()));
        if (length)
            *length = map.size();
        return 1;
    }
    std::vector<std::string> m_Sent;
    uint8_t m_byMap0 = 0b0010'0001; // MASTER1, EXT-02
    bool m_bAnswers = true;
};

class ScriptedPicker final : public FolderPicker {
public:
    std::optional<std::string> PickFolder(QWidget *, const std::string &) override { return m_answer; }
    std::optional<std::string> m_answer;
};

class DownloadFilePageTest : public ::testing::Test, protected SheetState {
protected:
    DownloadFilePage &Open()
    {
        DeviceSession session;
        session.productId = "K9P2";
        session.firmware = "1050";
        m_Context = std::make_unique<PageContext>(ContextFor(session, m_Notifier, m_Exchange));
        m_Context->backup = m_Hooks;
        if (!m_Context->backup.endpoint)
            m_Context->backup.endpoint = [] { return BackupEndpoint{"127.0.0.1", 8080, "10.0.0.2"}; };
        m_Sheet = std::make_unique<MySystemDialog>(QStringLiteral("System setting"), nullptr, 0, *m_Context, m_Open);
        m_Sheet->TakeLocalSettings();
        m_Sheet->CreateModeless(nullptr);
        DownloadFilePage &page = m_Sheet->NetworkBackupPage();
        page.m_pFolderPicker = &m_Picker;
        page.m_RunDialog = [this](const BackupDownloadRequest &r) {
            m_Requests.push_back(r);
            return 0;
        };
        EXPECT_TRUE(Show(&page));
        return page;
    }

    bool Show(PropertyPage *page)
    {
        PropertySheet &sheet = *m_Sheet;
        return sheet.SetActivePage(sheet.GetPageIndex(page));
    }

    TempDir m_Dir;
    RecordingNotifier m_Notifier;
    DiskExchange m_Exchange;
    ScriptedPicker m_Picker;
    BackupHooks m_Hooks; // set before Open
    std::unique_ptr<PageContext> m_Context;
    std::unique_ptr<MySystemDialog> m_Sheet;
    std::vector<BackupDownloadRequest> m_Requests;
};

TEST_F(DownloadFilePageTest, DisksStartChecksAndTheRequest)
{
    m_Settings.m_strNetworkFileDir = m_Dir.Path() + "/";
    for (int n = 1; n <= 4; ++n)
        WriteFileBytes(m_Dir.Path() + "/CH03_000" + std::to_string(n) + ".dvr", "old");
    DownloadFilePage &page = Open();
    EXPECT_EQ(m_Exchange.m_Sent.front(), "/GetDvrHDD.cgi?Cookie=S1D");
    ASSERT_EQ(page.DiskList()->count(), 2);
    EXPECT_EQ(page.DiskList()->itemText(1), QStringLiteral("EXT-02"));

    // Channel 3: the next free name; the folder's trailing "/" was dropped.
    page.ChannelEdit()->setText(QStringLiteral("3"));
    page.OnChangeChannel();
    EXPECT_EQ(page.TargetEdit()->text().toStdString(), m_Dir.Path() + "/CH03_0005.dvr");

    // The size edit keeps digits and caps at 500.
    page.OnChangeBackupSize(QStringLiteral("7a9"));
    EXPECT_EQ(page.SizeEdit()->text(), QStringLiteral("79"));
    page.OnChangeBackupSize(QStringLiteral("900"));
    EXPECT_EQ(page.SizeEdit()->text(), QStringLiteral("500"));

    struct Case {
        const char *size, *channel;
        std::string shown;
    } refusals[] = {{"0", "3", "The size of backup file is wrong"},
                    {"10", "0", "DVR doesn't contain the record data."},
                    {"10", "17", "DVR doesn't contain the record data."}};
    for (const auto &c : refusals) {
        m_Notifier.Clear();
        page.SizeEdit()->setText(QString::fromLatin1(c.size));
        page.ChannelEdit()->setText(QString::fromLatin1(c.channel));
        page.OnButtonStart();
        EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{c.shown}) << c.size << " " << c.channel;
    }
    EXPECT_TRUE(m_Requests.empty());

    // A good start on EXT-02: disk number 5, channel index 2; CH03_0005 made.
    page.SizeEdit()->setText(QStringLiteral("10"));
    page.ChannelEdit()->setText(QStringLiteral("3"));
    page.DiskList()->setCurrentIndex(1);
    page.DateEdit()->setDate(QDate(2026, 3, 4));
    page.TimeEdit()->setTime(QTime(5, 6, 7));
    // CH03_0005 appears after the name was chosen: it is kept, CH03_0006 is made.
    WriteFileBytes(m_Dir.Path() + "/CH03_0005.dvr", "someone else's");
    page.OnButtonStart();
    ASSERT_EQ(m_Requests.size(), 1u);
    const BackupDownloadRequest &r = m_Requests.back();
    EXPECT_EQ(NetworkBkQueryText(r.query),
              "Cookie=S1D&Year=2026&Month=3&Day=4&Hour=5&Minute=6&Second=7&Num=5&CH=2&Size=10");
    EXPECT_EQ(r.target.filename(), "CH03_0006.dvr");
    EXPECT_EQ(r.deviceAddress, "127.0.0.1");
    EXPECT_EQ(r.webPort, 8080);
    EXPECT_EQ(ReadFileBytes(m_Dir.Path() + "/CH03_0005.dvr"), "someone else's");
    EXPECT_EQ(m_Settings.m_strNetworkFileDir, m_Dir.Path());
    // After the download the next name is offered.
    EXPECT_EQ(page.TargetEdit()->text().toStdString(), m_Dir.Path() + "/CH03_0007.dvr");
}

TEST_F(DownloadFilePageTest, NoFolderNoDisksAndTheFolderPick)
{
    m_Settings.m_strNetworkFileDir.clear();
    m_Exchange.m_byMap0 = 0;
    DownloadFilePage &page = Open();
    EXPECT_EQ(page.TargetEdit()->text(), QStringLiteral("Please set file path at first time!"));
    EXPECT_FALSE(page.DiskList()->isEnabled());
    page.SizeEdit()->setText(QStringLiteral("5"));
    page.OnButtonStart();
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"Download file path is invalid."});
    m_Picker.m_answer = m_Dir.Path() + "/";
    page.OnFilePath();
    EXPECT_EQ(page.m_strFolder, m_Dir.Path());
    EXPECT_EQ(page.m_bFolderChanged, 1);
    m_Notifier.Clear();
    page.OnButtonStart();
    EXPECT_EQ(m_Notifier.Shown(), std::vector<std::string>{"DVR doesn't contain the record data."});
    EXPECT_TRUE(m_Requests.empty());
}

TEST_F(DownloadFilePageTest, JumpFromTheEventListAndScreenshot)
{
    m_Settings.m_strNetworkFileDir = m_Dir.Path();
    DownloadFilePage &page = Open();
    // Away and back with a picked motion event on channel 3 of the second disk.
    Show(&m_Sheet->SearchListPage());
    page.SetJump(JumpOf(RecordEvent{18, 26, 3, 4, 5, 6, 7}, 1));
    ASSERT_TRUE(Show(&page));
    EXPECT_EQ(page.ChannelEdit()->text(), QStringLiteral("3"));
    EXPECT_EQ(page.DiskList()->currentIndex(), 1);
    EXPECT_EQ(page.DateEdit()->date(), QDate(2026, 3, 4));
    EXPECT_EQ(page.TimeEdit()->time(), QTime(5, 6, 7));
    EXPECT_EQ(page.TargetEdit()->text().toStdString(), m_Dir.Path() + "/CH03_0001.dvr");
    // A system event (channel 0) keeps the channel; the jump is taken once.
    Show(&m_Sheet->SearchListPage());
    page.SetJump(JumpOf(RecordEvent{240, 25, 12, 31, 23, 59, 58}, 0));
    ASSERT_TRUE(Show(&page));
    EXPECT_EQ(page.ChannelEdit()->text(), QStringLiteral("3"));
    EXPECT_EQ(page.DiskList()->currentIndex(), 0);
    EXPECT_EQ(page.DateEdit()->date(), QDate(2025, 12, 31));

    QCoreApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    QDir().mkpath(folder);
    EXPECT_TRUE(m_Sheet->grab().toImage().save(folder + QStringLiteral("/network_backup_page.png")));
}

// The page's Start through the real dialogs against the simulator: the device
// sends recorded frames, the disc settings and progress dialogs run under a
// scripted runner.
class NetworkBackupRunTest : public DownloadFilePageTest {
protected:
    void SetUp() override
    {
        devicesim::SimOptions o;
        o.control = false;
        std::string error;
        ASSERT_TRUE(m_Sim.Start(o, &error)) << error;
        m_Settings.m_strNetworkFileDir = m_Dir.Path();
        const uint16_t port = m_Sim.Port();
        m_Hooks.endpoint = [port] { return BackupEndpoint{"127.0.0.1", port, "127.0.0.1"}; };
        m_Hooks.lowerMainWindow = [this] { ++m_iLowered; };
        m_Hooks.playFile = [this](const std::string &file) { m_Played.push_back(file); };
    }
    void TearDown() override { m_Sim.Stop(); }

    // The device sends `frames` recorded frames in blocks of 2048 bytes, after `pauseMs`.
    std::string ScriptFrames(int frames, int pauseMs)
    {
        const std::string bytes = BackupBytes(frames, true);
        m_Sim.GetDevice().Backup().SetData(bytes);
        std::string script = "backup script=pause" + std::to_string(pauseMs);
        for (size_t at = 0; at < bytes.size(); at += 2048)
            script += ",d" + std::to_string(std::min<size_t>(2048, bytes.size() - at));
        EXPECT_EQ(m_Sim.Control(script + ",end"), "OK");
        return bytes;
    }

    DownloadFilePage &OpenForRun()
    {
        DownloadFilePage &page = Open();
        page.m_RunDialog = nullptr; // the real progress dialog
        page.m_pModalRunner = &m_Runner;
        page.m_bScanSystemDrives = false;
        page.SizeEdit()->setText(QStringLiteral("1"));
        page.ChannelEdit()->setText(QStringLiteral("1"));
        return page;
    }

    // The progress dialog's run: until it shows its end, then "PLAY" when offered
    // and `play` is set, else "Exit". The disc settings dialog: OK.
    ScriptedModalRunner m_Runner{[this](QDialog &dialog) {
        if (auto *disc = dynamic_cast<CDiscWriteSettingDialog *>(&dialog)) {
            for (QPushButton *b : disc->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("OK"))
                    b->click();
            return;
        }
        auto &progress = dynamic_cast<CBackupProgressDialog &>(dialog);
        QElapsedTimer t;
        t.start();
        while (progress.CancelButton()->text() != QStringLiteral("Exit") && t.elapsed() < kUntestedWaitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (m_Sample)
                m_Sample();
        }
        m_Statuses.push_back(progress.StatusText());
        m_bPlayOffered = !progress.PlayButton()->isHidden();
        if (m_bPlayOffered && m_bPlay)
            progress.PlayButton()->click();
        else
            progress.CancelButton()->click();
    }};

    ScopedChildEnd m_Children; // ends the players that a test started
    // No test here tests the download's receive wait: a busy machine must not
    // reach it while the simulator makes its pictures or the stream begins.
    ScopedTiming m_ReceiveWait{Timing::BackupReceiveTimeout};
    devicesim::DeviceSim m_Sim;
    int m_iLowered = 0;
    std::vector<std::string> m_Played;
    std::vector<std::string> m_Statuses;
    bool m_bPlayOffered = false;
    bool m_bPlay = false;
    std::function<void()> m_Sample; // on the UI thread while the progress dialog runs
};

// Play while downloading with the real player: it is started on the new file,
// acknowledges, follows the file as it grows and gets the end; "PLAY" stays
// hidden and the main window went below it. A second download hands the new
// file to the same player.
TEST_F(NetworkBackupRunTest, PlayWhileDownloadingWithTheRealPlayer)
{
    const std::string player = ProgramFolder() + "VideoPlayer";
    if (!std::filesystem::exists(player))
        GTEST_SKIP() << "the player is built only with the window libraries";
    UntestedPlayerWaits playerWaits; // a window program may take its time on a busy machine
    ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    CPlayerLink link(player);
    m_Hooks.playerLink = &link;
    m_Settings.m_iDynamicDownload = 1;
    DownloadFilePage &page = OpenForRun();
    // The pause lets the player's acknowledgement arrive before the first data.
    const std::string sent = ScriptFrames(30, 2000);
    page.OnButtonStart();
    ASSERT_EQ(m_Statuses, std::vector<std::string>{"Download process is finished"});
    EXPECT_EQ(ReadFileBytes(m_Dir.Path() + "/CH01_0001.dvr"), sent);
    EXPECT_TRUE(link.Linked());
    EXPECT_TRUE(link.PlayerFollows());
    EXPECT_FALSE(m_bPlayOffered); // the player shows the file itself
    EXPECT_EQ(m_iLowered, 1);
    EXPECT_TRUE(m_Notifier.Shown().empty());

    // The next download: the running player takes the new path.
    const int pid = link.PlayerPid();
    ASSERT_GT(pid, 0);
    ScriptFrames(5, 2000);
    page.OnButtonStart();
    EXPECT_EQ(link.PlayerPid(), pid);
    EXPECT_EQ(m_iLowered, 2);
    EXPECT_EQ(m_Statuses.back(), "Download process is finished");
    EXPECT_EQ(std::filesystem::file_size(m_Dir.Path() + "/CH01_0002.dvr"), BackupBytes(5, true).size());
    // A player stays open after its downloads: the fixture ends it.
}

// Without a player "PLAY" is offered; it lowers the main window and, after the
// pause, hands the finished file to the player's start.
TEST_F(NetworkBackupRunTest, PlayAfterTheDownload)
{
    ScopedTimeScale scale(0.05);
    m_bPlay = true;
    DownloadFilePage &page = OpenForRun();
    ScriptFrames(3, 0);
    page.OnButtonStart();
    EXPECT_TRUE(m_bPlayOffered);
    EXPECT_EQ(m_iLowered, 1);
    QElapsedTimer t;
    t.start();
    while (m_Played.empty() && t.elapsed() < kUntestedWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(m_Played, std::vector<std::string>{m_Dir.Path() + "/CH01_0001.dvr"});
}

// "Copy to CD" onto an image file named in "Disc Image Drives": the disc
// settings are asked at Start, the download is written to the image after the
// end, the burn's progress reaches the sheet's bar, and the image read back
// holds the file.
TEST_F(NetworkBackupRunTest, CopyToCdWritesTheDownloadToAnImageFile)
{
    ScopedTimeScale scale(0.05);
    ScopedTiming answerWait(Timing::DiscAnswerWait); // the disc work's slow start on a busy machine
    const std::string image = m_Dir.Path() + "/disc.iso";
    m_Settings.m_strDiscImageDrives = " " + image + " ; ";
    m_Settings.m_iWriteCD = 1;
    DownloadFilePage &page = OpenForRun();
    // The sheet's bar, sampled on the UI thread while the dialog runs: the burn
    // moves it after the download has cleared it.
    std::vector<int32_t> positions;
    m_Sample = [&] {
        const SheetProgressState state = m_Sheet->ProgressBlock()->State();
        if (state.shown)
            positions.push_back(state.pos);
    };
    const std::string sent = ScriptFrames(20, 0);
    page.OnButtonStart();
    // The disc is prepared on a worker with the page disabled; the download follows.
    EXPECT_TRUE(page.PreparingDisc());
    EXPECT_FALSE(page.Window()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.PreparingDisc(); }, kUntestedWaitMs));
    EXPECT_TRUE(page.Window()->isEnabled());
    EXPECT_EQ(m_Statuses, std::vector<std::string>{"Download process is finished"});
    EXPECT_EQ(m_Runner.Runs(), 2); // the disc settings, then the download
    m_Sample = nullptr;
    EXPECT_FALSE(positions.empty());
    EXPECT_FALSE(m_Sheet->ProgressBlock()->State().shown); // the burn's end cleared it
    ASSERT_NE(page.Burner(), nullptr);
    EXPECT_EQ(page.Burner()->LastResult(), static_cast<int>(BurnResult::Ok));
    const test::ImageListing listing = test::ReadImage(image);
    ASSERT_TRUE(listing.ok);
    EXPECT_EQ(listing.volume, "QZBackup");
    ASSERT_EQ(listing.files.count("CH01_0001.dvr"), 1u);
    EXPECT_EQ(listing.files.at("CH01_0001.dvr"), sent.size());
    EXPECT_TRUE(m_Notifier.Shown().empty());
}

// The sheet's bar follows the file through 5 MB downloads that the device
// sends in parts of 5 % with a pause after each, in blocks of 2,048 bytes and
// as one block of 5 MB: read on the UI thread while the progress dialog runs,
// the bar never passes what the file holds against the 5 MB asked for, and it
// shows each part's percent while the device pauses after it.
TEST_F(NetworkBackupRunTest, TheSheetsBarFollowsTheFile)
{
    constexpr int kMB = 5;
    constexpr size_t kTotal = size_t(kMB) << 20;
    constexpr size_t kPart = kTotal / 20;
    std::string blocks = "backup script=", oneBlock = "backup script=t3:" + std::to_string(kTotal) + ",";
    for (size_t at = 0; at < kTotal; at += kPart) {
        for (size_t b = 0; b < kPart; b += 2048)
            blocks += "d2048,";
        blocks += "pause250,";
        oneBlock += "raw" + std::to_string(kPart) + ",pause250,";
    }
    m_Sim.GetDevice().Backup().SetData({}); // the generated bytes
    DownloadFilePage &page = OpenForRun();
    page.SizeEdit()->setText(QString::number(kMB));
    const std::shared_ptr<SheetProgressBlock> &bar = m_Sheet->ProgressBlock();
    ASSERT_NE(bar, nullptr);
    int run = 0;
    for (const std::string &script : {blocks, oneBlock}) {
        SCOPED_TRACE(script.substr(0, 40));
        ASSERT_EQ(m_Sim.Control(script + "end"), "OK");
        char name[32];
        std::snprintf(name, sizeof name, "/CH01_%04d.dvr", ++run);
        const std::string file = m_Dir.Path() + name;
        std::vector<std::pair<int, int>> samples; // (bar, file) in percent
        m_Sample = [&] {
            const SheetProgressState state = bar->State(); // first: the bar moves after the file grew
            std::error_code error;
            const uintmax_t size = std::filesystem::file_size(file, error);
            if (!error && state.shown)
                samples.emplace_back(state.pos, static_cast<int>(size * 100 / kTotal));
        };
        page.OnButtonStart();
        m_Sample = nullptr;
        ASSERT_EQ(m_Statuses.back(), "Download process is finished");
        EXPECT_EQ(std::filesystem::file_size(file), kTotal);
        std::set<int> shown;
        int last = 0;
        for (const auto &[pos, percent] : samples) {
            EXPECT_LE(pos, percent) << "the bar ahead of the file";
            EXPECT_GE(pos, last) << "the bar stepped back";
            last = pos;
            shown.insert(pos);
        }
        // A worker held up past a pause on a loaded machine may let a part's
        // percent go by unseen (at load 20 five of them were); a bar that
        // stands still shows one or none.
        int seen = 0;
        for (int percent = 5; percent < 100; percent += 5)
            seen += static_cast<int>(shown.count(percent));
        EXPECT_GE(seen, 10) << "of the 19 parts' percents";
        EXPECT_FALSE(bar->State().shown); // cleared at the end
    }
}

} // namespace
