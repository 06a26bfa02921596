// The main window's connect command, setup command and close offscreen, with
// the client's own threads against the simulator program: disconnect stops the
// picture and the stream and the device sees no further stream request,
// connect logs in again and the picture returns; the setup command refuses
// before the first picture and when a section read fails, and opens and closes
// the setup sheet otherwise; the close while streaming and recording leaves a
// complete recording, the settings saved and no thread behind.
#include "mainwnd/vexlo_dlg.h"

#include "app/client_parts.h"
#include "core/app_parts.h"
#include "core/app_state.h"
#include "core/helpers.h"
#include "core/vexlo_app.h"
#include "liveview/frame_drawer.h"
#include "liveview/image_threads.h"
#include "liveview/receive_thread.h"
#include "liveview/video_size_mode.h"
#include "mainwnd/channel_bar.h"
#include "mainwnd/main_layout.h"
#include "mainwnd/main_window_start.h"
#include "mainwnd/video_surface.h"
#include "net/cgi_channel.h"
#include "recording/recorders.h"
#include "recording/system_config.h"
#include "setup/pages/account_page.h"
#include "setup/pages/device_page.h"
#include "setup/pages/peripheral_page.h"
#include "setup/pages/file_path_page.h"
#include "setup/pages/general_page.h"
#include "setup/system_dialog.h"

#include "core/app_stand_ins.h"
#include "recording/qzr_reader.h"
#include "support/client_run.h"
#include "support/devicesim_process.h"
#include "support/progress_deadline.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/scripted_modal_runner.h"
#include "support/sim_request_log.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"
#include "main_window_session.h"
#include "support/sheet_exchange_wait.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <QPushButton>
#include <QThreadPool>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// The simulator of a model for a run of the client: it knows the client's
// account (admin, level 30) and logs every request it gets in `log`. The
// run's times are scaled down, and no message box waits for a person.
struct LoggedDevice {
    bool Start(const char *model)
    {
        return sim.Start({"--model", model, "--account", "admin:secret:30", "--log", log}, &error);
    }

    ScopedTimeScale scale{0.2};
    RecordingNotifier notes;
    TempDir logDir;
    const std::string log = logDir / "sim.log";
    DevicesimProcess sim;
    std::string error;
};

// A port of 127.0.0.1 in 1024..9999 (the Network page keeps web ports below
// 10000) that nothing listens on now; 0 when none is found.
uint16_t FreeLowPort()
{
    for (int i = 0; i < 9000; ++i) {
        const uint16_t port = static_cast<uint16_t>(1024 + (getpid() * 7 + i) % 8976);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool free = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
        if (fd >= 0)
            ::close(fd);
        if (free)
            return port;
    }
    return 0;
}

// The setup sheet of `window` opened on its Network page, with the page's edit
// `name` cleared as a person clears it; null when a step failed.
QLineEdit *ClearedNetworkEdit(CVexloDlg &window, const char *name)
{
    window.OnCommand(1006);
    if (!WaitForSetupRead(window) || !window.SystemDialog())
        return nullptr;
    MySystemDialog &sheet = *window.SystemDialog();
    SetupSheetPage *page = sheet.Page(SetupPage::Network);
    if (!sheet.SetActivePage(page))
        return nullptr;
    auto *edit = page->Window()->findChild<QLineEdit *>(QString::fromLatin1(name));
    if (!edit)
        return nullptr;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    return edit;
}

} // namespace

TEST_F(MainWindowSession, DisconnectStopsThePictureAndConnectBringsItBack)
{
    ASSERT_TRUE(Connect());
    EXPECT_EQ(CountPrefix(Targets(), "/Getvideo.cgi"), 1u);

    m_window->OnCommand(1002);
    EXPECT_EQ(m_window->StatusText(), "DISCONNECT!!");
    EXPECT_EQ(m_window->HeaderText(), "");
    EXPECT_EQ(m_window->AlarmText(), "");
    EXPECT_EQ(g_lpApp->m_bStreamSession.load(), 0);
    EXPECT_EQ(g_lpApp->m_bStreamRunning.load(), 0);
    const uint32_t framesAtStop = m_frames;
    QTest::qWait(500);
    EXPECT_EQ(m_frames.load(), framesAtStop);
    const auto afterStop = Targets();
    EXPECT_EQ(CountPrefix(afterStop, "/Getvideo.cgi"), 1u); // no further stream request
    EXPECT_TRUE(m_notifier.Shown().empty());

    ASSERT_TRUE(Connect());
    const auto again = Targets();
    EXPECT_EQ(CountPrefix(again, "/Login.cgi"), 2u); // logged in anew
    EXPECT_EQ(CountPrefix(again, "/Getvideo.cgi"), 2u);
}

