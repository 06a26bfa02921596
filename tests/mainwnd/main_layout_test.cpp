// The main window's tables and decisions over plain data: layout rows and
// families, user classes, button placement, skin names, status texts, the
// info area, the bevel and the command routing; and the built skins and sound.
#include "mainwnd/main_commands.h"
#include "mainwnd/main_layout.h"

#include "liveview/alarm_sound.h"
#include "platform/paths.h"
#include "ui/skin_manifest.h"
#include "ui/vtx_button.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace vexlo;

namespace {

TEST(LayoutTable, FamiliesAndFrames)
{
    // Modes 0 to 17 repeat the family pattern 0, 1, 2, 3, 1, 3 three times.
    const uint8_t families[kLayoutModeCount] = {0, 1, 2, 3, 1, 3, 0, 1, 2, 3, 1, 3, 0, 1, 2, 3, 1, 3};
    // Folded and unfolded window sizes of each family's frame.
    const QSize folded[4] = {{722, 608}, {370, 366}, {722, 705}, {370, 414}};
    const QSize unfolded[4] = {{722, 680}, {370, 461}, {722, 776}, {370, 509}};
    for (uint16_t mode = 0; mode < kLayoutModeCount; ++mode) {
        SCOPED_TRACE(mode);
        const uint8_t f = families[mode];
        ASSERT_EQ(LayoutFamilyOfMode(mode), f);
        const LayoutRow &row = LayoutRowOf(mode);
        // The folded and unfolded window rectangles start at (0, 0) and depend only on the family;
        // in every mode the background covers the folded window.
        EXPECT_EQ(ToQRect(row.rcWindow), QRect(QPoint(0, 0), folded[f]));
        EXPECT_EQ(ToQRect(row.rcWindowUnfolded), QRect(QPoint(0, 0), unfolded[f]));
        EXPECT_EQ(ToQRect(row.rcBackground), ToQRect(row.rcWindow));
        const bool large = f == 0 || f == 2;
        // Title button 2 sits 25 pixels in from the right on both widths: 722 - 25 = 697 and 370 -
        // 25 = 345.
        EXPECT_EQ(TitleButtonRect(row, 2), QRect(large ? 697 : 345, 8, 13, 13));
        EXPECT_EQ(PowerButtonRect(row), large ? QRect(558, 34, 26, 26) : QRect(206, 35, 26, 26));
    }
    // Rows that differ from their frame's neighbours.
    EXPECT_EQ(ToQRect(LayoutRowOf(13).rcStatus), QRect(14, 63, 348, 20));
    EXPECT_EQ(ToQRect(LayoutRowOf(14).rcStatus), QRect(38, 63, 644, 20));
    EXPECT_EQ(ToQRect(LayoutRowOf(8).rcVideo), QRect(10, 86, 704, 574));
    EXPECT_EQ(UnfoldButtonRect(LayoutRowOf(3)), QRect(166, 377, 32, 32));
    EXPECT_EQ(FoldButtonRect(LayoutRowOf(2)), QRect(345, 740, 32, 32));
    // A mode outside the table takes row 0.
    EXPECT_EQ(&LayoutRowOf(18), &LayoutRowOf(0));
}

TEST(LayoutTable, InfoAreaIncludesItsEdges)
{
    const LayoutRow &row = LayoutRowOf(0); // info area at (542, 7)
    // InfoAreaRect is 120 x 14, but InInfoArea counts the far edges as inside. It takes x 542 to
    // 662 and y 7 to 21, so 663 and 22 fall outside.
    EXPECT_EQ(InfoAreaRect(row), QRect(542, 7, 120, 14));
    EXPECT_TRUE(InInfoArea(row, 542, 7));
    EXPECT_TRUE(InInfoArea(row, 662, 21));
    EXPECT_FALSE(InInfoArea(row, 663, 21));
    EXPECT_FALSE(InInfoArea(row, 600, 22));
    EXPECT_FALSE(InInfoArea(row, 541, 10));
}

TEST(UserClassTable, RanksAndFlags)
{
    // Classes 0 and 1 pass the high-user test; 2 and 3 do not.
    EXPECT_TRUE(PassesHighUser(0));
    EXPECT_TRUE(PassesHighUser(1));
    EXPECT_FALSE(PassesHighUser(2));
    EXPECT_FALSE(PassesHighUser(3));
    EXPECT_EQ(UserClassRowOf(1).dwNameId, 8332u);
    // Rows are classes 0 to 3 and columns the control ids below. Class 0 may use all nine, while
    // class 2 may use only 1002, which CommandOfId routes to Login.
    const uint32_t expected[4][9] = {
        {1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 0, 1, 1, 0}, {1, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 1, 1, 0, 1, 1, 0}};
    const uint32_t ids[9] = {1002, 1007, 1008, 1004, 1005, 1006, 8192, 8193, 8311};
    for (uint8_t c = 0; c < 4; ++c)
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(UserClassFlag(c, ids[i]), expected[c][i]) << "class " << int(c) << " control " << ids[i];
    // An id outside the table gives 0, even for class 0.
    EXPECT_EQ(UserClassFlag(0, 1234), 0u);
    // Only the supervisor's power button gets faces.
    EXPECT_EQ(PowerButtonFaces(0).form, FaceLoad::Form::Three);
    // Class 9 is past the four classes and, like classes 1 to 3, gets no power faces.
    for (uint8_t c : {1, 2, 3, 9})
        EXPECT_EQ(PowerButtonFaces(c).form, FaceLoad::Form::None) << int(c);
}

// Descriptor i placed at (i, 10 + family * 100) in each family.
PanelDescriptors TestDescriptors()
{
    // Every key gets a 20 x 20 place at (i, 10 + family * 100) in each family, control id 9000 + i
    // and its own key number. Only keys 0 to 4 get flags, and key 4 lacks BDF_SHOWN.
    PanelDescriptors d{};
    for (int i = 0; i < kPanelButtonCount; ++i) {
        for (int f = 0; f < 4; ++f)
            d[i].rects[f] = {i, 10 + f * 100, i + 20, 30 + f * 100};
        d[i].controlId = static_cast<uint16_t>(9000 + i);
        d[i].keyNumber = i;
    }
    d[0].flags = BDF_SHOWN | BDF_ENABLED;
    d[1].flags = BDF_SHOWN;
    d[2].flags = BDF_SHOWN | BDF_ENABLED | BDF_ADMIN_ONLY | BDF_HIGH_USER;
    d[3].flags = BDF_SHOWN | BDF_ENABLED | BDF_HIGH_USER;
    d[4].flags = BDF_ENABLED | BDF_ADMIN_ONLY;
    return d;
}

TEST(PlanLayout, PlacesShowsAndEnablesByFlagsAndRights)
{
    const PanelDescriptors descriptors = TestDescriptors();
    struct Case {
        const char *name;
        uint16_t mode;
        uint16_t level;
        uint8_t userClass;
        std::array<bool, 5> visible;
    };
    const Case cases[] = {
        {"administrator", 0, 30, 0, {true, true, true, true, false}},
        {"level 20 passes the high-user test, not the admin test", 4, 20, 1, {true, true, false, true, false}},
        {"guest", 17, 0, 2, {true, true, false, false, false}},
        {"normal user", 12, 10, 3, {true, true, false, false, false}},
    };
    // Keys 0 and 1 are visible to all. Key 2, admin-only and high-user, is visible only at level
    // 30. Key 3, high-user only, is visible at levels 30 and 20 but not to the guest or the normal
    // user.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LayoutInputs in;
        in.mode = c.mode;
        in.unfolded = true;
        in.descriptors = &descriptors;
        in.userLevel = c.level;
        in.userClass = c.userClass;
        const LayoutPlan plan = PlanLayout(in);
        const int family = LayoutFamilyOfMode(c.mode);
        EXPECT_EQ(plan.window, ToQRect(LayoutRowOf(c.mode).rcWindowUnfolded));
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            // Only shown keys are placed: keys 0 to 3, never key 4 or the flagless keys 5 and up.
            EXPECT_EQ(plan.panel[i].place, i != 4);
            EXPECT_EQ(plan.panel[i].place && plan.panel[i].visible, c.visible[i]);
            if (plan.panel[i].place) {
                // The place is the family's rectangle as x, y, width and height; mode 4 is family
                // 1, so key 2 goes to (2, 110, 20, 20).
                EXPECT_EQ(plan.panel[i].rect, QRect(i, 10 + family * 100, 20, 20));
            }
        }
        // Enabled follows BDF_ENABLED: key 0 has it and key 1 does not.
        EXPECT_TRUE(plan.panel[0].enabled);
        EXPECT_FALSE(plan.panel[1].enabled);
        for (int i = 5; i < kPanelButtonCount; ++i)
            EXPECT_FALSE(plan.panel[i].place) << i;
        EXPECT_FALSE(plan.hidePtzControl);
    }
}

