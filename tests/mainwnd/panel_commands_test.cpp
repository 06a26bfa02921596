// The main window's control-panel commands against the simulator: each command
// to the exact request the device receives (path, query order, body bytes),
// the refusals with their messages, the turbo, ACTION/PRESET and hot-point
// switches, the PTZ switch through its selection pop-up (run by a script),
// folding and unfolding, and the hot-point click.
#include "mainwnd/vexlo_dlg.h"

#include "core/app_state.h"
#include "mainwnd/core/ctrl_file.h"
#include "mainwnd/core/device_type_table.h"
#include "mainwnd/main_messages.h"
#include "mainwnd/select_ptz_dialog.h"
#include "mainwnd/slave_list.h"
#include "net/cgi_channel.h"
#include "net/sim_fixture.h"
#include "platform/paths.h"
#include "support/hex_text.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/scripted_modal_runner.h"
#include "support/temp_dir.h"
#include "ui/shape.h"
#include "ui/skin_manifest.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vexlo;

namespace {

// Short names for the kind flags: each device gets one as its kind, and MakeCurrent picks the
// current device by kind and position.
constexpr uint16_t CH = ADF_CHANNEL_DEVICE;
// In ServerWithCameras, the RS485 devices carry this kind, and switching to a PTZ picks among
// them.
constexpr uint16_t RS = ADF_RS485_DEVICE;

using test::Hex;

// One attached device as Build hands it to AddDevice. A nonzero address also passes 2400 as
// AddDevice's first argument; a zero address passes 0.
struct Device {
    uint8_t type;
    uint8_t address;
    uint16_t kind;
};

// A request the device read: its target and its body in hex.
struct Sent {
    std::string target;
    std::string body;
    // The defaulted equality lets EXPECT_EQ compare whole vectors of Sent, so the order and the
    // count of requests are checked along with each target and body.
    friend bool operator==(const Sent &, const Sent &) = default;
};

// Found by googletest through argument-dependent lookup, so a failing Sent prints as its target
// followed by the hex body in brackets.
void PrintTo(const Sent &s, std::ostream *os)
{
    *os << s.target << " [" << s.body << "]";
}

class PanelCommands : public test::SimFixture {
protected:
    // The control file must load (it returns 1), and the protocols are bound after every load. The
    // program folder is set so skin bitmaps resolve. Session and stream are set to 1 because a
    // command run without a session is refused, as PowerAndRetrAndTheirRefusals shows. The session
    // ID "s1" appears as Cookie=s1 in every expected target.
    void SetUp() override
    {
        SimFixture::SetUp();
        ASSERT_EQ(LoadControlFile(), 1);
        BindControlProtocols();
        m_app->m_Setting.m_strProgramFolder = ProgramFolder();
        m_app->m_bStreamSession = 1;
        m_app->m_bStreamRunning = 1;
        g_szSessionID.Set("s1");
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the window first, then the control file, then the
        // simulator.
        m_dlg.reset();
        FreeControlFile();
        SimFixture::TearDown();
    }

    // The logged-in device as the start leaves it, and the window built for its
    // current attached device (its buttons created and skinned, not shown).
    CVexloDlg &Build(const char *product, uint8_t multi, uint8_t userClass, const std::vector<Device> &devices,
                     uint16_t kind, uint8_t n, uint16_t mode = 0)
    {
        // The old window goes before the app state it was built from changes.
        m_dlg.reset();
        m_app->m_strProductID = product;
        m_app->m_bMultiChannel = multi;
        m_app->m_byUserClass = userClass;
        // Class 0 gets user level 30; every other class gets 10.
        m_app->w_UserLevel = userClass == 0 ? 30 : 10;
        // Turbo and preset start off in every case. A case that needs turbo turns it on through
        // its command (8310), so the toggle is exercised too.
        m_app->m_bTurbo = 0;
        m_app->m_bPresetMode = 0;
        m_app->m_wLayoutMode = mode;
        m_app->C_ControlD.Reset();
        // A nonzero address also passes 2400 to AddDevice; the device itself, at address 0, passes
        // 0.
        for (const Device &d : devices)
            m_app->C_ControlD.AddDevice(d.address ? 2400 : 0, d.address, d.type, d.kind);
        // Makes the n-th device of the given kind current, counting from 0 among that kind. In
        // ServerWithCameras, (RS, 1) is entry 2, the PELCO camera. MakeCurrent returns 0 on
        // success.
        EXPECT_EQ(m_app->C_ControlD.MakeCurrent(kind, n), 0);
        // The pop-up runs through m_runner, so the script answers it instead of a modal loop.
        MainWindowLinks links;
        links.typeButtons = DeviceTypeButtonsOf;
        links.modalRunner = &m_runner;
        m_dlg = std::make_unique<CVexloDlg>(std::move(links));
        // Set again after the window is made, so the buttons below are created for the requested
        // mode.
        m_app->m_wLayoutMode = mode;
        m_dlg->CreateButtons();
        m_dlg->LoadSkinBitmaps();
        m_dlg->CreateTitleBarButtons(mode, 1);
        // Anything building logged or showed is dropped, so each check sees only the command under
        // test.
        m_sim.Log().Clear();
        m_notifier.Clear();
        return *m_dlg;
    }