TEST_F(MainWindowSession, SetupCommandRefusesOrOpensTogglesAndReopensTheSheet)
{
    AppState &app = *g_lpApp;
    CVexloDlg &window = *m_window;
    window.OnCommand(1006);
    ASSERT_TRUE(WaitForSetupRead(window));
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"You should connect the video server first"});
    EXPECT_EQ(window.SystemDialog(), nullptr);
    m_notifier.Clear();

    ASSERT_TRUE(Connect());
    ASSERT_EQ(m_sim.Control("fault /GetSysCfg.cgi status=500"), "OK");
    window.OnCommand(1006);
    ASSERT_TRUE(WaitForSetupRead(window));
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"Get config Error!! Please Try again!!"});
    EXPECT_EQ(window.SystemDialog(), nullptr);
    EXPECT_EQ(window.SystemDialogOpen(), 0);
    ASSERT_EQ(m_sim.Control("clear /GetSysCfg.cgi"), "OK");
    m_notifier.Clear();

    // The video server with firmware "0002" is read section by section.
    const auto sectionReads = [&](size_t from) {
        std::vector<std::string> reads;
        const auto targets = Targets();
        for (size_t i = from; i < targets.size(); ++i)
            if (targets[i].rfind("/GetSysCfg.cgi", 0) == 0)
                reads.push_back(targets[i]);
        return reads;
    };
    const std::vector<std::pair<const char *, int>> sections = {
        {"IP", 24},  {"ONLINE", 240}, {"ALARM", 24}, {"SECURE", 196}, {"SMTP", 440}, {"FTP", 104},
        {"RS485", 124}, {"PERI", 16}, {"SNTP", 36},  {"PPPOE", 68},   {"DNS", 12}};
    size_t before = Targets().size();
    window.OnCommand(1006);
    ASSERT_TRUE(WaitForSetupRead(window));
    EXPECT_TRUE(m_notifier.Shown().empty());
    QPointer<MySystemDialog> sheet = window.SystemDialog();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->isModal());
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("System setting"));
    EXPECT_EQ(sheet->parentWidget(), m_window.get());
    EXPECT_EQ(window.SystemDialogOpen(), 1);
    EXPECT_EQ(sheet->PageCount(), 12); // family B
    EXPECT_EQ(sheet->ActiveIndex(), 0);
    EXPECT_EQ(sheet->FilePathPage().m_strRecordPath, app.m_Setting.m_strRecordPath);
    EXPECT_EQ(sheet->FilePathPage().m_strAlarmAudioPath, app.m_Setting.m_strTriggerWavPath);
    EXPECT_EQ(sheet->GeneralPage().m_iTurboStep, app.m_byTurboStep - 1);
    const std::string session = g_szSessionID.Get();
    auto reads = sectionReads(before);
    ASSERT_EQ(reads.size(), sections.size());
    for (size_t i = 0; i < sections.size(); ++i)
        EXPECT_EQ(reads[i], std::string("/GetSysCfg.cgi?Option=") + sections[i].first +
                                "&Size=" + std::to_string(sections[i].second) + "&Cookie=" + session);

    // Pressed again: the sheet closes and goes.
    window.OnCommand(1006);
    ASSERT_TRUE(WaitForSetupRead(window));
    EXPECT_FALSE(sheet);
    EXPECT_EQ(window.SystemDialog(), nullptr);
    EXPECT_EQ(window.SystemDialogOpen(), 0);

    // Pressed again: a new sheet on a configuration read again. EXIT ends its
    // window and sends nothing; the object stays until the next command, which
    // deletes it and opens a new one.
    before = Targets().size();
    window.OnCommand(1006);
    ASSERT_TRUE(WaitForSetupRead(window));
    EXPECT_EQ(sectionReads(before).size(), sections.size());
    sheet = window.SystemDialog();
    ASSERT_TRUE(sheet);
    ASSERT_NE(sheet->Button(8000), nullptr);
    const size_t beforeExit = Targets().size();
    QTest::mouseClick(sheet->Button(8000), Qt::LeftButton);
    EXPECT_EQ(window.SystemDialogOpen(), 0);
    EXPECT_TRUE(sheet);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(Targets().size(), beforeExit);
    before = Targets().size();
    window.OnCommand(1006);
    ASSERT_TRUE(WaitForSetupRead(window));
    EXPECT_FALSE(sheet);
    EXPECT_EQ(sectionReads(before).size(), sections.size());
    ASSERT_NE(window.SystemDialog(), nullptr);
    EXPECT_EQ(window.SystemDialogOpen(), 1);

    // The window's close (Escape) does the same.
    sheet = window.SystemDialog();
    QTest::keyClick(sheet.data(), Qt::Key_Escape);
    EXPECT_EQ(window.SystemDialogOpen(), 0);
    EXPECT_TRUE(sheet);
    window.OnCommand(1006);
    ASSERT_TRUE(WaitForSetupRead(window));
    EXPECT_FALSE(sheet);
    EXPECT_EQ(window.SystemDialogOpen(), 1);

    // REBOOT: the request as the device gets it; the sheet stays.
    sheet = window.SystemDialog();
    ASSERT_NE(sheet->Button(8002), nullptr);
    const int rebootsBefore = std::stoi(m_sim.Control("reboots"));
    QTest::mouseClick(sheet->Button(8002), Qt::LeftButton);
    ASSERT_TRUE(WaitForSheetExchange(*sheet));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return std::stoi(m_sim.Control("reboots")) == rebootsBefore + 1; }, kUntestedWaitMs));
    // Found by what it is: the stream's own thread may ask the device again after it.
    std::vector<std::string> reboots;
    for (const std::string &request : LoggedRequestBytes(m_log))
        if (request.rfind("GET /Reboot.cgi", 0) == 0)
            reboots.push_back(request);
    ASSERT_EQ(reboots.size(), 1u);
    EXPECT_EQ(
        reboots[0].substr(0, reboots[0].find("\r\n")), "GET /Reboot.cgi?Cookie=" + session + " HTTP/1.1");
    EXPECT_EQ(reboots[0], BuildRequestHeader("/Reboot.cgi?Cookie=" + session, std::nullopt, "127.0.0.1"));
    EXPECT_TRUE(m_notifier.Shown().empty());
    EXPECT_EQ(window.SystemDialogOpen(), 1);

    // Disconnect deletes an open sheet first.
    m_window->OnCommand(1002);
    EXPECT_FALSE(sheet);
    EXPECT_EQ(window.SystemDialog(), nullptr);
    EXPECT_EQ(window.SystemDialogOpen(), 0);
}