TEST(PlanLayout, FoldedMultiChannelAndNoTable)
{
    const PanelDescriptors descriptors = TestDescriptors();
    LayoutInputs in;
    in.mode = 12;
    in.descriptors = &descriptors;
    in.userLevel = 30;
    in.multiChannel = true;
    // Mode 12 is family 0, folded at 722 x 608; a folded plan places no key and keeps the PTZ
    // control.
    LayoutPlan plan = PlanLayout(in);
    EXPECT_EQ(plan.window, QRect(0, 0, 722, 608));
    for (const PanelButtonPlan &p : plan.panel)
        EXPECT_FALSE(p.place);
    EXPECT_FALSE(plan.hidePtzControl);

    in.unfolded = true;
    plan = PlanLayout(in);
    EXPECT_EQ(plan.window, QRect(0, 0, 722, 680));
    // Once unfolded, the multi-channel input hides the PTZ control.
    EXPECT_TRUE(plan.hidePtzControl);

    // Without a descriptor table no key is placed, even when unfolded.
    in.descriptors = nullptr;
    plan = PlanLayout(in);
    for (const PanelButtonPlan &p : plan.panel)
        EXPECT_FALSE(p.place);
}

ButtonDescriptor PushDescriptor(uint16_t flags)
{
    ButtonDescriptor d;
    d.flags = flags;
    d.style = VTXBS_PUSH;
    // Twelve names in four groups of three, nv, nq, pv and pq, one group for each of families 0 to
    // 3. Each group holds the x0, x1 and x2 faces.
    d.bitmaps = {"nv0", "nv1", "nv2", "nq0", "nq1", "nq2", "pv0", "pv1", "pv2", "pq0", "pq1", "pq2"};
    return d;
}