    // Keeps only the requests with this path, query left out. For each it gives the full target,
    // query included, and the hex of the bytes after the first blank line that ends the HTTP
    // headers; the +4 skips that "\r\n\r\n".
    std::vector<Sent> SentTo(const std::string &path)
    {
        std::vector<Sent> out;
        for (const devicesim::LoggedRequest &e : m_sim.Log().Entries())
            if (e.path == path)
                out.push_back({e.target, Hex(e.raw.substr(e.raw.find("\r\n\r\n") + 4))});
        return out;
    }
    // Every logged path in arrival order. Used to prove that nothing at all was requested, or that
    // requests came in an exact sequence.
    std::vector<std::string> Paths()
    {
        std::vector<std::string> out;
        for (const devicesim::LoggedRequest &e : m_sim.Log().Entries())
            out.push_back(e.path);
        return out;
    }

    // Finds a button by its command ID. On a miss it records a failure naming the ID and returns a
    // shared default button, so the test goes on without a null dereference.
    CVtxButton &Control(int id)
    {
        CVtxButton *button = m_dlg->FindControl(id);
        EXPECT_TRUE(button) << id;
        static CVtxButton none;
        return button ? *button : none;
    }

    // The pop-up's answer: the number typed, then the button pressed (0: none).
    void Answer(const char *number, int button)
    {
        // Captures the pointer, so the text must outlive the pop-up; every caller passes a literal
        // or nullptr. nullptr leaves the field as it started. Button 0 clicks nothing, so the
        // pop-up ends without any known answer.
        m_script = [number, button](QDialog &dialog) {
            auto &select = dynamic_cast<CSelectPtzDialog &>(dialog);
            if (number)
                select.Field()->setText(QString::fromLatin1(number));
            if (button)
                select.Button(button)->click();
        };
    }

