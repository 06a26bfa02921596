// The main window's start: its decisions over plain data, its exchanges with
// the simulated device of each model family, and the whole start of a window
// offscreen.
#include "mainwnd/main_window_start.h"

#include "core/app_state.h"
#include "liveview/image_threads.h"
#include "liveview/receive_thread.h"
#include "liveview/video_size_mode.h"
#include "mainwnd/camera_control_bar.h"
#include "mainwnd/channel_bar.h"
#include "mainwnd/core/ctrl_file.h"
#include "mainwnd/core/device_type_table.h"
#include "net/cgi_channel.h"
#include "net/login_exchange.h"
#include "net/sim_fixture.h"
#include "support/artifact_screenshot.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/time_scale.h"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace vexlo;

namespace {

// ---- Decisions ----

TEST(MainWindowStartRules, SelectedChannelByProduct)
{
    struct Case {
        const char *product;
        uint8_t in;
        uint8_t out;
    } cases[] = {
        {"K9P2", 17, 0}, {"K9P2", 16, 16}, {"K9P4", 9, 0}, {"K9P6", 5, 0}, {"K9P6", 4, 4}, {"K3T1", 0, 1},
        {"K3T1", 3, 1},  {"K3T1", 2, 2},   {"K5L1", 0, 2}, {"K7Z3", 9, 2}, {"K7Z7", 1, 2}, {"K1X1", 9, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.product) + " " + std::to_string(c.in));
        EXPECT_EQ(StartSelectedChannel(c.product, c.in), c.out);
    }
}

std::string Entries(const std::vector<AttachedDeviceEntry> &entries)
{
    std::string s;
    for (const AttachedDeviceEntry &e : entries) {
        if (!s.empty())
            s += ' ';
        s += std::to_string(e.byDeviceType);
        s += '@';
        s += std::to_string(e.byAddress);
        s += (e.wKindFlags & ADF_CHANNEL_DEVICE) ? 'c' : 'r';
    }
    return s;
}

TEST(MainWindowStartRules, AttachedDevicesFromTheDeviceInfo)
{
    struct Case {
        const char *name;
        const char *reply;
        const char *product;
        bool retrApplies;
        bool multi;
        const char *entries;
        int retr;
    } cases[] = {
        {"linked device wins over masters", "LINKDEVICE=14;MASTERNUM=1;MID=3;MTYPE=1;", "K3T1", false, false, "14@0c",
         0},
        {"masters, type 1 is a slave", "MASTERNUM=2;MID=3;MTYPE=1;", "K9P2", false, false, "11@3c 11@3c", 0},
        {"R.E.T.R. starts anew, slaves follow", "MASTERNUM=1;MID=1;MTYPE=14;RETR=1;SLAVENUM=1;SID=2;STYPE=1;SPROTOCOL=1;",
         "K9P2", true, true, "19@0c 18@2c", 1},
        {"K9P4 recorder", "LINKDEVICE=20;RETR=0;", "K9P4", true, false, "22@0c", 0},
        {"K9P6 recorder, RS485 slave", "RETR=1;SLAVENUM=1;SID=4;STYPE=11;SPROTOCOL=0;", "K9P6", true, false,
         "23@0c 11@4r", 1},
        {"R.E.T.R. not applying keeps the list", "LINKDEVICE=14;RETR=1;", "K9P2", false, false, "14@0c", 0},
        {"R.E.T.R. on another product empties the list", "LINKDEVICE=14;RETR=1;", "K3T1", true, false, "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StartDevices d = StartAttachedDevices(ParseDeviceInfo(c.reply), c.product, c.retrApplies, c.multi);
        EXPECT_EQ(Entries(d.entries), c.entries);
        EXPECT_EQ(d.retr, c.retr);
    }
    // A huge count is clamped to what the list holds.
    const StartDevices many = StartAttachedDevices(ParseDeviceInfo("SLAVENUM=100000;SID=1;STYPE=8;"), "K3T1", false,
                                                   false);
    EXPECT_EQ(many.entries.size(), size_t{kAttachedDeviceMax});
}

TEST(MainWindowStartRules, CurrentEntryUserClassAndSections)
{
    EXPECT_EQ(StartCurrentEntry(ModelFamily::A, true, 5), 5);
    EXPECT_EQ(StartCurrentEntry(ModelFamily::A, false, 5), 0);
    EXPECT_EQ(StartCurrentEntry(ModelFamily::D, false, 2), 0);
    EXPECT_EQ(StartCurrentEntry(ModelFamily::C, false, 2), 0);
    EXPECT_EQ(StartCurrentEntry(ModelFamily::C, false, 1), std::nullopt);
    EXPECT_EQ(StartCurrentEntry(ModelFamily::B, false, 1), 0);
    EXPECT_EQ(StartCurrentEntry(ModelFamily::B, false, 2), 1);
    EXPECT_EQ(StartCurrentEntry(ModelFamily::None, false, 2), std::nullopt);

    EXPECT_EQ(UserClassOfLevel(30), 0);
    EXPECT_EQ(UserClassOfLevel(20), 1);
    EXPECT_EQ(UserClassOfLevel(0), 2);
    EXPECT_EQ(UserClassOfLevel(10), 3);
    EXPECT_EQ(UserClassOfLevel(25), 3);

    // The device name is bounded by its 16 bytes.
    std::array<uint8_t, 36> system{};
    std::fill(system.begin() + 20, system.end(), 'N');
    EXPECT_EQ(SystemDeviceName(system), std::string(16, 'N'));
    system[23] = 0;
    EXPECT_EQ(SystemDeviceName(system), "NNN");

    std::array<uint8_t, 44> inf{};
    std::memcpy(inf.data() + 24, "LMT-816X", 8);
    EXPECT_TRUE(FixLmt816Model(inf));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(inf.data()) + 24, 8), std::string("LMT-816\0", 8));
    std::memcpy(inf.data() + 24, "LMT-814X", 8);
    EXPECT_FALSE(FixLmt816Model(inf));
    EXPECT_EQ(inf[31], 'X');
}