// The client as its program runs it: logged in through its login window, the
// picture running and a manual recording started with the record button, the
// close button ends the program in order.
TEST(MainWindowClose, ClosedWhileStreamingAndRecordingTheProgramEndsInOrder)
{
    // Qt keeps the pooled threads of its picture conversions for half a minute
    // after their work; they are Qt's, not the client's: let them end at once,
    // and those that earlier tests of this process left end before the count.
    QThreadPool::globalInstance()->setExpiryTimeout(0);
    QThreadPool::globalInstance()->waitForDone();
    const ThreadBaseline threads;
    ScopedTimeScale scale(0.2);
    RecordingNotifier notes;
    DevicesimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.Start({"--model", "K3T1", "--account", "admin:secret:30"}, &error)) << error;
    ClientProgramFolder folder(sim.Port(), "admin");

    enum class Phase { Picture, Recording, Closed } phase = Phase::Picture;
    uint32_t mark = 0;
    const int exitCode = RunClient(folder, "secret", [&](CVexloDlg *window) {
        if (!window || phase == Phase::Closed)
            return;
        const uint32_t shown = g_lpApp->m_dwShownFrames;
        if (phase == Phase::Picture && shown >= 3) {
            window->OnCommand(1005); // record
            mark = shown;
            phase = Phase::Recording;
        } else if (phase == Phase::Recording && shown >= mark + 10) {
            phase = Phase::Closed;
            window->OnCommand(8202);
        }
    });

    EXPECT_EQ(phase, Phase::Closed);
    EXPECT_EQ(exitCode, 0);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(threads.NewSettlesAt(0), 0) << "threads that outlived the client: " << threads.NewNames();
    EXPECT_TRUE(notes.Shown().empty());
    const std::vector<std::string> files = folder.Recordings("USER_MJPEG_");
    ASSERT_EQ(files.size(), 1u);
    const QzrFile recording = ReadQzr(ReadFileBytes(files[0]));
    EXPECT_TRUE(recording.errors.empty()) << recording.errors.front();
    EXPECT_TRUE(recording.closed);
    EXPECT_GE(recording.frames.size(), 5u);
    // Saved at the close: every key, not only those the folder began with.
    const std::string settings = ReadFileBytes(folder.Folder() + "Setting.ini");
    EXPECT_NE(settings.find("RETR Alarm Record="), std::string::npos);
    EXPECT_NE(settings.find("ServerPort=" + std::to_string(sim.Port())), std::string::npos);
}