    // Collects every message text the window shows; tests compare the whole list, so an extra
    // message fails.
    test::RecordingNotifier m_notifier;
    std::function<void(QDialog &)> m_script;
    // Recorded before the script can type, so the starting text is checked whatever the answer.
    std::string m_fieldShown; // what the field showed when the pop-up started
    // Each pop-up run records the field, then runs the current script if one is set. Runs() counts
    // pop-ups across the whole test, because Build never replaces the runner.
    test::ScriptedModalRunner m_runner{[this](QDialog &dialog) {
        m_fieldShown = dynamic_cast<CSelectPtzDialog &>(dialog).Field()->text().toStdString();
        if (m_script)
            m_script(dialog);
    }};
    std::unique_ptr<CVexloDlg> m_dlg;
};

// ---- Remote keys ----

TEST_F(PanelCommands, KeyCommandsSendTheirKeysWithTheTurboStepWhereTheyTakeIt)
{
    // The camera list is the device itself (type 0) plus a type 11 slave at address 3. The
    // recorder list is type 19 plus a type 18 camera at address 2. n selects which entry is
    // current.
    const std::vector<Device> videoServer = {{14, 0, CH}};
    const std::vector<Device> camera = {{0, 0, CH}, {11, 3, CH}};
    const std::vector<Device> recorder = {{19, 0, CH}, {18, 2, CH}};
    // The target every video-server key goes to: channel 0, MASTER=1, the session cookie last.
    const char *server = "/RS485Cmd.cgi?Control=K9P2&CH=0&MASTER=1&Cookie=s1";
    struct Case {
        const char *name;
        const char *product;
        uint8_t multi;
        uint8_t userClass;
        std::vector<Device> devices;
        uint8_t n;
        bool turbo;
        int command;
        // When nullptr, the command must reach the device with no request of any path, not just
        // none to /RS485Cmd.cgi.
        const char *target; // nullptr: nothing is sent
        const char *body;
    } cases[] = {
        {"16 CUT", "K3T1", 0, 0, videoServer, 0, false, 8273, server, "06 A5 00 3C 16 00 F7 01 32"},
        {"8 CUT is the same key", "K3T1", 0, 0, videoServer, 0, false, 8573, server, "06 A5 00 3C 16 00 F7 01 32"},
        {"channel 3", "K3T1", 0, 0, videoServer, 0, false, 8252, server, "06 A5 00 3C 04 00 E5 01 32"},
        {"DOWN", "K3T1", 0, 0, videoServer, 0, false, 8243, server, "06 A5 00 3C 3B 00 1C 01 32"},
        {"DOWN with turbo: the step", "K3T1", 0, 0, videoServer, 0, true, 8243, server, "06 A5 00 3C 3B 00 1C 05 32"},
        {"PLAY with turbo: 1", "K3T1", 0, 0, videoServer, 0, true, 8232, server, "06 A5 00 3C 37 00 18 01 32"},
        {"SEQUENCE", "K3T1", 0, 0, videoServer, 0, false, 8355, server, "06 A5 00 3C 44 00 25 01 32"},
        {"MENU of a video server's high user", "K3T1", 0, 1, videoServer, 0, false, 8242, server,
         "06 A5 00 28 3A 00 07 01 32"},
        {"PTZ slave LEFT with turbo", "K5L1", 0, 0, camera, 1, true, 8240, "/RS485Cmd.cgi?Control=K9P2&CH=1&MASTER=1&Cookie=s1",
         "07 D0 03 3C 10 08 00 27 05 32"},
        {"PTZ slave LEFT", "K5L1", 0, 0, camera, 1, false, 8240, "/RS485Cmd.cgi?Control=K9P2&CH=1&MASTER=1&Cookie=s1",
         "07 D0 03 3C 10 08 00 27 01 32"},
        {"PTZ slave channel 1 with turbo: 1", "K5L1", 0, 0, camera, 1, true, 8250,
         "/RS485Cmd.cgi?Control=K9P2&CH=1&MASTER=1&Cookie=s1", "07 D0 03 3C 40 00 00 4F 01 32"},
        {"PTZ slave MENU with turbo: 1", "K5L1", 0, 0, camera, 1, true, 8242,
         "/RS485Cmd.cgi?Control=K9P2&CH=1&MASTER=1&Cookie=s1", "07 D0 03 3C 14 08 00 2B 01 32"},
        {"zoom tele of a recorder's PELCO slave with turbo", "K9P2", 1, 0, recorder, 1, true, 8291,
         "/RS485Cmd.cgi?Control=K9P2&CH=0&MASTER=0&PELOCO=1&PROTOCOL=PELCO&Cookie=s1",
         "07 FF 02 00 20 00 00 22 05 32"},
        {"recorder MENU for its administrator", "K9P2", 1, 0, recorder, 0, false, 8242,
         "/RS485Cmd.cgi?Control=K9P2&MASTER=1&Cookie=s1", "06 A5 00 3C 3A 00 1B 01 32"},
        {"recorder MENU withheld from a high user", "K9P2", 1, 1, recorder, 0, false, 8242, nullptr, nullptr},
        {"recorder MENU withheld from a normal user", "K9P2", 1, 3, recorder, 0, true, 8242, nullptr, nullptr},
        {"recorder LEFT for a normal user with turbo", "K9P2", 1, 3, recorder, 0, true, 8240,
         "/RS485Cmd.cgi?Control=K9P2&MASTER=1&Cookie=s1", "06 A5 00 14 38 00 F1 05 32"},
    };
    // Among the cases: 8273 and 8573 send the same bytes. With turbo, DOWN and LEFT change one
    // byte from 01 to 05, while PLAY, channel 1 and MENU keep 01. A PELCO slave on a recorder adds
    // MASTER=0 and PELCO fields to the query. MENU goes out for a video server's class 1 user and
    // a recorder's class 0 user, and is withheld from a recorder's classes 1 and 3.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a new window, so turbo and the current device never carry over from the
        // case before.
        CVexloDlg &dlg = Build(c.product, c.multi, c.userClass, c.devices, CH, c.n);
        if (c.turbo)
            dlg.OnCommand(8310);
        // ASSERT, because with turbo not taken the expected body would be wrong for every later
        // check.
        ASSERT_EQ(m_app->m_bTurbo.load(), c.turbo ? 1 : 0);
        dlg.OnCommand(c.command);
        // No case shows a message, not even a withheld MENU: it is dropped silently.
        EXPECT_TRUE(m_notifier.Shown().empty());
        const std::vector<Sent> sent = SentTo("/RS485Cmd.cgi");
        if (!c.target) {
            EXPECT_TRUE(Paths().empty());
            continue;
        }
        // Exactly one request of any path: a key sends no session or status query besides its
        // command.
        EXPECT_EQ(Paths().size(), 1u);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], (Sent{c.target, c.body}));
    }
}

TEST_F(PanelCommands, PowerAndRetrAndTheirRefusals)
{
    // A video server alone, the device itself current.
    CVexloDlg &dlg = Build("K3T1", 0, 0, {{14, 0, CH}}, CH, 0);
    // Power: the type's [POWER] template with the value 1.
    dlg.OnCommand(8311);
    EXPECT_EQ(SentTo("/RS485Cmd.cgi"),
              (std::vector<Sent>{{"/RS485Cmd.cgi?Control=K9P2&CH=0&MASTER=1&Cookie=s1", "06 A5 00 3C 46 00 27 01 32"}}));
    m_sim.Log().Clear();
    // With no stream session the same command gives the connect message instead of a request.
    m_app->m_bStreamSession = 0;
    dlg.OnCommand(8311);
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"It couldn't connect to device"});
    m_app->m_bStreamSession = 1;

    // R.E.T.R. asks for the other state; the flag waits for the frame headers.
    m_notifier.Clear();
    dlg.OnCommand(8331);
    EXPECT_EQ(m_app->C_ControlD.GetRetrState(), 0);
    m_app->C_ControlD.SetRetrState(1);
    // From the menu this time; with the state now 1 it asks for SET=0. Both requests carry an
    // empty body.
    dlg.OnCommand(32781);
    EXPECT_EQ(SentTo("/SetRetr.cgi"),
              (std::vector<Sent>{{"/SetRetr.cgi?Cookie=s1&SET=1", ""}, {"/SetRetr.cgi?Cookie=s1&SET=0", ""}}));
    // The simulator answers /SetRetr.cgi with HTTP status 500: the command shows the send-failure
    // text, and the state stays 1.
    Fault("/SetRetr.cgi", "status=500");
    dlg.OnCommand(8331);
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"Send command to device is failed !!"});
    EXPECT_EQ(m_app->C_ControlD.GetRetrState(), 1);

    // A type without a key record: nothing is sent.
    test::TempDir dir;
    // A control file naming one device type and no key records. Loading it replaces the default
    // table, so the protocols are bound again before use.
    test::WriteFileBytes(dir / "CtrlFile.ini", "[DEVICE NUMBER]\n1\n[DEVICE NAME]\nPTZ\n[EOF]\nEND\n");
    ASSERT_EQ(LoadControlFile(dir / "CtrlFile.ini"), 1);
    BindControlProtocols();
    m_sim.Log().Clear();
    m_notifier.Clear();
    // The video server's type now has no [POWER] record: the protocol message, and no request.
    dlg.OnCommand(8311);
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"It couldn't find this device command protocol"});
    EXPECT_TRUE(Paths().empty());
}