TEST(MainWindowStartRules, SecureUserList)
{
    std::array<uint8_t, kSysCfgSECUREBytes> secure{};
    // Each name field is 16 bytes, zero-padded, without a terminator when full.
    auto name = [&](int i, std::string_view n) {
        char *field = reinterpret_cast<char *>(secure.data()) + 8 + 16 * i;
        std::memset(field, 0, 16);
        n.copy(field, 16);
    };
    name(0, "guest");
    name(1, "admin");
    name(8, "ninth");
    name(10, "last");
    secure[2] = 3;
    secure[3] = 0x02;
    EXPECT_TRUE(SecureUserStartsRecording(secure, "admin"));
    EXPECT_FALSE(SecureUserStartsRecording(secure, "guest"));
    secure[3] = 0xFF;
    EXPECT_FALSE(SecureUserStartsRecording(secure, "ninth")); // beyond the count
    secure[2] = 255;                                           // clamped to the 11 names held
    EXPECT_FALSE(SecureUserStartsRecording(secure, "ninth")); // position 8 has no bit
    EXPECT_FALSE(SecureUserStartsRecording(secure, "last"));
    EXPECT_FALSE(SecureUserStartsRecording(secure, "nobody"));
    // A name of 16 characters has no terminator in the section.
    name(0, "abcdefghijklmnop");
    secure[3] = 0x01;
    EXPECT_TRUE(SecureUserStartsRecording(secure, "abcdefghijklmnop"));
}

// The start's section reads and its INF fix written out byte by byte at the
// layout's offsets: the reference the typed models must match, byte for byte.
namespace by_offset {

std::string DeviceName(const std::array<uint8_t, kSysCfgSYSTEMBytes> &system)
{
    const auto field = std::span(system).subspan(20, 16);
    return std::string(field.begin(), std::find(field.begin(), field.end(), uint8_t{0}));
}

bool FixModel(std::array<uint8_t, kSysCfgINFBytes> &inf)
{
    if (std::memcmp(inf.data() + 24, "LMT-816", 7) != 0)
        return false;
    std::fill_n(inf.begin() + 24, 8, uint8_t{0});
    std::memcpy(inf.data() + 24, "LMT-816", 7);
    return true;
}

bool StartsRecording(const std::array<uint8_t, kSysCfgSECUREBytes> &secure, std::string_view user)
{
    const size_t count = std::min<size_t>(secure[2], (secure.size() - 8) / 16);
    for (size_t i = 0; i < count; ++i) {
        const auto field = std::span(secure).subspan(8 + 16 * i, 16);
        if (std::string(field.begin(), std::find(field.begin(), field.end(), uint8_t{0})) == user)
            return i < 8 && (secure[3] >> i & 1) != 0;
    }
    return false;
}

} // namespace by_offset