// The selected channel is a setting of several threads: the strip's commands
// and the stream's channel write it on the UI thread while the re-login clamps
// and sends it and the compose thread stamps it on every frame the recorders
// keep. Run under ThreadSanitizer, this shows that every one of those accesses
// has its guard.
TEST(MainWindowClose, ChannelChangedOnTheUiThreadWhileReLoginAndRecorderRun)
{
    QThreadPool::globalInstance()->setExpiryTimeout(0);
    LoggedDevice device;
    ASSERT_TRUE(device.Start("K9P2")) << device.error;
    ClientProgramFolder folder(device.sim.Port(), "admin");

    enum class Phase { Picture, Recording, ReLogin, Closed } phase = Phase::Picture;
    uint32_t mark = 0;
    int ticks = 0;
    const int exitCode = RunClient(folder, "secret", [&](CVexloDlg *window) {
        if (!window || phase == Phase::Closed)
            return;
        const uint32_t shown = g_lpApp->m_dwShownFrames;
        if (phase != Phase::Picture) {
            // Channels 1 to 3: the strip's command, and the channel set as the
            // strip sets it when the stream's channel moves.
            const int channel = 1 + ticks++ % 3;
            window->OnCommand(8410 + channel);
            g_lpApp->m_Setting.m_bySelectedChannel = static_cast<uint8_t>(channel);
        }
        if (phase == Phase::Picture && shown >= 3) {
            window->OnCommand(1005); // record
            mark = shown;
            phase = Phase::Recording;
        } else if (phase == Phase::Recording && shown >= mark + 5) {
            // The device forgets the session and cuts the stream: the re-login follows.
            device.sim.Control("login drop");
            device.sim.Control("stream cut=0");
            mark = shown;
            phase = Phase::ReLogin;
        } else if (phase == Phase::ReLogin && CountPrefix(LoggedTargets(device.log), "/Login.cgi") >= 2 &&
                   shown >= mark + 10) {
            phase = Phase::Closed;
            window->OnCommand(8202);
        }
    });

    EXPECT_EQ(phase, Phase::Closed);
    EXPECT_EQ(exitCode, 0);
    EXPECT_GE(ticks, 3); // every channel at least once
    QThreadPool::globalInstance()->waitForDone();
    const std::vector<std::string> files = folder.Recordings("USER_MJPEG_");
    ASSERT_FALSE(files.empty());
    for (const std::string &file : files) {
        const QzrFile recording = ReadQzr(ReadFileBytes(file));
        EXPECT_TRUE(recording.errors.empty()) << recording.errors.front();
    }
}

namespace {

// What a person sees of the fold: the window's size and the layout's size for
// the fold state, the panel keys shown, and the fold keys (8192, 8193) that
// are shown and take a click; and the attached device whose panel it is.
struct FoldView {
    uint8_t deviceType = 0;
    QSize size;
    QSize layoutSize;
    bool unfolded = false;
    std::vector<int> panelKeys;
    std::vector<CVtxButton *> foldKeys;
};

FoldView SeeFold(CVexloDlg &window)
{
    FoldView v;
    const LayoutRow &row = LayoutRowOf(g_lpApp->m_wLayoutMode);
    v.deviceType = g_lpApp->C_ControlD.GetCurrentType();
    v.size = window.size();
    v.unfolded = window.IsPanelUnfolded();
    v.layoutSize = ToQRect(v.unfolded ? row.rcWindowUnfolded : row.rcWindow).size();
    for (int i = 0; i < kPanelButtonCount; ++i) {
        if (window.PanelButton(i).isVisible())
            v.panelKeys.push_back(window.PanelButton(i).ControlId());
    }
    for (CVtxButton *key : {&window.UnfoldButton(), &window.FoldButton()}) {
        if (key->isVisible() && key->isEnabled())
            v.foldKeys.push_back(key);
    }
    return v;
}

// A click on the one fold key the window shows; false when it shows none or both.
bool PressFoldKey(CVexloDlg &window)
{
    const FoldView v = SeeFold(window);
    if (v.foldKeys.size() != 1)
        return false;
    QTest::mouseClick(v.foldKeys.front(), Qt::LeftButton);
    return true;
}

struct FoldCase {
    const char *model;
    bool unfolded;
};

void PrintTo(const FoldCase &c, std::ostream *os)
{
    *os << c.model << (c.unfolded ? " unfolded" : " folded");
}

class ReLoginFold : public ::testing::TestWithParam<FoldCase> {};

} // namespace