// ---- Modes ----

TEST_F(PanelCommands, TurboPresetAndHotPointSwitches)
{
    // The face a button shows, against the skin file it should show.
    const auto face = [this](int descriptor, const char *name) {
        // The skin is read from the program folder, and both images go to RGB32 so their pixels
        // compare as the same format.
        const QImage skin =
            QImage(QString::fromStdString(ProgramFolder() + name)).convertToFormat(QImage::Format_RGB32);
        const QImage shown = m_dlg->PanelButton(descriptor).grab().toImage().convertToFormat(QImage::Format_RGB32);
        // A missing skin, or a button smaller than it, counts as not shown.
        if (skin.isNull() || shown.width() < skin.width() || shown.height() < skin.height())
            return false;
        // The key colour is left out: the panel shows there.
        for (int y = 0; y < skin.height(); ++y)
            for (int x = 0; x < skin.width(); ++x)
                if (skin.pixel(x, y) != (0xFF000000u | skins::kTransparentKey) && shown.pixel(x, y) != skin.pixel(x, y))
                    return false;
        // pixel() returns ARGB, so the key colour is matched with full alpha. Key pixels are
        // skipped because the button there shows the panel beneath it, not the skin.
        return true;
    };

    // A PELCO camera behind a video server carries the turbo, PTZ and
    // ACTION/PRESET buttons.
    CVexloDlg &dlg = Build("K3T1", 0, 0, {{18, 0, CH}}, CH, 0);
    // Type 18 alone carries the turbo button, so Control finds 8310 without failing.
    CVtxButton &turbo = Control(8310);
    dlg.OnCommand(8310);
    EXPECT_EQ(m_app->m_bTurbo.load(), 1);
    // Each turbo toggle changes four things together: the flag, the button state, the tooltip, and
    // the faces of the direction and zoom buttons (descriptors 54 and 30).
    EXPECT_EQ(turbo.State(), 1);
    EXPECT_EQ(turbo.toolTip(), QStringLiteral("TURBO_ON"));
    EXPECT_TRUE(face(54, "BMP/N_VGA_LEFT_TURBO.bmp"));
    EXPECT_TRUE(face(30, "BMP/2Col_zoom_turbo_in.bmp"));
    dlg.OnCommand(8310);
    EXPECT_EQ(m_app->m_bTurbo.load(), 0);
    EXPECT_EQ(turbo.State(), 0);
    EXPECT_EQ(turbo.toolTip(), QStringLiteral("TURBO_OFF"));
    EXPECT_TRUE(face(54, "BMP/N_VGA_LEFT.bmp"));
    EXPECT_TRUE(face(30, "BMP/2Col_zoom_in.bmp"));

    // The same toggle pattern for ACTION/PRESET: the flag and the state are 1 in PRESET; the
    // tooltip names the mode now in force.
    CVtxButton &preset = Control(8356);
    dlg.OnCommand(8356);
    EXPECT_EQ(m_app->m_bPresetMode.load(), 1);
    EXPECT_EQ(preset.State(), 1);
    EXPECT_EQ(preset.toolTip(), QStringLiteral("PRESET"));
    dlg.OnCommand(8356);
    EXPECT_EQ(m_app->m_bPresetMode.load(), 0);
    EXPECT_EQ(preset.State(), 0);
    EXPECT_EQ(preset.toolTip(), QStringLiteral("ACTION"));

    // The hot point: 1 and 2 swap, from the button and the menu; 0 stays.
    m_app->m_byHotPointMode = 1;
    // 8352 from the panel and 32782 from the menu both swap 1 and 2. Mode 0 stays 0, so neither
    // turns the hot point on.
    dlg.OnCommand(8352);
    EXPECT_EQ(m_app->m_byHotPointMode.load(), 2);
    dlg.OnCommand(32782);
    EXPECT_EQ(m_app->m_byHotPointMode.load(), 1);
    m_app->m_byHotPointMode = 0;
    dlg.OnCommand(8352);
    EXPECT_EQ(m_app->m_byHotPointMode.load(), 0);
    // None of the mode switches sends anything to the device.
    EXPECT_TRUE(Paths().empty());

    // PAL QVGA: the command loads its own P_QVGA turbo set.
    Build("K3T1", 0, 0, {{18, 0, CH}}, CH, 0, 3);
    // Build's return is not kept, so m_dlg, which face also reads, reaches the new window.
    m_dlg->OnCommand(8310);
    EXPECT_TRUE(face(58, "BMP/P_QVGA_RIGHT_TURBO.bmp"));
    EXPECT_TRUE(face(33, "BMP/2Col_focus_turbo_out.bmp"));
}