ButtonDescriptor StateDescriptor(uint16_t flags)
{
    ButtonDescriptor d;
    d.flags = flags;
    d.style = VTXBS_STATES_HOVER;
    // The NTSC set sits in slots 0 to 3 and the PAL set in slots 6 to 9; the other slots are
    // empty.
    d.bitmaps = {"n0", "n0h", "n1", "n1h", "", "", "p0", "p0h", "p1", "p1h", "", ""};
    return d;
}

std::string Names(const FaceLoad &f)
{
    // Writes a FaceLoad as its names joined by commas, then a slash and the style number, such as
    // "nq0,nq1,nq1/2", or writes "none".
    switch (f.form) {
    case FaceLoad::Form::None:
        return "none";
    case FaceLoad::Form::Three:
        return std::string(f.flat) + "," + f.focus + "," + f.selected + "/" + std::to_string(f.style);
    case FaceLoad::Form::States:
        return std::string(f.states[0][0]) + "," + f.states[0][1] + "," + f.states[1][0] + "," + f.states[1][1] +
               "/" + std::to_string(f.style);
    }
    return "";
}

TEST(SkinFaces, LayoutFamilyPass)
{
    const uint16_t always = BDF_SHOWN | BDF_ENABLED | BDF_ALWAYS_SKIN;
    struct Case {
        const char *name;
        int index;
        ButtonDescriptor d;
        uint8_t family;
        bool turbo;
        bool loaded;
        std::string faces;
    };
    const Case cases[] = {
        {"enabled, not loaded, NTSC QVGA", 0, PushDescriptor(BDF_ENABLED), 1, false, false, "nq0,nq1,nq1/2"},
        {"enabled and loaded: left alone", 0, PushDescriptor(BDF_ENABLED), 1, false, true, "none"},
        {"always skinned though loaded", 0, PushDescriptor(BDF_ENABLED | BDF_ALWAYS_SKIN), 2, false, true,
         "pv0,pv1,pv1/2"},
        {"disabled, not loaded", 0, PushDescriptor(BDF_SHOWN), 0, false, false, "none"},
        {"third name on every face", 0, PushDescriptor(BDF_ENABLED | BDF_FACE_THIRD), 3, false, false,
         "pq2,pq2,pq2/2"},
        {"state button, PAL", 59, StateDescriptor(BDF_ENABLED), 3, false, false, "p0,p0h,p1,p1h/64"},
        {"state button, NTSC", 59, StateDescriptor(BDF_ENABLED), 0, true, false, "n0,n0h,n1,n1h/64"},
        {"turbo on, PAL QVGA: the NTSC QVGA direction set", 54, PushDescriptor(always), 3, true, true,
         "BMP/N_QVGA_LEFT_TURBO.bmp,BMP/N_QVGA_LEFT_TURBO_OVER.bmp,BMP/N_QVGA_LEFT_TURBO.bmp/2"},
        {"turbo on, PAL VGA down key", 57, PushDescriptor(0), 2, true, true,
         "BMP/P_VGA_DOWN_TURBO.bmp,BMP/P_VGA_DOWN_TURBO_OVER.bmp,BMP/P_VGA_DOWN_TURBO.bmp/2"},
        {"turbo on, focus far", 33, PushDescriptor(0), 0, true, true,
         "BMP/2Col_focus_turbo_out.bmp,BMP/2Col_focus_turbo_out_a.bmp,BMP/2Col_focus_turbo_out_a.bmp/2"},
        {"turbo off: the key's own faces again", 54, PushDescriptor(always), 3, false, true, "pq0,pq1,pq1/2"},
        {"turbo on, not a turbo key", 56, PushDescriptor(always), 0, true, true, "nv0,nv1,nv1/2"},
    };
    // A push key loads x0, x1, x1 from its family's group, or x2 on every face with
    // BDF_FACE_THIRD. It loads nothing when disabled, or when already loaded without
    // BDF_ALWAYS_SKIN. With turbo on, the turbo keys 54, 57 and 33 get turbo sets even with no
    // flags, and PAL QVGA reuses the NTSC QVGA direction set.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Names(FacesFor(c.index, c.d, c.family, c.turbo, c.loaded)), c.faces);
    }
}