// The device cuts the stream and the client logs in again by itself: the
// window comes back in the fold state it had, with the same panel keys and
// its fold key, and that key folds or unfolds it again. For each family, with
// the panel folded and unfolded (by its key, as a person does).
TEST_P(ReLoginFold, TheWindowKeepsItsFoldStateAndItsFoldKey)
{
    const FoldCase c = GetParam();
    LoggedDevice device;
    ASSERT_TRUE(device.Start(c.model)) << device.error;
    ClientProgramFolder folder(device.sim.Port(), "admin");

    // Each phase is bounded by frames (support/progress_deadline.h). The
    // simulator sends the video mode's 25 or 30 frames a second. A phase needs
    // 5 frames, or the re-login, which the device sees before any frame of its
    // stream: behind the frames already on their way when the cut was asked
    // for and the cut's own 5 (7 in all at most, on a loaded machine too).
    // kWordFrames, ten seconds of the stream, also covers a client that has
    // fallen seconds behind the stream.
    constexpr uint64_t kPhaseFrames = 5;
    constexpr uint64_t kWordFrames = 300;
    enum class Phase { Picture, Cut, ReLogin, Closed } phase = Phase::Picture;
    ProgressDeadline deadline;
    deadline.Begin("picture", std::to_string(kPhaseFrames) + " frames shown", kPhaseFrames + kWordFrames);
    uint64_t mark = 0;
    bool setPressed = false, backPressed = false;
    FoldView set, back, again;
    const int exitCode = RunClient(folder, "secret", [&](CVexloDlg *window) {
        if (!window || phase == Phase::Closed)
            return;
        const uint64_t shown = deadline.Note(g_lpApp->m_dwShownFrames.load());
        if (deadline.Passed()) {
            ADD_FAILURE() << deadline.Why(std::to_string(CountPrefix(LoggedTargets(device.log), "/Login.cgi")) +
                                          " logins");
            window->OnCommand(8202);
            return;
        }
        if (phase == Phase::Picture && shown >= kPhaseFrames) {
            setPressed = !c.unfolded || PressFoldKey(*window);
            set = SeeFold(*window);
            ASSERT_EQ(device.sim.Control("stream cut=5"), "OK");
            phase = Phase::Cut;
            deadline.Begin("cut", "a second login", kPhaseFrames + kWordFrames);
        } else if (phase == Phase::Cut && CountPrefix(LoggedTargets(device.log), "/Login.cgi") >= 2) {
            mark = shown;
            phase = Phase::ReLogin;
            deadline.Begin("re-login", std::to_string(kPhaseFrames) + " frames shown", kPhaseFrames + kWordFrames);
        } else if (phase == Phase::ReLogin && shown >= mark + kPhaseFrames) {
            back = SeeFold(*window);
            backPressed = PressFoldKey(*window);
            again = SeeFold(*window);
            phase = Phase::Closed;
            window->OnCommand(8202);
        }
    });

    ASSERT_EQ(phase, Phase::Closed);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(device.notes.Shown().empty());
    // Before the cut: the state asked for, through the window's fold key.
    EXPECT_TRUE(setPressed);
    EXPECT_EQ(set.unfolded, c.unfolded);
    EXPECT_EQ(set.size, set.layoutSize);
    if (!c.unfolded) {
        EXPECT_TRUE(set.panelKeys.empty());
    }
    // After the re-login: the same window, for the same device.
    EXPECT_EQ(back.deviceType, set.deviceType);
    EXPECT_EQ(back.unfolded, c.unfolded);
    EXPECT_EQ(back.size, set.size);
    EXPECT_EQ(back.size, back.layoutSize);
    EXPECT_EQ(back.panelKeys, set.panelKeys);
    EXPECT_EQ(back.foldKeys.size(), 1u);
    // Its fold key still works.
    EXPECT_TRUE(backPressed);
    EXPECT_EQ(again.unfolded, !c.unfolded);
    EXPECT_EQ(again.size, again.layoutSize);
    if (c.unfolded) {
        EXPECT_TRUE(again.panelKeys.empty());
    }
    EXPECT_EQ(again.foldKeys.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    EachFamily, ReLoginFold,
    ::testing::ValuesIn(std::vector<FoldCase>{
        {"K9P2", false}, {"K9P2", true}, {"K9P4", false}, {"K9P4", true}, {"K9P6", false}, {"K9P6", true},
        {"K3T1", false}, {"K3T1", true}, {"K5L1", false}, {"K5L1", true}, {"K7Z3", false}, {"K7Z3", true},
        {"K7Z5", false}, {"K7Z5", true}, {"K7Z7", false}, {"K7Z7", true}}),
    [](const ::testing::TestParamInfo<FoldCase> &info) {
        return std::string(info.param.model) + (info.param.unfolded ? "_Unfolded" : "_Folded");
    });

// The program's own account renamed on the Account page: a refused SECURE keeps
// the credentials the device still has; an accepted one makes the new ones the
// program's, and the next login (as after a broken stream) is made with them.
TEST_F(MainWindowSession, OwnAccountRenameIsTakenOnlyAfterTheDeviceAcceptedIt)
{
    AppState &app = *g_lpApp;
    ASSERT_TRUE(Connect());
    std::array<uint8_t, 196> secure{};
    secure[2] = 5;
    std::memcpy(secure.data() + 8, "admin", 5);
    std::memcpy(secure.data() + 88, "admin", 5);
    secure[168] = 30;
    std::memset(secure.data() + 176, 0xFF, 4);
    const auto compactHex = [](const auto &bytes) {
        std::string hex;
        for (const uint8_t b : bytes) {
            hex += "0123456789abcdef"[b >> 4];
            hex += "0123456789abcdef"[b & 15];
        }
        return hex;
    };
    ASSERT_EQ(m_sim.Control("section SECURE " + compactHex(secure)), "OK");

    const auto renameAndApply = [&] {
        m_window->OnCommand(1006);
        ASSERT_TRUE(WaitForSetupRead(*m_window));
        QPointer<MySystemDialog> sheet = m_window->SystemDialog();
        ASSERT_TRUE(sheet);
        auto &page = static_cast<AccountPropertyPage &>(*sheet->Page(SetupPage::Account));
        ASSERT_TRUE(sheet->SetActivePage(&page));
        page.List()->setCurrentItem(page.List()->topLevelItem(0));
        page.OnEditAccount();
        page.UserEdit()->setText(QStringLiteral("root"));
        page.PasswordEdit()->setText(QStringLiteral("rootpw"));
        page.OnAccountOK();
        QTest::mouseClick(sheet->Button(8001), Qt::LeftButton);
        ASSERT_TRUE(WaitForSheetExchange(*sheet));
    };
    // Refused: the old credentials stay.
    ASSERT_EQ(m_sim.Control("refuse SECURE 500"), "OK");
    renameAndApply();
    EXPECT_EQ(app.m_Setting.m_strLoginUser, "admin");
    EXPECT_EQ(app.m_Setting.m_strLoginPassword, "admin");
    ASSERT_EQ(m_sim.Control("refuse SECURE 0"), "OK");
    m_notifier.Clear();

    // Accepted: the device holds root, and so does the program.
    renameAndApply();
    // The last SECURE write (the Network sender, last of APPLY, may follow it).
    std::string last;
    for (const std::string &r : LoggedRequestBytes(m_log))
        if (r.rfind("GET /SetSysCfg.cgi?Option=SECURE&Cookie=", 0) == 0)
            last = r;
    ASSERT_GE(last.size(), 196u);
    auto expected = secure;
    std::memset(expected.data() + 8, 0, 16);
    std::memset(expected.data() + 88, 0, 16);
    std::memcpy(expected.data() + 8, "root", 4);
    std::memcpy(expected.data() + 88, "rootpw", 6);
    EXPECT_EQ(last.substr(last.size() - 196), std::string(expected.begin(), expected.end()));
    EXPECT_EQ(m_sim.Control("get SECURE"), compactHex(expected));
    EXPECT_EQ(app.m_Setting.m_strLoginUser, "root");
    EXPECT_EQ(app.m_Setting.m_strLoginPassword, "rootpw");

    // Logged in anew with them.
    m_window->OnCommand(1002);
    ASSERT_TRUE(Connect());
    const auto targets = Targets();
    std::string login;
    for (const std::string &t : targets)
        if (t.rfind("/Login.cgi", 0) == 0)
            login = t;
    EXPECT_NE(login.find("root"), std::string::npos) << login;
}

namespace {

std::string HexOf(const std::string &bytes)
{
    std::string hex;
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        hex += "0123456789abcdef"[b >> 4];
        hex += "0123456789abcdef"[b & 15];
    }
    return hex;
}

std::string BytesOfHex(const std::string &hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

class MainWindowSessionDvr : public MainWindowSession {
protected:
    std::vector<std::string> Device() const override { return {"--model", "K9P2"}; }
    std::string Stream() const override { return "stream form=auto fps=25 res=0 mode=0 repeat=8"; }
};

} // namespace

// A change of the video server's peripherals on the Peripheral page: after
// APPLY the attached-device list holds the two peripherals of PERI as the
// device wrote them, the first current while channel 1 is shown.
TEST_F(MainWindowSession, PeripheralChangeRebuildsTheAttachedDevicesFromPeri)
{
    ASSERT_TRUE(Connect());
    std::string peri(16, '\0');
    peri[2] = 8;                        // device 1: PTZ(NORMAL)
    peri[4] = static_cast<char>(0x80);  // 9600
    peri[5] = 0x25;
    peri[8] = 0x60;                     // 2400
    peri[9] = 0x09;
    peri[12] = 4;
    peri[13] = 6;
    ASSERT_EQ(m_sim.Control("section PERI " + HexOf(peri)), "OK");
    m_window->OnCommand(1006);
    ASSERT_TRUE(WaitForSetupRead(*m_window));
    QPointer<MySystemDialog> sheet = m_window->SystemDialog();
    ASSERT_TRUE(sheet);
    auto &page = static_cast<CPeripheralPage &>(*sheet->Page(SetupPage::Peripheral));
    ASSERT_TRUE(sheet->SetActivePage(&page));
    page.ModelCombo(2)->setCurrentIndex(10); // PTZ(P-D), code 25
    QTest::mouseClick(sheet->Button(8001), Qt::LeftButton);
        ASSERT_TRUE(WaitForSheetExchange(*sheet));

    std::string sent = peri;
    sent[3] = 25;
    EXPECT_EQ(BytesOfHex(m_sim.Control("get PERI")), sent);
    const AttachedDeviceSnapshot devices = g_lpApp->C_ControlD.Snapshot();
    ASSERT_EQ(devices.count, 2);
    EXPECT_EQ(devices.entries[0].byDeviceType, 8);
    EXPECT_EQ(devices.entries[0].byAddress, 4);
    EXPECT_EQ(devices.entries[0].iBaudRate, 9600);
    EXPECT_EQ(devices.entries[1].byDeviceType, 25);
    EXPECT_EQ(devices.entries[1].byAddress, 6);
    EXPECT_EQ(devices.entries[1].iBaudRate, 2400);
    EXPECT_EQ(devices.entries[1].wKindFlags, ADF_USED | ADF_CHANNEL_DEVICE);
    EXPECT_EQ(devices.current, ChannelBar().CurrentChannel() == 1 ? 0 : 1);
    EXPECT_TRUE(m_notifier.Shown().empty());
}

// A recorder's Device page: channel 2 made a P-D PTZ. APPLY writes RS485 and
// the attached-device list follows it: after the recorder (multi-channel) or
// its channel devices (single channel) the 16 rows with their types (PTZ 11,
// P-D PTZ 18, camera 0), addresses and rates.
TEST_F(MainWindowSessionDvr, DeviceChangeRebuildsTheAttachedDevicesFromRs485)
{
    std::string rs(124, '\0');
    for (size_t i = 0; i < 16; ++i) {
        rs[12 + i] = static_cast<char>(i + 1);
        rs[60 + 4 * i] = 0x60; // 2400
        rs[61 + 4 * i] = 0x09;
    }
    rs[28] = 1; // channel 1: PTZ
    for (const bool multiChannel : {true, false}) {
        SCOPED_TRACE(multiChannel ? "multi-channel" : "single channel");
        ASSERT_EQ(m_sim.Control(multiChannel ? "login multich 1" : "login multich 0"), "OK");
        ASSERT_EQ(m_sim.Control("section RS485 " + HexOf(rs)), "OK");
        ASSERT_TRUE(Connect());
        ASSERT_EQ(IsMultiChannelDevice() != 0, multiChannel);
        const AttachedDeviceSnapshot before = g_lpApp->C_ControlD.Snapshot();
        uint8_t channelDevices = 0;
        for (uint8_t i = 0; i < before.count; ++i)
            channelDevices += (before.entries[i].wKindFlags & ADF_CHANNEL_DEVICE) != 0;

        m_window->OnCommand(1006);
        ASSERT_TRUE(WaitForSetupRead(*m_window));
        QPointer<MySystemDialog> sheet = m_window->SystemDialog();
        ASSERT_TRUE(sheet);
        auto &page = static_cast<DevicePage &>(*sheet->Page(SetupPage::Device));
        ASSERT_TRUE(sheet->SetActivePage(&page));
        ScriptedModalRunner edit([](QDialog &d) {
            auto &dialog = static_cast<CDeviceEditDlg &>(d);
            dialog.KindCombo()->setCurrentIndex(1);
            dialog.ProtocolCombo()->setCurrentIndex(1);
            dialog.IdEdit()->setText(QStringLiteral("40"));
            d.findChild<QPushButton *>(QStringLiteral("OK"))->click();
        });
        page.SetModalRunner(edit);
        page.List()->setCurrentItem(page.List()->topLevelItem(1));
        page.OnEdit();
        QTest::mouseClick(sheet->Button(8001), Qt::LeftButton);
        ASSERT_TRUE(WaitForSheetExchange(*sheet));

        std::string sent = rs;
        sent[13] = 40;
        sent[29] = 1;
        sent[45] = 1;
        EXPECT_EQ(BytesOfHex(m_sim.Control("get RS485")), sent);
        const AttachedDeviceSnapshot devices = g_lpApp->C_ControlD.Snapshot();
        const uint8_t first = multiChannel ? 1 : channelDevices;
        ASSERT_EQ(devices.count, first + 16);
        EXPECT_EQ(devices.entries[0].byDeviceType, before.entries[0].byDeviceType);
        EXPECT_EQ(devices.entries[0].wKindFlags, ADF_USED | ADF_CHANNEL_DEVICE);
        EXPECT_EQ(devices.entries[first].byDeviceType, 11);
        EXPECT_EQ(devices.entries[first].byAddress, 1);
        EXPECT_EQ(devices.entries[first + 1].byDeviceType, 18);
        EXPECT_EQ(devices.entries[first + 1].byAddress, 40);
        EXPECT_EQ(devices.entries[first + 1].iBaudRate, 2400);
        EXPECT_EQ(devices.entries[first + 2].byDeviceType, 0);
        EXPECT_EQ(devices.entries[first + 15].wKindFlags,
                  ADF_USED | (multiChannel ? ADF_CHANNEL_DEVICE : ADF_RS485_DEVICE));
        EXPECT_TRUE(devices.CurrentIsChannelDevice());
        EXPECT_TRUE(m_notifier.Shown().empty());
        m_window->OnCommand(1002); // disconnect
    }
}

TEST_F(MainWindowSession, AlarmRefreshOfTheSheetClearsTheLiveAlarmIndication)
{
    ASSERT_TRUE(Connect());
    g_FrameHeaderParser.m_wAlarmData = 0x0004; // input 3 in alarm; the stream carries no event words
    m_window->OnCommand(1006);
    ASSERT_TRUE(WaitForSetupRead(*m_window));
    QPointer<MySystemDialog> sheet = m_window->SystemDialog();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->SetActivePage(sheet->Page(SetupPage::Alarm)));
    auto *refresh = sheet->Page(SetupPage::Alarm)->Window()->findChild<QPushButton *>(QStringLiteral("AlarmRefresh"));
    ASSERT_NE(refresh, nullptr);
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_EQ(g_FrameHeaderParser.m_wAlarmData.load(), 0);
    m_window->OnCommand(1006); // closes the sheet
    ASSERT_TRUE(WaitForSetupRead(*m_window));
}