TEST_F(PanelCommands, FoldAndUnfold)
{
    // A multi-channel recorder, the type whose descriptors are checked below.
    CVexloDlg &dlg = Build("K9P2", 1, 0, {{19, 0, CH}}, CH, 0);
    // The window needs its layout and to be shown; a widget reports isVisible only while its
    // parents are shown.
    dlg.SetupLayout();
    dlg.show();
    // Row 0 of the layout table matches the layout mode 0 that Build was given.
    const LayoutRow &row = LayoutRowOf(0);
    EXPECT_EQ(dlg.size(), ToQRect(row.rcWindow).size());

    // Unfolding resizes the window to the row's unfolded rectangle and masks it to a rounded
    // rectangle with radius 20.
    dlg.OnCommand(8192);
    EXPECT_TRUE(dlg.IsPanelUnfolded());
    EXPECT_EQ(dlg.size(), ToQRect(row.rcWindowUnfolded).size());
    EXPECT_EQ(dlg.mask(), RoundRectRegion(ToQRect(row.rcWindowUnfolded), 20, 20));
    EXPECT_TRUE(dlg.FoldButton().isVisible());
    EXPECT_FALSE(dlg.UnfoldButton().isVisible());
    const PanelDescriptors &d = *DeviceTypeButtonsOf(19);
    for (int i = 0; i < kPanelButtonCount; ++i) {
        SCOPED_TRACE(i);
        // A button is shown exactly when its descriptor has BDF_SHOWN, except the PTZ switch
        // (8312), which stays hidden on this multi-channel device.
        const bool shown = (d[i].flags & BDF_SHOWN) && d[i].controlId != 8312; // PTZ hidden: multi-channel
        EXPECT_EQ(dlg.PanelButton(i).isVisible(), shown);
        if (shown) {
            // Enabled state is checked only for shown buttons; it follows BDF_ENABLED.
            EXPECT_EQ(dlg.PanelButton(i).isEnabled(), (d[i].flags & BDF_ENABLED) != 0);
        }
    }

    // Folding restores the row's folded size and mask and hides every panel button, whatever its
    // descriptor flags.
    dlg.OnCommand(8193);
    EXPECT_FALSE(dlg.IsPanelUnfolded());
    EXPECT_EQ(dlg.size(), ToQRect(row.rcWindow).size());
    EXPECT_EQ(dlg.mask(), RoundRectRegion(ToQRect(row.rcWindow), 20, 20));
    EXPECT_FALSE(dlg.FoldButton().isVisible());
    EXPECT_TRUE(dlg.UnfoldButton().isVisible());
    for (int i = 0; i < kPanelButtonCount; ++i)
        EXPECT_FALSE(dlg.PanelButton(i).isVisible()) << i;
}

// ---- The slave report ----