TEST(SkinFaces, StartPassAndWindowButtons)
{
    // The start pass picks nv for 0 and nq for 2, and gives nothing when its last argument is true
    // or the key is disabled; for 1 a state button gets its NTSC set.
    EXPECT_EQ(Names(StartPanelFaces(PushDescriptor(BDF_ENABLED), 0, false)), "nv0,nv1,nv1/2");
    EXPECT_EQ(Names(StartPanelFaces(PushDescriptor(BDF_ENABLED), 2, false)), "nq0,nq1,nq1/2");
    EXPECT_EQ(Names(StartPanelFaces(PushDescriptor(BDF_ENABLED), 0, true)), "none");
    EXPECT_EQ(Names(StartPanelFaces(PushDescriptor(BDF_SHOWN), 0, false)), "none");
    EXPECT_EQ(Names(StartPanelFaces(StateDescriptor(BDF_ENABLED), 1, false)), "n0,n0h,n1,n1h/64");

    EXPECT_EQ(Names(TitleButtonFaces(1)),
              "BMP/Title_Bar_Fullscreen.bmp,BMP/Title_Bar_Fullscreen_a.bmp,BMP/Title_Bar_Fullscreen.bmp/1");
    EXPECT_EQ(Names(UnfoldButtonFaces(3)), "BMP/P_QVGA_PANELUP.bmp,BMP/P_QVGA_PANELUP_OVER.bmp,BMP/P_QVGA_PANELUP.bmp/1");
    EXPECT_EQ(Names(FoldButtonFaces(0)),
              "BMP/N_VGA_PANELDOWN.bmp,BMP/N_VGA_PANELDOWN_OVER.bmp,BMP/N_VGA_PANELDOWN.bmp/1");
    EXPECT_EQ(Names(PowerButtonFaces(0)), "BMP/power.bmp,BMP/power_over.bmp,BMP/power_down.bmp/32");
}

