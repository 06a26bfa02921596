// Every skin bitmap the windows load, in one table: the names exactly as the
// windows open them (relative to the program folder, case-sensitive), the size
// that fits their layout, and what the picture shows. tools/skingen draws the
// table into BMP/ at build time, the program copy copies it, and the tests check
// that every entry exists. Windows take their names from the constants below,
// never from literals of their own; a new window adds its names here.
//
// Plain data: included by the skin generator, which has no widgets.
#pragma once

#include <cstdint>

namespace vexlo::skins {

// How skingen draws an entry.
enum class Draw : uint8_t {
    Background, // flat panel colour with a faint texture
    FrameBand,  // a piece of the dark window frame (title band, edges, corners)
    Bar,        // one block of a running bar
    Glyph,      // one character (motif) large on the frame colour
    Button,     // a button face: motif icon on a rounded plate
    RoundButton, // a round button face: motif icon on a disc
    Icon,       // a field icon on the panel colour
    Picture,    // a whole-window picture (copied, not loaded)
    Radio,      // a radio mark; motif "on" or "off"
    Window,     // a main-window background; motif: the control panel's top line, or empty
    StatusField, // a status-bar field
};

// Which face of a button or icon an entry is.
enum class Face : uint8_t { Normal, Hover, Pressed, Disabled };

struct Entry {
    const char *name;
    uint16_t width;
    uint16_t height;
    Draw draw;
    Face face;
    const char *motif; // icon name or character; empty for plain pieces
};

// The three faces of a push button: flat, focus (pointer over), selected (held).
struct ButtonFaces {
    const char *flat;
    const char *focus;
    const char *selected;
};

// ---- Login window (BMP/LOGIN/) ----

// Frame pieces in load order: spacer, left_top, right_top, top_middle1,
// top_middle2, left_middle, right_middle, left_down, right_down, down_middle, running.
inline constexpr const char *kLoginFrame[11] = {
    "BMP/LOGIN/spacer.bmp",      "BMP/LOGIN/left_top.bmp",    "BMP/LOGIN/right_top.bmp",
    "BMP/LOGIN/top_middle1.bmp", "BMP/LOGIN/top_middle2.bmp", "BMP/LOGIN/left_middle.bmp",
    "BMP/LOGIN/right_middle.bmp", "BMP/LOGIN/left_down.bmp",  "BMP/LOGIN/right_down.bmp",
    "BMP/LOGIN/down_middle.bmp", "BMP/LOGIN/running.bmp",
};

// Version glyphs: "0" to "9", then the point (used for every other character).
inline constexpr const char *kLoginDigits[11] = {
    "BMP/LOGIN/login_0.bmp", "BMP/LOGIN/login_1.bmp", "BMP/LOGIN/login_2.bmp",    "BMP/LOGIN/login_3.bmp",
    "BMP/LOGIN/login_4.bmp", "BMP/LOGIN/login_5.bmp", "BMP/LOGIN/login_6.bmp",    "BMP/LOGIN/login_7.bmp",
    "BMP/LOGIN/login_8.bmp", "BMP/LOGIN/login_9.bmp", "BMP/LOGIN/login_point.bmp",
};

// Command buttons: address, search, player, upgrade firmware, copy, connect, cancel.
inline constexpr ButtonFaces kLoginButtons[7] = {
    {"BMP/LOGIN/address.bmp", "BMP/LOGIN/address_over.bmp", "BMP/LOGIN/address_down.bmp"},
    {"BMP/LOGIN/search.bmp", "BMP/LOGIN/search_over.bmp", "BMP/LOGIN/search_down.bmp"},
    {"BMP/LOGIN/player.bmp", "BMP/LOGIN/player_over.bmp", "BMP/LOGIN/player_down.bmp"},
    {"BMP/LOGIN/download.BMP", "BMP/LOGIN/download_over.bmp", "BMP/LOGIN/download_down.bmp"},
    {"BMP/LOGIN/copy.bmp", "BMP/LOGIN/copy_over.bmp", "BMP/LOGIN/copy_down.bmp"},
    {"BMP/LOGIN/enter.bmp", "BMP/LOGIN/enter_over.bmp", "BMP/LOGIN/enter_down.bmp"},
    {"BMP/LOGIN/cancel.bmp", "BMP/LOGIN/cancel_over.bmp", "BMP/LOGIN/cancel_down.bmp"},
};

// Field icons: user name, password, IP, port.
inline constexpr const char *kLoginIcons[4] = {
    "BMP/LOGIN/name.BMP",
    "BMP/LOGIN/password.BMP",
    "BMP/LOGIN/ip.BMP",
    "BMP/LOGIN/port.BMP",
};

// Shipped and copied with the program but loaded by no window; the program copy's
// list also spells the address button "address.BMP".
inline constexpr const char *kLoginShippedOnly[4] = {
    "BMP/LOGIN/address.BMP",
    "BMP/LOGIN/login.bmp",
    "BMP/LOGIN/Login_Radio_Select.bmp",
    "BMP/LOGIN/Login_Radio_UnSelect.bmp",
};

// ---- Main window (BMP/) ----
// Per layout family: NTSC VGA, NTSC QVGA, PAL VGA, PAL QVGA.

inline constexpr const char *kMainBackground[4] = {
    "BMP/N_VGA_BG.bmp", "BMP/N_QVGA_BG.bmp", "BMP/P_VGA_BG.bmp", "BMP/P_QVGA_BG.bmp"};
inline constexpr const char *kMainBackgroundUnfolded[4] = {
    "BMP/N_VGA_BG_EX.bmp", "BMP/N_QVGA_BG_EX.bmp", "BMP/P_VGA_BG_EX.bmp", "BMP/P_QVGA_BG_EX.bmp"};
inline constexpr const char *kMainStatusBarVga = "BMP/VGA_Status_Bar.bmp";
inline constexpr const char *kMainStatusBarQvga = "BMP/StatusBar.bmp";
inline constexpr const char *kMainOnlineIcon = "BMP/Online_User_ICON.bmp";
inline constexpr const char *kMainAlarmIcon = "BMP/alarm.bmp";

// Title bar: minimise, full screen, close.
inline constexpr ButtonFaces kMainTitleButtons[3] = {
    {"BMP/Title_Bar_Hide.bmp", "BMP/Title_Bar_Hide_a.bmp", "BMP/Title_Bar_Hide.bmp"},
    {"BMP/Title_Bar_Fullscreen.bmp", "BMP/Title_Bar_Fullscreen_a.bmp", "BMP/Title_Bar_Fullscreen.bmp"},
    {"BMP/Title_Bar_Close.bmp", "BMP/Title_Bar_Close_a.bmp", "BMP/Title_Bar_Close.bmp"},
};
inline constexpr ButtonFaces kMainPowerButton = {"BMP/power.bmp", "BMP/power_over.bmp", "BMP/power_down.bmp"};

// The control panel's unfold (8192) and fold (8193) buttons per family.
inline constexpr ButtonFaces kMainUnfoldButton[4] = {
    {"BMP/N_VGA_PANELUP.bmp", "BMP/N_VGA_PANELUP_OVER.bmp", "BMP/N_VGA_PANELUP.bmp"},
    {"BMP/N_QVGA_PANELUP.bmp", "BMP/N_QVGA_PANELUP_OVER.bmp", "BMP/N_QVGA_PANELUP.bmp"},
    {"BMP/P_VGA_PANELUP.bmp", "BMP/P_VGA_PANELUP_OVER.bmp", "BMP/P_VGA_PANELUP.bmp"},
    {"BMP/P_QVGA_PANELUP.bmp", "BMP/P_QVGA_PANELUP_OVER.bmp", "BMP/P_QVGA_PANELUP.bmp"},
};
inline constexpr ButtonFaces kMainFoldButton[4] = {
    {"BMP/N_VGA_PANELDOWN.bmp", "BMP/N_VGA_PANELDOWN_OVER.bmp", "BMP/N_VGA_PANELDOWN.bmp"},
    {"BMP/N_QVGA_PANELDOWN.bmp", "BMP/N_QVGA_PANELDOWN_OVER.bmp", "BMP/N_QVGA_PANELDOWN.bmp"},
    {"BMP/P_VGA_PANELDOWN.bmp", "BMP/P_VGA_PANELDOWN_OVER.bmp", "BMP/P_VGA_PANELDOWN.bmp"},
    {"BMP/P_QVGA_PANELDOWN.bmp", "BMP/P_QVGA_PANELDOWN_OVER.bmp", "BMP/P_QVGA_PANELDOWN.bmp"},
};

// Turbo faces of the PTZ direction keys by turbo prefix (N_VGA, N_QVGA, P_VGA,
// P_QVGA) and key (LEFT, UP, DOWN, RIGHT). The layout pass gives PAL QVGA the
// N_QVGA set; the turbo command uses the P_QVGA one.
#define VEXLO_TURBO_KEY(P, D) {"BMP/" P "_" D "_TURBO.bmp", "BMP/" P "_" D "_TURBO_OVER.bmp", "BMP/" P "_" D "_TURBO.bmp"}
#define VEXLO_TURBO_SET(P) \
    {VEXLO_TURBO_KEY(P, "LEFT"), VEXLO_TURBO_KEY(P, "UP"), VEXLO_TURBO_KEY(P, "DOWN"), VEXLO_TURBO_KEY(P, "RIGHT")}
inline constexpr ButtonFaces kMainTurboDirections[4][4] = {
    VEXLO_TURBO_SET("N_VGA"), VEXLO_TURBO_SET("N_QVGA"), VEXLO_TURBO_SET("P_VGA"), VEXLO_TURBO_SET("P_QVGA")};
#undef VEXLO_TURBO_SET
#undef VEXLO_TURBO_KEY
// Turbo faces of zoom tele, zoom wide, focus near, focus far.
inline constexpr ButtonFaces kMainTurboZoomFocus[4] = {
    {"BMP/2Col_zoom_turbo_in.bmp", "BMP/2Col_zoom_turbo_in_a.bmp", "BMP/2Col_zoom_turbo_in_a.bmp"},
    {"BMP/2Col_zoom_turbo_out.bmp", "BMP/2Col_zoom_turbo_out_a.bmp", "BMP/2Col_zoom_turbo_out_a.bmp"},
    {"BMP/2Col_focus_turbo_in.bmp", "BMP/2Col_focus_turbo_in_a.bmp", "BMP/2Col_focus_turbo_in_a.bmp"},
    {"BMP/2Col_focus_turbo_out.bmp", "BMP/2Col_focus_turbo_out_a.bmp", "BMP/2Col_focus_turbo_out_a.bmp"},
};

inline constexpr Entry kSkinTable[] = {
    // Login window frame: natural sizes of the rectangles the pieces are stretched into.
    {kLoginFrame[0], 304, 341, Draw::Background, Face::Normal, ""},
    {kLoginFrame[1], 21, 34, Draw::FrameBand, Face::Normal, "top-left"},
    {kLoginFrame[2], 26, 34, Draw::FrameBand, Face::Normal, "top-right"},
    {kLoginFrame[3], 257, 12, Draw::FrameBand, Face::Normal, "top"},
    {kLoginFrame[4], 257, 22, Draw::FrameBand, Face::Normal, "title"},
    {kLoginFrame[5], 21, 285, Draw::FrameBand, Face::Normal, "left"},
    {kLoginFrame[6], 26, 285, Draw::FrameBand, Face::Normal, "right"},
    {kLoginFrame[7], 25, 22, Draw::FrameBand, Face::Normal, "bottom-left"},
    {kLoginFrame[8], 24, 22, Draw::FrameBand, Face::Normal, "bottom-right"},
    {kLoginFrame[9], 255, 22, Draw::FrameBand, Face::Normal, "bottom"},
    // The bar advances by half a block over 18 positions from x 74: 20 wide stays inside the frame.
    {kLoginFrame[10], 20, 10, Draw::Bar, Face::Normal, ""},

    {kLoginDigits[0], 10, 20, Draw::Glyph, Face::Normal, "0"},
    {kLoginDigits[1], 10, 20, Draw::Glyph, Face::Normal, "1"},
    {kLoginDigits[2], 10, 20, Draw::Glyph, Face::Normal, "2"},
    {kLoginDigits[3], 10, 20, Draw::Glyph, Face::Normal, "3"},
    {kLoginDigits[4], 10, 20, Draw::Glyph, Face::Normal, "4"},
    {kLoginDigits[5], 10, 20, Draw::Glyph, Face::Normal, "5"},
    {kLoginDigits[6], 10, 20, Draw::Glyph, Face::Normal, "6"},
    {kLoginDigits[7], 10, 20, Draw::Glyph, Face::Normal, "7"},
    {kLoginDigits[8], 10, 20, Draw::Glyph, Face::Normal, "8"},
    {kLoginDigits[9], 10, 20, Draw::Glyph, Face::Normal, "9"},
    {kLoginDigits[10], 10, 20, Draw::Glyph, Face::Normal, "."},

    {kLoginButtons[0].flat, 34, 34, Draw::Button, Face::Normal, "address"},
    {kLoginButtons[0].focus, 34, 34, Draw::Button, Face::Hover, "address"},
    {kLoginButtons[0].selected, 34, 34, Draw::Button, Face::Pressed, "address"},
    {kLoginButtons[1].flat, 34, 34, Draw::Button, Face::Normal, "search"},
    {kLoginButtons[1].focus, 34, 34, Draw::Button, Face::Hover, "search"},
    {kLoginButtons[1].selected, 34, 34, Draw::Button, Face::Pressed, "search"},
    {kLoginButtons[2].flat, 34, 34, Draw::Button, Face::Normal, "player"},
    {kLoginButtons[2].focus, 34, 34, Draw::Button, Face::Hover, "player"},
    {kLoginButtons[2].selected, 34, 34, Draw::Button, Face::Pressed, "player"},
    {kLoginButtons[3].flat, 34, 34, Draw::Button, Face::Normal, "download"},
    {kLoginButtons[3].focus, 34, 34, Draw::Button, Face::Hover, "download"},
    {kLoginButtons[3].selected, 34, 34, Draw::Button, Face::Pressed, "download"},
    {kLoginButtons[4].flat, 34, 34, Draw::Button, Face::Normal, "copy"},
    {kLoginButtons[4].focus, 34, 34, Draw::Button, Face::Hover, "copy"},
    {kLoginButtons[4].selected, 34, 34, Draw::Button, Face::Pressed, "copy"},
    {kLoginButtons[5].flat, 32, 32, Draw::RoundButton, Face::Normal, "enter"},
    {kLoginButtons[5].focus, 32, 32, Draw::RoundButton, Face::Hover, "enter"},
    {kLoginButtons[5].selected, 32, 32, Draw::RoundButton, Face::Pressed, "enter"},
    {kLoginButtons[6].flat, 32, 32, Draw::RoundButton, Face::Normal, "cancel"},
    {kLoginButtons[6].focus, 32, 32, Draw::RoundButton, Face::Hover, "cancel"},
    {kLoginButtons[6].selected, 32, 32, Draw::RoundButton, Face::Pressed, "cancel"},

    {kLoginIcons[0], 28, 28, Draw::Icon, Face::Normal, "user"},
    {kLoginIcons[1], 28, 28, Draw::Icon, Face::Normal, "password"},
    {kLoginIcons[2], 28, 28, Draw::Icon, Face::Normal, "ip"},
    {kLoginIcons[3], 28, 28, Draw::Icon, Face::Normal, "port"},

    {kLoginShippedOnly[0], 34, 34, Draw::Button, Face::Normal, "address"},
    {kLoginShippedOnly[1], 304, 341, Draw::Picture, Face::Normal, ""},
    {kLoginShippedOnly[2], 13, 13, Draw::Radio, Face::Normal, "on"},
    {kLoginShippedOnly[3], 13, 13, Draw::Radio, Face::Normal, "off"},

    // Main window: backgrounds at the window's size (the unfolded ones show the control panel
    // below the folded height, given as the motif), status bars at the frames' status areas,
    // indicators drawn into the 13 x 16 indicator rectangle.
    {kMainBackground[0], 722, 608, Draw::Window, Face::Normal, ""},
    {kMainBackgroundUnfolded[0], 722, 680, Draw::Window, Face::Normal, "608"},
    {kMainBackground[1], 370, 366, Draw::Window, Face::Normal, ""},
    {kMainBackgroundUnfolded[1], 370, 461, Draw::Window, Face::Normal, "366"},
    {kMainBackground[2], 722, 705, Draw::Window, Face::Normal, ""},
    {kMainBackgroundUnfolded[2], 722, 776, Draw::Window, Face::Normal, "705"},
    {kMainBackground[3], 370, 414, Draw::Window, Face::Normal, ""},
    {kMainBackgroundUnfolded[3], 370, 509, Draw::Window, Face::Normal, "414"},
    {kMainStatusBarVga, 708, 20, Draw::StatusField, Face::Normal, ""},
    {kMainStatusBarQvga, 356, 20, Draw::StatusField, Face::Normal, ""},
    {kMainOnlineIcon, 13, 16, Draw::Icon, Face::Normal, "user"},
    {kMainAlarmIcon, 13, 16, Draw::Icon, Face::Normal, "bell"},
    // Title bar (13 x 13), power (26 x 26), unfold and fold (32 x 32).
    {kMainTitleButtons[0].flat, 13, 13, Draw::Button, Face::Normal, "minimize"},
    {kMainTitleButtons[0].focus, 13, 13, Draw::Button, Face::Hover, "minimize"},
    {kMainTitleButtons[1].flat, 13, 13, Draw::Button, Face::Normal, "fullscreen"},
    {kMainTitleButtons[1].focus, 13, 13, Draw::Button, Face::Hover, "fullscreen"},
    {kMainTitleButtons[2].flat, 13, 13, Draw::Button, Face::Normal, "close"},
    {kMainTitleButtons[2].focus, 13, 13, Draw::Button, Face::Hover, "close"},
    {kMainPowerButton.flat, 26, 26, Draw::RoundButton, Face::Normal, "power"},
    {kMainPowerButton.focus, 26, 26, Draw::RoundButton, Face::Hover, "power"},
    {kMainPowerButton.selected, 26, 26, Draw::RoundButton, Face::Pressed, "power"},
    {kMainUnfoldButton[0].flat, 32, 32, Draw::Button, Face::Normal, "panel-up"},
    {kMainUnfoldButton[0].focus, 32, 32, Draw::Button, Face::Hover, "panel-up"},
    {kMainFoldButton[0].flat, 32, 32, Draw::Button, Face::Normal, "panel-down"},
    {kMainFoldButton[0].focus, 32, 32, Draw::Button, Face::Hover, "panel-down"},
    {kMainUnfoldButton[1].flat, 32, 32, Draw::Button, Face::Normal, "panel-up"},
    {kMainUnfoldButton[1].focus, 32, 32, Draw::Button, Face::Hover, "panel-up"},
    {kMainFoldButton[1].flat, 32, 32, Draw::Button, Face::Normal, "panel-down"},
    {kMainFoldButton[1].focus, 32, 32, Draw::Button, Face::Hover, "panel-down"},
    {kMainUnfoldButton[2].flat, 32, 32, Draw::Button, Face::Normal, "panel-up"},
    {kMainUnfoldButton[2].focus, 32, 32, Draw::Button, Face::Hover, "panel-up"},
    {kMainFoldButton[2].flat, 32, 32, Draw::Button, Face::Normal, "panel-down"},
    {kMainFoldButton[2].focus, 32, 32, Draw::Button, Face::Hover, "panel-down"},
    {kMainUnfoldButton[3].flat, 32, 32, Draw::Button, Face::Normal, "panel-up"},
    {kMainUnfoldButton[3].focus, 32, 32, Draw::Button, Face::Hover, "panel-up"},
    {kMainFoldButton[3].flat, 32, 32, Draw::Button, Face::Normal, "panel-down"},
    {kMainFoldButton[3].focus, 32, 32, Draw::Button, Face::Hover, "panel-down"},
    // Turbo faces of the PTZ keys: direction keys 21 x 23, zoom and focus keys 26 x 26.
    {kMainTurboDirections[0][0].flat, 21, 23, Draw::Button, Face::Normal, "left-turbo"},
    {kMainTurboDirections[0][0].focus, 21, 23, Draw::Button, Face::Hover, "left-turbo"},
    {kMainTurboDirections[0][1].flat, 21, 23, Draw::Button, Face::Normal, "up-turbo"},
    {kMainTurboDirections[0][1].focus, 21, 23, Draw::Button, Face::Hover, "up-turbo"},
    {kMainTurboDirections[0][2].flat, 21, 23, Draw::Button, Face::Normal, "down-turbo"},
    {kMainTurboDirections[0][2].focus, 21, 23, Draw::Button, Face::Hover, "down-turbo"},
    {kMainTurboDirections[0][3].flat, 21, 23, Draw::Button, Face::Normal, "right-turbo"},
    {kMainTurboDirections[0][3].focus, 21, 23, Draw::Button, Face::Hover, "right-turbo"},
    {kMainTurboDirections[1][0].flat, 21, 23, Draw::Button, Face::Normal, "left-turbo"},
    {kMainTurboDirections[1][0].focus, 21, 23, Draw::Button, Face::Hover, "left-turbo"},
    {kMainTurboDirections[1][1].flat, 21, 23, Draw::Button, Face::Normal, "up-turbo"},
    {kMainTurboDirections[1][1].focus, 21, 23, Draw::Button, Face::Hover, "up-turbo"},
    {kMainTurboDirections[1][2].flat, 21, 23, Draw::Button, Face::Normal, "down-turbo"},
    {kMainTurboDirections[1][2].focus, 21, 23, Draw::Button, Face::Hover, "down-turbo"},
    {kMainTurboDirections[1][3].flat, 21, 23, Draw::Button, Face::Normal, "right-turbo"},
    {kMainTurboDirections[1][3].focus, 21, 23, Draw::Button, Face::Hover, "right-turbo"},
    {kMainTurboDirections[2][0].flat, 21, 23, Draw::Button, Face::Normal, "left-turbo"},
    {kMainTurboDirections[2][0].focus, 21, 23, Draw::Button, Face::Hover, "left-turbo"},
    {kMainTurboDirections[2][1].flat, 21, 23, Draw::Button, Face::Normal, "up-turbo"},
    {kMainTurboDirections[2][1].focus, 21, 23, Draw::Button, Face::Hover, "up-turbo"},
    {kMainTurboDirections[2][2].flat, 21, 23, Draw::Button, Face::Normal, "down-turbo"},
    {kMainTurboDirections[2][2].focus, 21, 23, Draw::Button, Face::Hover, "down-turbo"},
    {kMainTurboDirections[2][3].flat, 21, 23, Draw::Button, Face::Normal, "right-turbo"},
    {kMainTurboDirections[2][3].focus, 21, 23, Draw::Button, Face::Hover, "right-turbo"},
    {kMainTurboDirections[3][0].flat, 21, 23, Draw::Button, Face::Normal, "left-turbo"},
    {kMainTurboDirections[3][0].focus, 21, 23, Draw::Button, Face::Hover, "left-turbo"},
    {kMainTurboDirections[3][1].flat, 21, 23, Draw::Button, Face::Normal, "up-turbo"},
    {kMainTurboDirections[3][1].focus, 21, 23, Draw::Button, Face::Hover, "up-turbo"},
    {kMainTurboDirections[3][2].flat, 21, 23, Draw::Button, Face::Normal, "down-turbo"},
    {kMainTurboDirections[3][2].focus, 21, 23, Draw::Button, Face::Hover, "down-turbo"},
    {kMainTurboDirections[3][3].flat, 21, 23, Draw::Button, Face::Normal, "right-turbo"},
    {kMainTurboDirections[3][3].focus, 21, 23, Draw::Button, Face::Hover, "right-turbo"},
    {kMainTurboZoomFocus[0].flat, 26, 26, Draw::Button, Face::Normal, "Z+T"},
    {kMainTurboZoomFocus[0].focus, 26, 26, Draw::Button, Face::Hover, "Z+T"},
    {kMainTurboZoomFocus[1].flat, 26, 26, Draw::Button, Face::Normal, "Z-T"},
    {kMainTurboZoomFocus[1].focus, 26, 26, Draw::Button, Face::Hover, "Z-T"},
    {kMainTurboZoomFocus[2].flat, 26, 26, Draw::Button, Face::Normal, "F+T"},
    {kMainTurboZoomFocus[2].focus, 26, 26, Draw::Button, Face::Hover, "F+T"},
    {kMainTurboZoomFocus[3].flat, 26, 26, Draw::Button, Face::Normal, "F-T"},
    {kMainTurboZoomFocus[3].focus, 26, 26, Draw::Button, Face::Hover, "F-T"},
};

} // namespace vexlo::skins