TEST(SlaveReport, ReadWithBounds)
{
    using Slaves = std::vector<std::pair<int, int>>; // address, type
    // Forty well-formed records with the count set to 40; only the first 29 must be kept.
    std::string forty = "SLAVENUM=40;";
    for (int i = 1; i <= 40; ++i)
        forty += "SID=" + std::to_string(i) + ";STYPE=8;SPROTOCOL=0;";
    Slaves twentyNine;
    for (int i = 1; i <= 29; ++i)
        twentyNine.push_back({i, 8});
    struct Case {
        const char *name;
        std::string reply;
        // Per the table: STYPE=1 becomes type 18 with SPROTOCOL=1 and 11 with SPROTOCOL=0, while
        // types 8 and 11 stay as given. Spaces and line breaks between items are accepted. An
        // empty reply is an empty list, not malformed. A count above the records keeps what was
        // read. A record without STYPE ends the list with nothing kept.
        std::optional<Slaves> slaves; // nullopt: malformed
    } cases[] = {
        {"two cameras", "SLAVENUM=2;SID=3;STYPE=1;SPROTOCOL=1;SID=4;STYPE=8;SPROTOCOL=0;", Slaves{{3, 18}, {4, 8}}},
        {"line breaks between the items, type 11 with PELCO",
         "SLAVENUM=2;\r\nSID=3;\r\nSTYPE=11;\r\nSPROTOCOL=1;\r\nSID=4; STYPE=1; SPROTOCOL=0;", Slaves{{3, 18}, {4, 11}}},
        {"no report", "", Slaves{}},
        {"none", "SLAVENUM=0;", Slaves{}},
        {"fewer records than the count", "SLAVENUM=3;SID=3;STYPE=1;SPROTOCOL=1;", Slaves{{3, 18}}},
        {"a record without its type ends the list", "SLAVENUM=2;SID=3;SPROTOCOL=0;SID=4;SPROTOCOL=0;", Slaves{}},
        {"the count is taken as 29 at most", forty, twentyNine},
        {"a count that is no number", "SLAVENUM=x;", std::nullopt},
        {"a negative count", "SLAVENUM=-1;", std::nullopt},
        {"a count of eleven digits", "SLAVENUM=99999999999;", std::nullopt},
        {"an address above 255", "SLAVENUM=1;SID=300;STYPE=1;SPROTOCOL=0;", std::nullopt},
        {"an address with letters", "SLAVENUM=1;SID=3a;STYPE=1;SPROTOCOL=0;", std::nullopt},
        {"a type outside the table", "SLAVENUM=1;SID=3;STYPE=26;SPROTOCOL=0;", std::nullopt},
        {"a protocol that is no number", "SLAVENUM=1;SID=3;STYPE=1;SPROTOCOL=;", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // nullopt means malformed: a count or ID that is no number, negative, eleven digits or
        // above 255, a type of 26, or an empty protocol.
        const auto slaves = ParseSlaveReport(c.reply);
        ASSERT_EQ(slaves.has_value(), c.slaves.has_value());
        if (!slaves)
            continue;
        Slaves got;
        for (const AttachedSlave &slave : *slaves)
            got.push_back({slave.address, slave.type});
        EXPECT_EQ(got, *c.slaves);
    }
}

TEST_F(PanelCommands, SlaveRefreshRebuildsTheList)
{
    // The simulator's login answer now carries this slave report; Control acknowledges with "OK".
    ASSERT_EQ(m_sim.Control("login devinfo SLAVENUM=2;SID=3;STYPE=1;SPROTOCOL=1;SID=4;STYPE=8;SPROTOCOL=0;"), "OK");
    // A recorder with one slave left from before (type 11 at address 9), that slave current and
    // R.E.T.R. on: the refresh must replace all three.
    Build("K9P2", 1, 0, {{19, 0, CH}, {11, 9, CH}}, CH, 1);
    m_app->C_ControlD.SetRetrState(1);
    // Only /PTZReset.cgi is requested. The recorder entry is kept, and the old slave is replaced
    // by the report's two: 3 as type 18 and 4 as type 8. Every entry is flagged ADF_USED with the
    // channel kind, the device itself becomes current, and R.E.T.R. is cleared.
    EXPECT_EQ(RefreshSlaveList(), 1);
    EXPECT_EQ(Paths(), std::vector<std::string>{"/PTZReset.cgi"});
    const CAttachedDeviceList &list = m_app->C_ControlD;
    ASSERT_EQ(list.Count(), 3);
    const uint8_t expected[3][2] = {{19, 0}, {18, 3}, {8, 4}};
    for (uint8_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.Entry(i).byDeviceType, expected[i][0]);
        EXPECT_EQ(list.Entry(i).byAddress, expected[i][1]);
        EXPECT_EQ(list.Entry(i).wKindFlags, ADF_USED | CH);
    }
    EXPECT_EQ(list.Current(), 0);
    EXPECT_EQ(list.GetRetrState(), 0);

    // A malformed report: the failure text, and the list stays.
    ASSERT_EQ(m_sim.Control("login devinfo SLAVENUM=1;SID=3;STYPE=99;SPROTOCOL=0;"), "OK");
    // Type 99 makes the report malformed: the call returns 0, shows the failure text, and keeps
    // the three entries from the refresh before.
    EXPECT_EQ(RefreshSlaveList(), 0);
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"Send command to device is failed !!"});
    EXPECT_EQ(list.Count(), 3);

    // Only a multi-channel recorder has slaves to refresh.
    for (const auto &[product, multi] : {std::pair<const char *, uint8_t>{"K3T1", 0}, {"K9P6", 0}}) {
        SCOPED_TRACE(product);
        Build(product, multi, 0, {{14, 0, CH}}, CH, 0);
        EXPECT_EQ(RefreshSlaveList(), 1);
        EXPECT_TRUE(Paths().empty());
    }
}

// ---- The PTZ switch ----

// A video server with a camera of its own and ten RS485 devices: PTZ SLAVE,
// PTZ PELCO, PTZ, then PTZ SLAVEs.
std::vector<Device> ServerWithCameras()
{
    // RS485 entries 1 to 10 have addresses 1 to 10, so PTZ number k is entry k. Types in order:
    // 11, 18, 8, then 11 for the rest.
    std::vector<Device> devices = {{14, 0, CH}, {11, 1, RS}, {18, 2, RS}, {8, 3, RS}};
    for (uint8_t a = 4; a <= 10; ++a)
        devices.push_back({11, a, RS});
    return devices;
}