// A web port changed on the Network page and applied: the device restarts its
// network on the new port (cutting the stream), the IP write's reply moves the
// program's session there, and the picture comes back through it.
TEST_F(MainWindowSession, ChangedWebPortMovesTheSessionAndThePictureComesBack)
{
    ASSERT_TRUE(Connect());
    const uint16_t port = FreeLowPort();
    ASSERT_NE(port, 0);
    const uint16_t oldPort = m_sim.Port();
    ASSERT_NE(port, oldPort);

    QLineEdit *edit = ClearedNetworkEdit(*m_window, "WebPort");
    ASSERT_NE(edit, nullptr);
    QPointer<MySystemDialog> sheet = m_window->SystemDialog();
    QTest::keyClicks(edit, QString::number(port));
    const size_t before = Targets().size();
    QTest::mouseClick(sheet->Button(8001), Qt::LeftButton);
        ASSERT_TRUE(WaitForSheetExchange(*sheet));

    EXPECT_EQ(m_sim.Control("listen"), "127.0.0.1 " + std::to_string(port));
    {
        // The old port answers no more.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(oldPort);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
        ::close(fd);
    }
    EXPECT_EQ(g_lpApp->m_Setting.m_wWebPort, port);
    EXPECT_TRUE(m_notifier.Shown().empty());
    // The stream is asked for again after the IP write (only the new port
    // listens now) and runs. The requests are found by what they are: the
    // stream's own requests and the session's keep-alive may come between.
    const auto streamAfterTheWrite = [&] {
        const auto targets = Targets();
        for (size_t i = before; i < targets.size(); ++i)
            if (targets[i].rfind("/SetSysCfg.cgi?Option=IP&", 0) == 0)
                return CountPrefix(targets, "/Getvideo.cgi", i + 1) >= 1;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(streamAfterTheWrite, kUntestedWaitMs)) << ::testing::PrintToString(Targets());
    EXPECT_TRUE(PictureRuns());
}