TEST(SkinFaces, WindowPicturesInLoadOrder)
{
    // Each entry is written as number:name. Entries 0 to 5 match modes 0 to 5 of the family table,
    // so entries 1 and 4, both family 1, share the N_QVGA pictures; the last two pictures come
    // with entry -1.
    std::vector<std::string> order;
    for (const SkinPicture &p : SkinPictureLoadOrder())
        order.push_back(std::to_string(p.entry) + ":" + p.name);
    const std::vector<std::string> expected = {
        "4:BMP/N_QVGA_BG.bmp", "4:BMP/N_QVGA_BG_EX.bmp", "4:BMP/StatusBar.bmp",
        "1:BMP/N_QVGA_BG.bmp", "1:BMP/N_QVGA_BG_EX.bmp", "1:BMP/StatusBar.bmp",
        "0:BMP/N_VGA_BG.bmp",  "0:BMP/N_VGA_BG_EX.bmp",  "0:BMP/VGA_Status_Bar.bmp",
        "5:BMP/P_QVGA_BG.bmp", "5:BMP/P_QVGA_BG_EX.bmp", "5:BMP/StatusBar.bmp",
        "3:BMP/P_QVGA_BG.bmp", "3:BMP/P_QVGA_BG_EX.bmp", "3:BMP/StatusBar.bmp",
        "2:BMP/P_VGA_BG.bmp",  "2:BMP/P_VGA_BG_EX.bmp",  "2:BMP/VGA_Status_Bar.bmp",
        "-1:BMP/Online_User_ICON.bmp", "-1:BMP/alarm.bmp"};
    EXPECT_EQ(order, expected);
}

// Every name the window's skin passes can load, for all four families.
std::set<std::string> LoadedSkinNames()
{
    std::set<std::string> names;
    // Only Form::Three faces add names; the set drops repeats across families and buttons.
    auto add = [&](const FaceLoad &f) {
        if (f.form == FaceLoad::Form::Three)
            names.insert({f.flat, f.focus, f.selected});
    };
    for (const SkinPicture &p : SkinPictureLoadOrder())
        names.insert(p.name);
    for (int k = 0; k < 3; ++k)
        add(TitleButtonFaces(k));
    add(PowerButtonFaces(0));
    for (uint8_t family = 0; family < 4; ++family) {
        add(UnfoldButtonFaces(family));
        add(FoldButtonFaces(family));
        for (int key : kTurboKeys)
            add(TurboFaces(key, family));
    }
    // The turbo command's PAL QVGA set.
    for (const skins::ButtonFaces &f : skins::kMainTurboDirections[3])
        names.insert({f.flat, f.focus, f.selected});
    return names;
}