// Random sections whose text fields hold a few short names (so that the user
// list finds them at any place), names that fill their field, and the prefix
// of the model text: the models read and write what the offsets did.
TEST(MainWindowStartRules, SectionReadsAndTheModelFixMatchTheLayoutByteForByte)
{
    std::mt19937 random(20240611);
    const auto byte = [&] { return static_cast<uint8_t>(random() & 0xFF); };
    static constexpr std::string_view kTexts[] = {"admin", "guest", "LMT-816", "LMT-816S", "LMT-81",
                                                  "abcdefghijklmnop", "", "user"};
    const auto text = [&] { return kTexts[random() % std::size(kTexts)]; };
    const auto put = [&](auto &image, size_t at, size_t width, std::string_view t) {
        for (size_t k = 0; k < width; ++k)
            image[at + k] = k < t.size() ? static_cast<uint8_t>(t[k]) : k == t.size() ? uint8_t{0} : byte();
    };
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE(round);
        std::array<uint8_t, kSysCfgSYSTEMBytes> system;
        std::array<uint8_t, kSysCfgINFBytes> inf;
        std::array<uint8_t, kSysCfgSECUREBytes> secure;
        for (const std::span<uint8_t> image : {std::span<uint8_t>(system), std::span<uint8_t>(inf),
                                               std::span<uint8_t>(secure)})
            std::generate(image.begin(), image.end(), byte);
        put(system, 20, 16, text());
        put(inf, 24, 8, text());
        for (size_t at = 8; at + 16 <= secure.size(); at += 16)
            put(secure, at, 16, text());
        if (round % 2 == 0)
            secure[2] = static_cast<uint8_t>(random() % 12);

        EXPECT_EQ(SystemDeviceName(system), by_offset::DeviceName(system));
        for (const std::string_view user : kTexts)
            EXPECT_EQ(SecureUserStartsRecording(secure, user), by_offset::StartsRecording(secure, user)) << user;
        std::array<uint8_t, kSysCfgINFBytes> fixed = inf, reference = inf;
        EXPECT_EQ(FixLmt816Model(fixed), by_offset::FixModel(reference));
        EXPECT_EQ(fixed, reference);
    }
}

// ---- Against the simulated device ----

class MainWindowStartTest : public test::SimFixture {
protected:
    devicesim::SimOptions Options() const override
    {
        devicesim::SimOptions o = SimFixture::Options();
        o.model = m_model;
        o.firmware = m_firmware;
        return o;
    }
    void SetUp() override {}
    void Start(const char *model, const char *firmware = "")
    {
        m_model = model;
        m_firmware = firmware;
        SimFixture::SetUp();
        m_saved = DeviceTypeTable();
        ASSERT_EQ(LoadControlFile(), 1);
        BindControlProtocols();
        const LoginResult login = SendLoginRequest("admin", "admin", 5000);
        ASSERT_EQ(login.outcome, LoginOutcome::LoggedIn);
        StoreLoginReply(*m_app, login.values);
        m_session = g_szSessionID.Get();
        m_sim.Log().Clear();
    }
    void TearDown() override
    {
        if (!m_app)
            return;
        ChannelBar().Detach();
        FunctionPanel().Detach();
        FreeControlFile();
        DeviceTypeTable() = m_saved;
        SimFixture::TearDown();
    }
    // The targets the device read, with the session id as "SID".
    std::vector<std::string> Targets()
    {
        std::vector<std::string> targets;
        for (const auto &e : m_sim.Log().Entries())
            targets.push_back(std::regex_replace(e.target, std::regex(m_session), "SID"));
        return targets;
    }

    std::string m_model;
    std::string m_firmware;
    std::string m_session;
    DeviceTypeRows m_saved;
    test::RecordingNotifier m_notifier;
};