// As a new user meets it: Static IP, the "Server IP :" cleared, APPLY. The
// device would take 0.0.0.0 as its own address and the client would follow it
// there. The sheet says why it refuses and stays on the page, the device is
// sent nothing, and Setting.ini, saved as the close saves it, still names the
// device where it is.
TEST_F(MainWindowSession, ClearedServerIpIsRefusedAndTheDeviceKeepsItsAddress)
{
    ASSERT_TRUE(Connect());
    AppState &app = *g_lpApp;
    // Setting.ini as the close writes it (the address under its lock: the
    // client's threads run).
    const auto saved = [&app] {
        std::lock_guard lock(DeviceAddressMutex());
        EXPECT_TRUE(app.m_Setting.Save(app.m_byTurboStep));
        return ReadFileBytes(app.m_Setting.SettingsPath());
    };
    const std::string settingsBefore = saved();
    ASSERT_NE(settingsBefore.find("Server Name=127.0.0.1"), std::string::npos);

    ASSERT_NE(ClearedNetworkEdit(*m_window, "ServerIp"), nullptr);
    QPointer<MySystemDialog> sheet = m_window->SystemDialog();
    QTest::mouseClick(sheet->Button(8001), Qt::LeftButton);
    ASSERT_TRUE(WaitForSheetExchange(*sheet));

    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"You should type a valid IP address"});
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->ActivePage(), sheet->Page(SetupPage::Network));
    EXPECT_EQ(CountPrefix(Targets(), "/SetSysCfg.cgi"), 0u);
    EXPECT_EQ(saved(), settingsBefore);

    m_window->OnCommand(1006); // closes the sheet
    ASSERT_TRUE(WaitForSetupRead(*m_window));
}