TEST(BuiltSkins, EveryNameTheWindowLoadsExists)
{
    const std::set<std::string> names = LoadedSkinNames();
    // The sum fixes the number of distinct names at 77, so adding or dropping a name anywhere in
    // these passes fails here.
    EXPECT_EQ(names.size(), 8u + 2 + 2 + 6 + 3 + 16 + 32 + 8);
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        // Each name is a path under the program folder; a missing or unreadable file gives a null
        // image.
        const QImage image(QString::fromStdString(ProgramFolder() + name));
        ASSERT_FALSE(image.isNull()) << "not in the built BMP folder";
        // The table's size: what the layouts draw the picture at.
        bool listed = false;
        for (const skins::Entry &e : skins::kSkinTable) {
            if (name == e.name) {
                listed = true;
                EXPECT_EQ(image.size(), QSize(e.width, e.height));
            }
        }
        // A name absent from kSkinTable fails even when its file loads.
        EXPECT_TRUE(listed);
    }
}

TEST(BuiltSkins, DefaultAlarmSoundLoads)
{
    CAlarmSound sound;
    // Load returns 1 on success; on failure the message shows Error().
    ASSERT_EQ(sound.Load(ProgramFolder() + "alarm.wav"), 1) << sound.Error();
    EXPECT_EQ(sound.Sound()->format, (WaveFormat{1, 1, 8000, 16000, 2, 16}));
    EXPECT_GE(sound.Sound()->samples.size(), 8000u);
}

TEST(ShowStatus, CodesAndTexts)
{
    using Kind = StatusAction::Kind;
    struct Case {
        intptr_t code;
        uintptr_t wParam;
        Kind kind;
        std::string text;
        int state;
    };
    // Code 0 turns wParam seconds into minutes and seconds. 125 is 2 minutes 5 seconds, and 6125
    // is 102 minutes 5 seconds, also shown as 02:05. Codes 5 and 6 both act on the connect button,
    // with states 0 and 1, while codes 4 and -1 do nothing.
    const Case cases[] = {
        {0, 125, Kind::Text, "ESCAPED TIME:  02:05", 0},
        {0, 6125, Kind::Text, "ESCAPED TIME:  02:05", 0}, // minutes modulo 100
        {0, 0, Kind::Text, "ESCAPED TIME:  00:00", 0},
        {1, 0, Kind::Text, "Start login", 0},
        {2, 0, Kind::Text, "Server is too busy!! Try later !!", 0},
        {3, 0, Kind::Text, "Login process is failed,wait a moment !!", 0},
        {5, 0, Kind::ConnectButton, "", 0},
        {6, 0, Kind::ConnectButton, "", 1},
        {7, 0, Kind::Text, "System relogin too many user.Wait for 40 sec!!\nApplication will try again.", 0},
        {8, 0, Kind::InvalidateStatus, "", 0},
        {4, 0, Kind::None, "", 0},
        {-1, 0, Kind::None, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.wParam));
        const StatusAction a = ShowStatusAction(c.code, c.wParam);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.text, c.text);
        EXPECT_EQ(a.state, c.state);
    }
}