// The device side of the start, in order, for a product of each family.
TEST_F(MainWindowStartTest, FamilyARecorderQueriesFixesAndKeys)
{
    Start("K9P2");
    m_app->m_Setting.m_bySelectedChannel = 17;
    ASSERT_EQ(CMainWindowStart().StartQuery(), 1);
    EXPECT_EQ(Targets(), (std::vector<std::string>{
                             "/GetSysCfg.cgi?Option=INF&Size=44&Cookie=SID",
                             "/Getdeviceinfo.cgi?Cookie=SID&RES=0&QUA=0&CH=0&NEWHR=1",
                             "/RS485Cmd.cgi?Control=K9P2&MASTER=1&Cookie=SID",
                             "/GetSysCfg.cgi?Option=SYSTEM&Size=36&Cookie=SID",
                             "/GetSysCfg.cgi?Option=INF&Size=44&Cookie=SID",
                             "/SetSysCfg.cgi?Option=INF&Cookie=SID",
                         }));
    EXPECT_TRUE(m_notifier.Shown().empty());
    // The R.E.T.R. recorder first, the PELCO slave on the bus after it.
    EXPECT_EQ(m_app->C_ControlD.GetCurrentType(), 19);
    EXPECT_EQ(m_app->C_ControlD.GetPeripheralDeviceType(0), kTypePtzPelco);
    EXPECT_EQ(m_app->m_dwFeatureMask, 1u);
    EXPECT_EQ(m_app->m_strDeviceName, "SIM K9P2");
    EXPECT_EQ(m_app->m_byUserClass.load(), 0);
    EXPECT_EQ(m_sim.GetDevice().Sections().Get("INF")->substr(24, 8), std::string("LMT-816\0", 8));
    EXPECT_EQ(g_FrameHeaderParser.m_bNewHeader.load(), 1u);
}

// What the start reads and sends through the section models is what the
// layout's offsets read and wrote: the device name from the SYSTEM the device
// served, and the body of the INF it sends back, byte for byte (a model text
// of another device is not sent back).
TEST_F(MainWindowStartTest, SectionsReadAndSentAsTheLayoutsOffsetsHaveThem)
{
    Start("K9P2");
    const std::string served = *m_sim.GetDevice().Sections().Get("INF");
    const std::string system = *m_sim.GetDevice().Sections().Get("SYSTEM");
    std::array<uint8_t, kSysCfgSYSTEMBytes> systemBytes;
    std::copy(system.begin(), system.end(), systemBytes.begin());
    const std::string kModels[] = {served.substr(24, 8), std::string("LMT-816\0", 8), "LMT-814X"};
    for (const std::string &model : kModels) {
        SCOPED_TRACE(model);
        std::string inf = served;
        inf.replace(24, 8, model);
        ASSERT_TRUE(m_sim.GetDevice().Sections().Set("INF", inf));
        m_sim.Log().Clear();
        ASSERT_EQ(CMainWindowStart().StartQuery(), 1);

        std::array<uint8_t, kSysCfgINFBytes> expected;
        std::copy(inf.begin(), inf.end(), expected.begin());
        std::vector<std::string> sent;
        if (by_offset::FixModel(expected))
            sent.emplace_back(expected.begin(), expected.end());
        std::vector<std::string> bodies;
        for (const auto &e : m_sim.Log().Entries())
            if (e.target.starts_with("/SetSysCfg.cgi?Option=INF&"))
                bodies.push_back(e.raw.substr(e.raw.size() - std::min(e.raw.size(), kSysCfgINFBytes)));
        EXPECT_EQ(bodies, sent);
        EXPECT_EQ(*m_sim.GetDevice().Sections().Get("INF"), sent.empty() ? inf : sent.front());
        EXPECT_EQ(m_app->m_strDeviceName, by_offset::DeviceName(systemBytes));
    }
}

TEST_F(MainWindowStartTest, MultiChannelRecorderRefreshesItsSlaves)
{
    Start("K9P4", "1077");
    ASSERT_EQ(m_sim.GetDevice().Login().Control(m_sim.GetDevice(), "multich 1"), "OK");
    m_app->m_Setting.m_bySelectedChannel = 1;
    ASSERT_EQ(CMainWindowStart().StartQuery(), 1);
    EXPECT_EQ(Targets(), (std::vector<std::string>{
                             "/GetSysCfg.cgi?Option=INF&Size=44&Cookie=SID",
                             "/Getdeviceinfo.cgi?Cookie=SID&RES=0&QUA=0&CH=1&NEWHR=1",
                             "/RS485Cmd.cgi?Control=K9P2&MASTER=1&Cookie=SID",
                             "/PTZReset.cgi?Cookie=SID",
                             "/GetSysCfg.cgi?Option=SYSTEM&Size=36&Cookie=SID",
                             "/GetSysCfg.cgi?Option=INF&Size=44&Cookie=SID",
                             "/SetSysCfg.cgi?Option=INF&Cookie=SID",
                         }));
    // Entry 1, the slave, is current for channel 1.
    EXPECT_EQ(m_app->C_ControlD.GetCurrentType(), kTypePtzPelco);
    // Firmware below 1078 has no playback search; a multi-channel unit no PTZ switch.
    EXPECT_EQ(DescriptorFlags(19, kKeyPlaybackSearch), 0);
    EXPECT_EQ(DescriptorFlags(kTypePtzPelco, kKeyPtzControl), 0);
    EXPECT_NE(DescriptorFlags(19, 45), 0);
}