TEST_F(PanelCommands, PtzSwitchThroughThePopUp)
{
    // The switch target has no CH field, unlike a key sent to a slave.
    const char *target = "/RS485Cmd.cgi?Control=K9P2&MASTER=1&Cookie=s1";
    struct Case {
        const char *name;
        bool onSlave;        // PTZ 2 (the PELCO camera) current, hot point on; else the device itself, off
        const char *number;  // typed into the field (nullptr: left)
        int button;          // pressed (0: the pop-up ends in no known way)
        const char *body;    // nullptr: nothing is sent
        std::vector<std::string> shown;
        uint8_t current;     // the entry current afterwards
        int ptzState;
        const char *toolTip; // nullptr: as it was
        uint8_t hotPoint;
    } cases[] = {
        {"PTZ 10", false, "10", CSelectPtzDialog::IDOK, "02 06 05 01 32", {}, 10, 1, "PTZ_CONTROL_OFF", 2},
        {"PTZ 1", false, "1", CSelectPtzDialog::IDOK, "02 05 06 01 32", {}, 1, 1, "PTZ_CONTROL_OFF", 2},
        {"PTZ 3, a PTZ without hot point", false, " 3 ", CSelectPtzDialog::IDOK, "02 05 08 01 32", {}, 3, 1,
         "PTZ_CONTROL_OFF", 1},
        {"PTZ 17", false, "17", CSelectPtzDialog::IDOK, nullptr, {"PTZ number is not valid."}, 0, 0, nullptr, 1},
        {"PTZ 0", false, "0", CSelectPtzDialog::IDOK, nullptr, {"PTZ number is not valid."}, 0, 0, nullptr, 1},
        {"PTZ 11: no such device", false, "11", CSelectPtzDialog::IDOK, nullptr, {"PTZ number is not valid."}, 0, 0,
         nullptr, 1},
        {"cancel on the device", false, "5", CSelectPtzDialog::IDCANCEL, nullptr, {}, 0, 0, nullptr, 1},
        {"back to the device", true, nullptr, CSelectPtzDialog::IDC_ESC, "01 10 01 32", {}, 0, 0, "PTZ_CONTROL_ON", 1},
        {"another PTZ", true, "4", CSelectPtzDialog::IDOK, "02 05 09 01 32", {}, 4, 1, nullptr, 2},
        {"cancel on a PTZ", true, nullptr, CSelectPtzDialog::IDCANCEL, nullptr, {}, 2, 1, nullptr, 2},
        {"no answer on a PTZ", true, nullptr, 0, nullptr, {}, 2, 0, nullptr, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // onSlave makes the second RS485 device (entry 2, the PELCO camera) current with hot point
        // 2; otherwise the device itself, with hot point 1.
        Build("K3T1", 0, 0, ServerWithCameras(), c.onSlave ? RS : CH, c.onSlave ? 1 : 0);
        m_app->m_byHotPointMode = c.onSlave ? 2 : 1;
        // The table shows: a typed number counts from 1 among the RS485 devices, and surrounding
        // spaces are accepted. 0, 11 and 17 are refused with the same text, nothing sent and the
        // device kept. Switching to PTZ 3, type 8, leaves hot point 1; the other cameras set 2.
        // IDC_ESC returns to the device with a shorter body. A pop-up with no known answer keeps
        // entry 2 but sets the PTZ state to 0.
        Answer(c.number, c.button);
        m_dlg->OnCommand(8312);
        // The field starts with the current device's number among its kind.
        EXPECT_EQ(m_fieldShown, c.onSlave ? "2" : "1");
        EXPECT_EQ(m_notifier.Shown(), c.shown);
        if (c.body) {
            EXPECT_EQ(SentTo("/RS485Cmd.cgi"), (std::vector<Sent>{{target, c.body}}));
        } else {
            EXPECT_TRUE(Paths().empty());
        }
        EXPECT_EQ(m_app->C_ControlD.Current(), c.current);
        EXPECT_EQ(Control(8312).State(), c.ptzState);
        if (c.toolTip) {
            EXPECT_EQ(Control(8312).toolTip().toStdString(), c.toolTip);
        }
        EXPECT_EQ(m_app->m_byHotPointMode.load(), c.hotPoint);
    }
}

TEST_F(PanelCommands, PtzSwitchOnARecorderReadsItsSlavesFirst)
{
    // Two slaves: address 5, type 1 with PELCO, and address 6, type 8.
    ASSERT_EQ(m_sim.Control("login devinfo SLAVENUM=2;SID=5;STYPE=1;SPROTOCOL=1;SID=6;STYPE=8;SPROTOCOL=0;"), "OK");
    const std::vector<Device> recorder = {{23, 0, CH}, {11, 1, RS}, {11, 2, RS}};
    m_app->str_FWVersion = "1046";
    m_app->m_dwFeatureMask = 2;

    // The report replaces the RS485 devices' types and addresses in order.
    Build("K9P6", 0, 0, recorder, CH, 0);
    Answer("1", CSelectPtzDialog::IDOK);
    m_dlg->OnCommand(8312);
    // The report is read before the pop-up, then the switch follows. Its bytes match PTZ 1 on the
    // video server.
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/PTZReset.cgi", "/RS485Cmd.cgi"}));
    EXPECT_EQ(SentTo("/PTZReset.cgi")[0].target, "/PTZReset.cgi?Cookie=s1");
    EXPECT_EQ(SentTo("/RS485Cmd.cgi")[0].body, "02 05 06 01 32");
    // Entry 1 takes the first reported slave: type 1 with PELCO becomes 18, address 5. Entry 2
    // takes type 8.
    EXPECT_EQ(m_app->C_ControlD.Entry(1).byDeviceType, 18);
    EXPECT_EQ(m_app->C_ControlD.Entry(1).byAddress, 5);
    EXPECT_EQ(m_app->C_ControlD.Entry(2).byDeviceType, 8);
    EXPECT_EQ(m_app->C_ControlD.Current(), 1);
    EXPECT_EQ(m_app->m_byHotPointMode.load(), 2); // feature bit 2 is set
    EXPECT_EQ(m_runner.Runs(), 1);

    // Cancel asks for the report again and sends no switch.
    Build("K9P6", 0, 0, recorder, CH, 0);
    Answer(nullptr, CSelectPtzDialog::IDCANCEL);
    m_dlg->OnCommand(8312);
    // Cancel reads the report once more after the pop-up and sends no switch.
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/PTZReset.cgi", "/PTZReset.cgi"}));

    // A user class above 1 does nothing at all.
    Build("K9P6", 0, 2, recorder, CH, 0);
    m_dlg->OnCommand(8312);
    EXPECT_TRUE(Paths().empty());
    // Class 2 neither reads the report nor opens the pop-up, so Runs stays at the two from above.
    EXPECT_EQ(m_runner.Runs(), 2);

    // A report that does not read, or no report: the failure text, no pop-up.
    ASSERT_EQ(m_sim.Control("login devinfo SLAVENUM=2;SID=x;STYPE=1;SPROTOCOL=0;"), "OK");
    // An address of "x" makes the report malformed: the failure text, and no pop-up.
    Build("K9P6", 0, 0, recorder, CH, 0);
    m_dlg->OnCommand(8312);
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"Send command to device is failed !!"});
    // The report request itself fails with status 500: the same text, and still no pop-up.
    Fault("/PTZReset.cgi", "status=500");
    Build("K9P6", 0, 0, recorder, CH, 0);
    m_dlg->OnCommand(8312);
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"Send command to device is failed !!"});
    EXPECT_EQ(m_runner.Runs(), 2);
    // Neither failed report touched the list: entry 1 keeps the type 11 it was built with.
    EXPECT_EQ(m_app->C_ControlD.Entry(1).byDeviceType, 11);
}