TEST(InfoArea, NameClockOrAddress)
{
    const DeviceTime t{2007, 5, 28, 13, 4, 9};
    struct Case {
        const char *name;
        bool familyA;
        std::string deviceName;
        bool show;
        std::string address;
        std::optional<std::string> text;
        uint32_t rgb;
    };
    const Case cases[] = {
        {"family A shows the name", true, "Lobby", true, "10.0.0.7", "Lobby", 0xFFFF00},
        {"family A without a name shows the address", true, "", true, "10.0.0.7", "IP:10.0.0.7", 0x00FFFF},
        {"pointer on the info area: the address", true, "Lobby", false, "10.0.0.7", "IP:10.0.0.7", 0x00FFFF},
        {"other families show the clock", false, "Lobby", true, "10.0.0.7", "2007/05/28 13:04:09", 0xFFFF00},
        {"other families, pointer on it", false, "", false, "192.168.001.020", "IP:192.168.1.20", 0x00FFFF},
        {"a host name is not shown", false, "", false, "dvr.example", std::nullopt, 0},
        {"no address", true, "", false, "", std::nullopt, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = InfoAreaLineFor(c.familyA, c.deviceName, c.show, t, c.address);
        ASSERT_EQ(line.has_value(), c.text.has_value());
        if (line) {
            EXPECT_EQ(line->text, *c.text);
            EXPECT_EQ(line->rgb, c.rgb);
        }
    }
}

TEST(Bevel, LinesEndOnePixelShort)
{
    // The bevel frames the video rectangle from outside. The black lines sit two pixels out at y
    // 94 and x 40, the white ones one pixel out at x 683 and y 553, and each line's last point
    // stops one pixel short of its end.
    const auto lines = BevelLines({42, 96, 682, 552});
    EXPECT_EQ(LastPointOf(lines[0]), QPoint(683, 94));  // black top: (40, 94) up to (684, 94)
    EXPECT_EQ(LastPointOf(lines[1]), QPoint(40, 553));  // black left
    EXPECT_EQ(LastPointOf(lines[4]), QPoint(682, 96));  // grey right, drawn upwards
    EXPECT_EQ(LastPointOf(lines[5]), QPoint(42, 552));  // grey bottom, drawn leftwards
    EXPECT_EQ(LastPointOf(lines[6]), QPoint(683, 95));  // white right
    EXPECT_EQ(LastPointOf(lines[7]), QPoint(41, 553));  // white bottom
    EXPECT_EQ(lines[2].rgb, 0x333333u);
    EXPECT_EQ(lines[7].rgb, 0xFFFFFFu);
}

TEST(Commands, RoutedById)
{
    struct Case {
        int id;
        MainCommand command;
    };
    const Case cases[] = {
        {1001, MainCommand::Nothing},      {1198, MainCommand::Nothing},      {8203, MainCommand::Nothing},
        {1002, MainCommand::Login},        {1006, MainCommand::SystemConfig}, {999, MainCommand::Colour},
        {1004, MainCommand::Snapshot},     {1005, MainCommand::Record},       {1007, MainCommand::Resolution},
        {1008, MainCommand::Quality},      {32773, MainCommand::FitScreen},   {8192, MainCommand::Unfold},
        {8193, MainCommand::Fold},         {8200, MainCommand::Minimize},     {8201, MainCommand::FullScreen},
        {8202, MainCommand::Close},        {8410, MainCommand::Channel},      {8426, MainCommand::Channel},
        {8427, MainCommand::ChannelLeft},  {8428, MainCommand::ChannelRight}, {8220, MainCommand::DvrKey},
        {8221, MainCommand::Unknown},      {8232, MainCommand::DvrKey},       {8244, MainCommand::DvrKey},
        {8245, MainCommand::Unknown},      {8250, MainCommand::PanelKey},     {8265, MainCommand::PanelKey},
        {8266, MainCommand::Unknown},      {8273, MainCommand::PanelKey},     {8573, MainCommand::PanelKey},
        {8292, MainCommand::PanelKey},     {8313, MainCommand::PanelKey},     {8328, MainCommand::PanelKey},
        {8352, MainCommand::HotPoint},     {32782, MainCommand::HotPoint},    {8355, MainCommand::PanelKey},
        {8310, MainCommand::Turbo},        {8312, MainCommand::PtzControl},   {8356, MainCommand::ActionPreset},
        {8311, MainCommand::Power},        {8319, MainCommand::PlaybackSearch}, {8331, MainCommand::Retr},
        {32781, MainCommand::Retr},        {8320, MainCommand::Unknown},
    };
    // Several commands take two ids, such as HotPoint from 8352 and 32782 and Retr from 8331 and
    // 32781. 8273 and 8573, the sixteen-cut ids of the device-type table, both give PanelKey. Ids
    // such as 8221, 8245 and 8266 are Unknown, and 1001, 1198 and 8203 give Nothing.
    for (const Case &c : cases)
        EXPECT_EQ(CommandOfId(c.id), c.command) << c.id;
}

} // namespace