TEST_F(MainWindowStartTest, VideoServerFixesItsAlarmSection)
{
    Start("K3T1");
    m_app->m_Setting.m_bySelectedChannel = 0;
    ASSERT_EQ(CMainWindowStart().StartQuery(), 1);
    EXPECT_EQ(Targets(), (std::vector<std::string>{
                             "/Getdeviceinfo.cgi?Cookie=SID&RES=0&QUA=0&CH=1&NEWHR=1",
                             "/GetSysCfg.cgi?Option=SYSTEM&Size=36&Cookie=SID",
                             "/GetSysCfg.cgi?Option=ALARM&Size=24&Cookie=SID",
                             "/SetSysCfg.cgi?Option=ALARM&Cookie=SID",
                             "/GetSysCfg.cgi?Option=INF&Size=44&Cookie=SID",
                         }));
    EXPECT_EQ(static_cast<uint8_t>((*m_sim.GetDevice().Sections().Get("ALARM"))[9]), 12);
    EXPECT_EQ(m_app->C_ControlD.Current(), 0);
}

TEST_F(MainWindowStartTest, CameraReadsOnlyTheInfSection)
{
    Start("K5L1");
    ASSERT_EQ(CMainWindowStart().StartQuery(), 1);
    EXPECT_EQ(Targets(), (std::vector<std::string>{
                             "/Getdeviceinfo.cgi?Cookie=SID&RES=0&QUA=0&CH=2&NEWHR=1",
                             "/GetSysCfg.cgi?Option=INF&Size=44&Cookie=SID",
                         }));
    // Channel 2 makes the camera itself current.
    EXPECT_EQ(m_app->C_ControlD.Current(), 0);
}

TEST_F(MainWindowStartTest, CompactModelHasNoNewHeader)
{
    Start("K7Z3");
    ASSERT_EQ(CMainWindowStart().StartQuery(), 1);
    EXPECT_EQ(Targets(), (std::vector<std::string>{
                             "/Getdeviceinfo.cgi?Cookie=SID&RES=0&QUA=0&CH=2",
                             "/GetSysCfg.cgi?Option=INF&Size=44&Cookie=SID",
                         }));
    EXPECT_EQ(m_app->C_ControlD.GetCurrentType(), 16);
}

TEST_F(MainWindowStartTest, NoDeviceInfoStopsTheStart)
{
    Start("K9P6");
    Fault("/Getdeviceinfo.cgi", "status=500");
    EXPECT_EQ(CMainWindowStart().StartQuery(), 0);
    EXPECT_EQ(m_app->C_ControlD.Count(), 0);
}

// The whole start of a window offscreen: the strip, the panel, the title, the
// status, and the channel asked for after the strip is built.
TEST_F(MainWindowStartTest, WindowStartBuildsTheStripAndAsksForChannelZero)
{
    Start("K9P2");
    ASSERT_EQ(m_sim.GetDevice().Login().Control(m_sim.GetDevice(), "multich 1"), "OK");
    m_app->m_Setting.m_bySelectedChannel = 5;
    m_app->m_Setting.m_strDeviceAddress = "127.0.0.1";
    CMainWindowStart start;
    {
        CVexloDlg window(StartWindowLinks());
        ASSERT_EQ(start.Run(window), 1);
        const std::vector<std::string> targets = Targets();
        ASSERT_GE(targets.size(), 3u);
        EXPECT_EQ(targets[1], "/Getdeviceinfo.cgi?Cookie=SID&RES=0&QUA=0&CH=5&NEWHR=1");
        // After the strip: the slave refresh, channel 0, then the configuration.
        EXPECT_EQ(std::vector<std::string>(targets.end() - 3, targets.end()),
                  (std::vector<std::string>{"/PTZReset.cgi?Cookie=SID", "/SetChannel.cgi?Cookie=SID&CH=0",
                                            "/GetSysCfg.cgi?Option=ALL&Size=0&Cookie=SID"}));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Ostrevane : 127.0.0.1"));
        EXPECT_EQ(window.StatusText(), kStartStatusText);
        EXPECT_TRUE(ChannelBar().IsEnabled());
        EXPECT_EQ(ChannelBar().CurrentChannel(), 5);
        EXPECT_EQ(FunctionPanel().Count(), 7);
        ASSERT_NE(window.FindControl(8415), nullptr);
        EXPECT_EQ(window.FindControl(8415)->State(), 0);
        EXPECT_EQ(window.FindControl(8410)->State(), 1);
        EXPECT_NE(window.FindControl(1006), nullptr);
        EXPECT_NE(m_app->m_pFullScreenBuffer, nullptr);
        // The recorder reported R.E.T.R. on: its button shows it once the UI thread runs.
        CVtxButton *retr = window.FindControl(8331);
        ASSERT_NE(retr, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return retr->State() == 1; }, test::kUntestedWaitMs));
        EXPECT_EQ(retr->toolTip(), QStringLiteral("R.E.T.R.(Enable)"));
        start.Detach();
    }
    EXPECT_TRUE(m_notifier.Shown().empty());
}