TEST_F(PanelCommands, FailedPtzSwitchKeepsWhatItSet)
{
    // Every switch command now fails with status 500.
    Fault("/RS485Cmd.cgi", "status=500");
    Build("K3T1", 0, 0, ServerWithCameras(), CH, 0);
    m_app->m_wHotPointMarkFrames = 0;
    Answer("2", CSelectPtzDialog::IDOK);
    // The request fails after the switch state is set, so only the message reports it.
    m_dlg->OnCommand(8312);
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"Send command to device is failed !!"});
    // The new current device, the PTZ button state, the hot point and the mark countdown all stay
    // as the switch set them; the countdown goes from 0 to 2.
    EXPECT_EQ(m_app->C_ControlD.Current(), 2);
    EXPECT_EQ(Control(8312).State(), 1);
    EXPECT_EQ(m_app->m_byHotPointMode.load(), 2);
    EXPECT_EQ(m_app->m_wHotPointMarkFrames.load(), 2);
}

// ---- The hot point ----

TEST_F(PanelCommands, HotPointClickAimsTheCamera)
{
    // A camera whose type 11 slave at address 3 is current, with hot point 2.
    Build("K5L1", 0, 0, {{0, 0, CH}, {11, 3, CH}}, CH, 1);
    m_app->m_byHotPointMode = 2;
    // The handler reads the click from the app state, so the coordinates are stored first.
    // Flushing the window's posted events runs the handler before the checks.
    const auto click = [&](int x, int y) {
        m_app->m_wHotPointX = static_cast<uint16_t>(x);
        m_app->m_wHotPointY = static_cast<uint16_t>(y);
        PostPrivateMessage(m_dlg.get(), WM_HOTPOINTCLICK);
        QApplication::sendPostedEvents(m_dlg.get());
    };
    // A hit inside the video sends one command to the slave's channel and starts a mark: countdown
    // 4, position (1, 1).
    click(43, 97);
    EXPECT_EQ(SentTo("/RS485Cmd.cgi"), (std::vector<Sent>{{"/RS485Cmd.cgi?Control=K9P2&CH=1&MASTER=1&Cookie=s1",
                                                            "07 D0 03 3C 52 00 00 61 01 32"}}));
    EXPECT_EQ(m_app->m_wHotPointMarkFrames.load(), 4);
    EXPECT_EQ(m_app->m_wHotPointMark[0].load(), 1);
    EXPECT_EQ(m_app->m_wHotPointMark[1].load(), 1);

    // On the video's edge: nothing.
    m_sim.Log().Clear();
    // A click this low lands on the video's edge: no request at all.
    click(42, 300);
    EXPECT_TRUE(Paths().empty());

    // A failed command: the message, and the countdown stays.
    Fault("/RS485Cmd.cgi", "status=500");
    // Preset to 1 so the failure is seen to keep it, not start a new countdown.
    m_app->m_wHotPointMarkFrames = 1;
    click(681, 551);
    // The command is still sent, with different bytes for this position, before it fails.
    EXPECT_EQ(SentTo("/RS485Cmd.cgi")[0].body, "07 D0 03 3C 52 BF 00 20 01 32");
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"Send command to device is failed !!"});
    EXPECT_EQ(m_app->m_wHotPointMarkFrames.load(), 1);
}

} // namespace