// A family-C camera as a new user meets it: the window at the screen's origin
// and its camera bar docked outside the window's frame, on its left where the
// screen has room, else on its right, at the start and after every change of
// the window's size (fold, unfold, the first picture's layout), kept above it.
TEST_F(MainWindowStartTest, CameraBarDocksAtTheWindowsFrame)
{
    Start("K5L1");
    m_app->m_Setting.m_iImageResolution = 1;
    MainWindowStartLinks links;
    links.createCameraBar = [](CVexloDlg &w) { OpenCameraControlBar(&w, w.WorkArea()); };
    CMainWindowStart start(std::move(links));
    {
        CVexloDlg window(StartWindowLinks());
        ASSERT_EQ(start.Run(window), 1);
        auto *bar = window.findChild<CCameraControlBar *>();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->isVisible());
        // A tool window that the window system keeps above the main window.
        EXPECT_TRUE(bar->windowFlags().testFlag(Qt::Tool));

        // Docked: the same top, 2 pixels over the window's edge (under its
        // rounded corner), no more of the window covered.
        auto expectDocked = [&](const char *when, bool rightSide) {
            SCOPED_TRACE(when);
            QCoreApplication::processEvents();
            const QRect main = window.frameGeometry();
            const QRect docked = bar->frameGeometry();
            EXPECT_EQ(docked.size(), QSize(CCameraControlBar::kWidth, CCameraControlBar::kHeight));
            EXPECT_EQ(docked.top(), main.top());
            if (rightSide) {
                EXPECT_EQ(docked.left(), main.right() - 1);
            } else {
                EXPECT_EQ(docked.right(), main.left() + 1);
            }
            EXPECT_LE((docked & main).width(), 2);
            EXPECT_TRUE(window.WorkArea().contains(docked));
        };
        // "Image Resolution" QVGA: the small layout at the screen's origin.
        EXPECT_EQ(window.pos(), QPoint(0, 0));
        EXPECT_EQ(window.width(), 370);
        expectDocked("start", true);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::kUntestedWaitMs));
        EXPECT_EQ(bar->windowHandle()->transientParent(), window.windowHandle());
        expectDocked("shown", true);

        const int folded = window.height();
        window.OnCommand(8192);
        ASSERT_NE(window.height(), folded);
        expectDocked("unfolded", true);
        window.OnCommand(8193);
        ASSERT_EQ(window.height(), folded);
        expectDocked("folded", true);

        // Pictures of another size, reported on the compose thread, change the layout.
        struct Picture {
            uint16_t width, height;
            int windowWidth;
            const char *name;
        };
        for (const Picture &p : {Picture{640, 480, 722, "large picture"}, Picture{320, 240, 370, "small picture"}}) {
            std::thread([p] { g_VideoSizeMode.Update(p.width, p.height); }).join();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return window.width() == p.windowWidth; }, test::kUntestedWaitMs));
            EXPECT_EQ(window.pos(), QPoint(0, 0));
            expectDocked(p.name, true);
            if (p.windowWidth == 722) {
                EXPECT_TRUE(test::SaveArtifactScreen(window.WorkArea(), {&window, bar}, "family_c_bar_large_picture.png"));
            }
        }

        // Moved away from the screen's edge: the bar goes to the left.
        window.move(100, 40);
        expectDocked("moved", false);
        start.Detach();
    }
}

TEST_F(MainWindowStartTest, FailedConfigurationReadSaysSoAndTheSessionRuns)
{
    Start("K7Z3");
    Fault("/GetSysCfg.cgi", "status=500");
    CMainWindowStart start;
    {
        CVexloDlg window(StartWindowLinks());
        EXPECT_EQ(start.Run(window), 1);
        EXPECT_EQ(window.StatusText(), kStartStatusText);
        start.Detach();
    }
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"Get config Error!! Please Try again!!"});
}

} // namespace
