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
    // Two entries use it: the login spacer at 304 x 341, the full size that the login frame pieces
    // surround, and the camera bar background at 45 x 300, the bar's size.
    Background, // flat panel colour with a faint texture
    // The motif names the piece's place. The login pieces add up to the spacer's size: 21 + 257 +
    // 26 = 304 across the top, 25 + 255 + 24 = 304 across the bottom, and 34 + 285 + 22 = 341 down
    // each side, while the two top-middle bands stack as 12 + 22 = 34, the corners' height. The
    // colour pop-up pieces give 10 + 284 + 10 = 304 by 32 + 151 + 13 = 196.
    FrameBand,  // a piece of the dark window frame (title band, edges, corners)
    // Only the login running block uses it, at 20 x 10. Half a block is 10 pixels, so the 18th
    // position starts at 74 + 17 x 10 = 244 and ends at 264, short of the right frame band, which
    // starts at 304 - 26 = 278.
    Bar,        // one block of a running bar
    // The motif is the single character drawn: "0" to "9" and "." for the eleven login version
    // glyphs, each 10 x 20.
    Glyph,      // one character (motif) large on the frame colour
    // The Face field picks the state drawn. All faces of one button share its motif and size and
    // differ only in Face, as the three address faces do.
    Button,     // a button face: motif icon on a rounded plate
    // Used for the login connect and cancel buttons at 32 x 32 and the power button at 26 x 26.
    // Every other button face in the table is a Button.
    RoundButton, // a round button face: motif icon on a disc
    // Besides the login field icons (28 x 28) and the colour pop-up icons (20 x 20), it draws the
    // 13 x 16 online and alarm indicators and the pop-up logo at 21 x 15.
    Icon,       // a field icon on the panel colour
    // The only entry is the shipped-only BMP/LOGIN/login.bmp, listed at 304 x 341, the same size
    // as the login spacer.
    Picture,    // a whole-window picture (copied, not loaded)
    // Only the two shipped-only login radio marks use it, both 13 x 13.
    Radio,      // a radio mark; motif "on" or "off"
    // A folded background has an empty motif; an unfolded one carries the folded height as text.
    // The panel band is the difference: 680 - 608 = 72 rows for NTSC VGA and 461 - 366 = 95 for
    // NTSC QVGA.
    Window,     // a main-window background; motif: the control panel's top line, or empty
    // The two entries are one status bar per size class, both 20 rows high.
    StatusField, // a status-bar field
    // One entry uses it, kAppIcon at 64 x 64, the first row of the table.
    AppIcon,     // the program's window icon
};

// The colour that a skin leaves out: where a button's plate does not reach, the
// window under it shows (pure magenta, 0xRRGGBB).
inline constexpr uint32_t kTransparentKey = 0xFF00FF;

// Which face of a button or icon an entry is. Chosen and ChosenHover mark the
// one chosen button of a group (the channel on show): a strong plate, unlike
// the grey of Disabled.
enum class Face : uint8_t { Normal, Hover, Pressed, Disabled, Chosen, ChosenHover };

// One row of kSkinTable: the file, its pixel size, the way skingen draws it, the face, and what it
// shows. Rows take their names from the constants in this file, so each path is spelled in one
// place.
struct Entry {
    // A path relative to the program folder, in exactly the case the windows pass to
    // LoadSkinPixmap. A face that reuses another face's file is listed once, so each file is
    // generated once.
    const char *name;
    // uint16_t holds sizes up to 65535. The widest entry here is 722, a VGA main background.
    uint16_t width;
    // The tallest entry is 776, the PAL VGA unfolded background.
    uint16_t height;
    // Picks skingen's drawing routine; Picture entries are copied rather than drawn.
    Draw draw;
    // Only Button and RoundButton rows use a face other than Normal; every other kind is listed as
    // Face::Normal.
    Face face;
    // Never null: rows without a motif use an empty literal. For Glyph it is the character, and
    // for Window the folded height as decimal text.
    const char *motif; // icon name or character; empty for plain pieces
};

// The three faces of a push button: flat, focus (pointer over), selected (held).
struct ButtonFaces {
    // The resting face; the table lists it as Face::Normal.
    const char *flat;
    // Listed as Face::Hover, except for the camera mirror buttons, whose focus face is their
    // Face::Pressed picture.
    const char *focus;
    // Often the same file as flat (title bar, panel keys, turbo directions) or focus (zoom and
    // focus keys, colour buttons), and then not listed again. The recorder keys put their greyed
    // Face::Disabled picture here.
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
// Same family order as kMainBackground. Each is taller than its folded counterpart by the unfolded
// panel: 680 against 608, 461 against 366, 776 against 705, 509 against 414.
inline constexpr const char *kMainBackgroundUnfolded[4] = {
    "BMP/N_VGA_BG_EX.bmp", "BMP/N_QVGA_BG_EX.bmp", "BMP/P_VGA_BG_EX.bmp", "BMP/P_QVGA_BG_EX.bmp"};
// 708 x 20 in the table, 14 narrower than the 722-wide VGA window; the QVGA bar below is 356 x 20,
// also 14 narrower than its 370-wide window.
inline constexpr const char *kMainStatusBarVga = "BMP/VGA_Status_Bar.bmp";
// The QVGA families' bar, at the QVGA window width minus 14.
inline constexpr const char *kMainStatusBarQvga = "BMP/StatusBar.bmp";
// Listed at 13 x 16, the size of the indicator rectangle it is drawn into.
inline constexpr const char *kMainOnlineIcon = "BMP/Online_User_ICON.bmp";
// Same 13 x 16 size as the online icon; the table draws it with a bell motif.
inline constexpr const char *kMainAlarmIcon = "BMP/alarm.bmp";

// Title bar: minimise, full screen, close.
inline constexpr ButtonFaces kMainTitleButtons[3] = {
    {"BMP/Title_Bar_Hide.bmp", "BMP/Title_Bar_Hide_a.bmp", "BMP/Title_Bar_Hide.bmp"},
    {"BMP/Title_Bar_Fullscreen.bmp", "BMP/Title_Bar_Fullscreen_a.bmp", "BMP/Title_Bar_Fullscreen.bmp"},
    {"BMP/Title_Bar_Close.bmp", "BMP/Title_Bar_Close_a.bmp", "BMP/Title_Bar_Close.bmp"},
};
// One set for every family. Unlike the title buttons, its selected face is a distinct pressed
// picture, listed as a round 26 x 26 Face::Pressed.
inline constexpr ButtonFaces kMainPowerButton = {"BMP/power.bmp", "BMP/power_over.bmp", "BMP/power_down.bmp"};

// The control panel's unfold (8192) and fold (8193) buttons per family.
inline constexpr ButtonFaces kMainUnfoldButton[4] = {
    {"BMP/N_VGA_PANELUP.bmp", "BMP/N_VGA_PANELUP_OVER.bmp", "BMP/N_VGA_PANELUP.bmp"},
    {"BMP/N_QVGA_PANELUP.bmp", "BMP/N_QVGA_PANELUP_OVER.bmp", "BMP/N_QVGA_PANELUP.bmp"},
    {"BMP/P_VGA_PANELUP.bmp", "BMP/P_VGA_PANELUP_OVER.bmp", "BMP/P_VGA_PANELUP.bmp"},
    {"BMP/P_QVGA_PANELUP.bmp", "BMP/P_QVGA_PANELUP_OVER.bmp", "BMP/P_QVGA_PANELUP.bmp"},
};
// Same family order as kMainUnfoldButton. The selected face repeats flat, so the table lists only
// the flat and focus faces of each family.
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
// Expands to the four keys in the order LEFT, UP, DOWN, RIGHT. Adjacent string literals join, so P
// "N_VGA" with LEFT gives "BMP/N_VGA_LEFT_TURBO.bmp" and "BMP/N_VGA_LEFT_TURBO_OVER.bmp", then the
// first name again as the selected face.
#define VEXLO_TURBO_SET(P) \
    {VEXLO_TURBO_KEY(P, "LEFT"), VEXLO_TURBO_KEY(P, "UP"), VEXLO_TURBO_KEY(P, "DOWN"), VEXLO_TURBO_KEY(P, "RIGHT")}
// Indexed [prefix][key]. The key order has no MENU, unlike kPanelDirections, so index 2 is DOWN
// here but MENU there.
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

// ---- Main window control panel: the keys of the device types (BMP/) ----
// Push keys whose three names are the same in every layout family, by descriptor
// number; empty where a key takes its names from the tables after it (42-61).
#define VEXLO_PANEL_KEY(w) {"BMP/" w ".bmp", "BMP/" w "_a.bmp", "BMP/" w ".bmp"}
// Like VEXLO_PANEL_KEY, but the selected face is the "_a" hover file instead of the flat one. It
// is used only for the zoom and focus keys 30-33, which the table draws at 26 x 26.
#define VEXLO_PANEL_KEY_A(w) {"BMP/" w ".bmp", "BMP/" w "_a.bmp", "BMP/" w "_a.bmp"}
// Indexed by descriptor number 0-67. Keys 0-15 are ch1-ch16, so channel c sits at c - 1. Slots
// 42-61 hold empty strings. Descriptors 66 and 67 share the "sequence" files, so the table lists
// only 66.
inline constexpr ButtonFaces kPanelKeys[68] = {
    VEXLO_PANEL_KEY("ch1"), VEXLO_PANEL_KEY("ch2"), VEXLO_PANEL_KEY("ch3"), VEXLO_PANEL_KEY("ch4"),
    VEXLO_PANEL_KEY("ch5"), VEXLO_PANEL_KEY("ch6"), VEXLO_PANEL_KEY("ch7"), VEXLO_PANEL_KEY("ch8"),
    VEXLO_PANEL_KEY("ch9"), VEXLO_PANEL_KEY("ch10"), VEXLO_PANEL_KEY("ch11"), VEXLO_PANEL_KEY("ch12"),
    VEXLO_PANEL_KEY("ch13"), VEXLO_PANEL_KEY("ch14"), VEXLO_PANEL_KEY("ch15"), VEXLO_PANEL_KEY("ch16"),
    VEXLO_PANEL_KEY("up_pip"), VEXLO_PANEL_KEY("up_quad"), VEXLO_PANEL_KEY("4cut"), VEXLO_PANEL_KEY("9cut"),
    VEXLO_PANEL_KEY("16cut"), VEXLO_PANEL_KEY("pip"), VEXLO_PANEL_KEY("pop"), VEXLO_PANEL_KEY("multi_cut"),
    VEXLO_PANEL_KEY("auto"), VEXLO_PANEL_KEY("search_dvr"), VEXLO_PANEL_KEY("vcr"), VEXLO_PANEL_KEY("live"),
    VEXLO_PANEL_KEY("quad"), VEXLO_PANEL_KEY("freeze"), VEXLO_PANEL_KEY_A("2Col_zoom_in"), VEXLO_PANEL_KEY_A("2Col_zoom_out"),
    VEXLO_PANEL_KEY_A("2Col_focus_in"), VEXLO_PANEL_KEY_A("2Col_focus_out"), VEXLO_PANEL_KEY("plus"), VEXLO_PANEL_KEY("minus"),
    VEXLO_PANEL_KEY("remote_record"), VEXLO_PANEL_KEY("reboot"), VEXLO_PANEL_KEY("escape"), VEXLO_PANEL_KEY("sec_enter"),
    VEXLO_PANEL_KEY("stop_record"), VEXLO_PANEL_KEY("recording"), {"", "", ""}, {"", "", ""},
    {"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""},
    {"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""},
    {"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""},
    {"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""},
    {"", "", ""}, {"", "", ""}, VEXLO_PANEL_KEY("zoom_in_max"), VEXLO_PANEL_KEY("zoom_out_max"),
    VEXLO_PANEL_KEY("digital_zoom"), VEXLO_PANEL_KEY("set"), VEXLO_PANEL_KEY("sequence"), VEXLO_PANEL_KEY("sequence"),
};
// Descriptor 20 of the 8-channel types ("8 CUT").
inline constexpr ButtonFaces kPanelEightCut = VEXLO_PANEL_KEY("8cut");
#undef VEXLO_PANEL_KEY_A
#undef VEXLO_PANEL_KEY
// The recorder keys 42-53: VGA families, then QVGA families (flat, focus, the greyed third).
inline constexpr ButtonFaces kPanelDvrKeys[2][12] = {
    {
        {"BMP/VGA_room.bmp", "BMP/VGA_room_over.bmp", "BMP/zoom_n_vga.bmp"},
        {"BMP/VGA_select.bmp", "BMP/VGA_select_over.bmp", "BMP/select_n_vga.bmp"},
        {"BMP/VGA_lock.bmp", "BMP/VGA_lock_over.bmp", "BMP/lock_n_vga.bmp"},
        {"BMP/VGA_search.bmp", "BMP/VGA_search_over.bmp", "BMP/search_n_vga.bmp"},
        {"BMP/VGA_enter.bmp", "BMP/VGA_enter_over.bmp", "BMP/enter_n_vga.bmp"},
        {"BMP/VGA_stop.bmp", "BMP/VGA_stop_over.bmp", "BMP/stop_n_vga.bmp"},
        {"BMP/VGA_record.bmp", "BMP/VGA_record_over.bmp", "BMP/record_n_vga.bmp"},
        {"BMP/VGA_rew.bmp", "BMP/VGA_rew_over.bmp", "BMP/rew_n_vga.bmp"},
        {"BMP/VGA_fast.bmp", "BMP/VGA_fast_over.bmp", "BMP/fast_n_vga.bmp"},
        {"BMP/VGA_pause.bmp", "BMP/VGA_pause_over.bmp", "BMP/pause_n_vga.bmp"},
        {"BMP/VGA_slow.bmp", "BMP/VGA_slow_over.bmp", "BMP/slow_n_vga.bmp"},
        {"BMP/VGA_play.bmp", "BMP/VGA_play_over.bmp", "BMP/play_n_vga.bmp"},
    },
    {
        {"BMP/room.bmp", "BMP/room_a.bmp", "BMP/zoom_n_qvga.bmp"},
        {"BMP/select.bmp", "BMP/select_a.bmp", "BMP/select_n_qvga.bmp"},
        {"BMP/lock.bmp", "BMP/lock_a.bmp", "BMP/lock_n_qvga.bmp"},
        {"BMP/search.bmp", "BMP/search_a.bmp", "BMP/search_n_qvga.bmp"},
        {"BMP/enter.bmp", "BMP/enter_a.bmp", "BMP/enter_n_qvga.bmp"},
        {"BMP/stop.bmp", "BMP/stop_a.bmp", "BMP/stop_n_qvga.bmp"},
        {"BMP/record.bmp", "BMP/record_a.bmp", "BMP/record_n_qvga.bmp"},
        {"BMP/rew.bmp", "BMP/rew_a.bmp", "BMP/rew_n_qvga.bmp"},
        {"BMP/fast.bmp", "BMP/fast_a.bmp", "BMP/fast_n_qvga.bmp"},
        {"BMP/pause.bmp", "BMP/pause_a.bmp", "BMP/pause_n_qvga.bmp"},
        {"BMP/slow.bmp", "BMP/slow_a.bmp", "BMP/slow_n_qvga.bmp"},
        {"BMP/play.bmp", "BMP/play_a.bmp", "BMP/play_n_qvga.bmp"},
    },
};
// The direction keys 54-58 (LEFT, UP, MENU, DOWN, RIGHT) per layout family.
#define VEXLO_PANEL_DIR(P, D) {"BMP/" P "_" D ".bmp", "BMP/" P "_" D "_OVER.bmp", "BMP/" P "_" D "_OVER.bmp"}
// Five keys in descriptor order 54-58, so descriptor d sits at index d - 54. Each selected face
// repeats the "_OVER" file.
#define VEXLO_PANEL_DIRS(P) \
    {VEXLO_PANEL_DIR(P, "LEFT"), VEXLO_PANEL_DIR(P, "UP"), VEXLO_PANEL_DIR(P, "MENU"), VEXLO_PANEL_DIR(P, "DOWN"), \
     VEXLO_PANEL_DIR(P, "RIGHT")}
// Indexed [family][key]. Every family, PAL QVGA included, names its own files here.
inline constexpr ButtonFaces kPanelDirections[4][5] = {
    VEXLO_PANEL_DIRS("N_VGA"), VEXLO_PANEL_DIRS("N_QVGA"), VEXLO_PANEL_DIRS("P_VGA"), VEXLO_PANEL_DIRS("P_QVGA")};
#undef VEXLO_PANEL_DIRS
#undef VEXLO_PANEL_DIR
// Two-state keys: state 0, its hover, state 1, its hover.
inline constexpr const char *kPanelTurbo[4] = {"BMP/tubro_close.bmp", "BMP/tubro_close_over.bmp", "BMP/tubro.bmp",
                                               "BMP/tubro_over.bmp"};
// Same four-slot order as kPanelTurbo: state s with hover h is at index 2s + h, so "on" with the
// pointer over it is index 3.
inline constexpr const char *kPanelPtzControl[4] = {"BMP/ptz_control_off.bmp", "BMP/ptz_control_off_over.bmp",
                                                    "BMP/ptz_control_on.bmp", "BMP/ptz_control_on_over.bmp"};
// Same 2s + h order. The table draws all four faces at 35 x 14 like the other two-state keys.
inline constexpr const char *kPanelRetr[4] = {"BMP/retr_off.bmp", "BMP/retr_off_over.bmp", "BMP/retr_on.bmp",
                                              "BMP/retr_on_over.bmp"};
// Here state 0 is the action face and state 1 the preset face, in the same 2s + h order.
inline constexpr const char *kPanelActionPreset[4] = {"BMP/ptz_action.bmp", "BMP/ptz_action_over.bmp",
                                                      "BMP/ptz_preset.bmp", "BMP/ptz_preset_over.bmp"};

// ---- Main window channel strip (BMP/) ----
// Channel entry n (0 "Channel DVR", 1-16): enabled face, its hover, disabled face, its hover.
#define VEXLO_STRIP(n) {"BMP/Channel_" n "_Enable.bmp", "BMP/Channel_" n "_Enable_over.bmp", "BMP/Channel_" n "_Disable.bmp", \
                   "BMP/Channel_" n "_Disable_over.bmp"}
// Row n is channel n, with row 0 the DVR entry, so channels need no offset. VEXLO_STRIP pastes n
// into the name: "10" gives BMP/Channel_10_Enable.bmp. The table marks the enabled pair Chosen and
// ChosenHover, and the disabled pair Normal and Hover.
inline constexpr const char *kStripChannelFaces[17][4] = {
    VEXLO_STRIP("dvr"), VEXLO_STRIP("1"), VEXLO_STRIP("2"), VEXLO_STRIP("3"),
    VEXLO_STRIP("4"), VEXLO_STRIP("5"), VEXLO_STRIP("6"), VEXLO_STRIP("7"),
    VEXLO_STRIP("8"), VEXLO_STRIP("9"), VEXLO_STRIP("10"), VEXLO_STRIP("11"),
    VEXLO_STRIP("12"), VEXLO_STRIP("13"), VEXLO_STRIP("14"), VEXLO_STRIP("15"),
    VEXLO_STRIP("16"),
};
#undef VEXLO_STRIP
// The scroll buttons (left, right): their state pairs.
inline constexpr const char *kStripScrollFaces[2][4] = {
    {"BMP/Channel_Left.bmp", "BMP/Channel_Left.bmp", "BMP/Channel_Left_Down.bmp", "BMP/Channel_Left.bmp"},
    {"BMP/Channel_Right.bmp", "BMP/Channel_Right.bmp", "BMP/Channel_Right_Down.bmp", "BMP/Channel_Right.bmp"},
};

// ---- Main window function panel (BMP/) ----
// Rows 0-6 (connect, resolution, quality, colour, snapshot, record, setup): the usable faces
// and the faces shown without the right, six each ("" after the last).
inline constexpr const char *kFunctionFaces[7][6] = {
    {"BMP/link.bmp", "BMP/link_over.bmp", "BMP/link_off.bmp", "BMP/link_off_over.bmp", "", ""},
    {"BMP/qvga.bmp", "BMP/qvga_over.bmp", "BMP/vga.bmp", "BMP/vga_over.bmp", "", ""},
    {"BMP/high.bmp", "BMP/mid_over.bmp", "BMP/mid.bmp", "BMP/low_over.bmp", "BMP/low.bmp", "BMP/high_over.bmp"},
    {"BMP/Image_Quality.bmp", "BMP/Image_Quality_over.bmp", "BMP/Image_Quality_over.bmp", "", "", ""},
    {"BMP/snapshoot.bmp", "BMP/snapshoot_over.bmp", "BMP/snapshoot_down.bmp", "", "", ""},
    {"BMP/Record_Button.bmp", "BMP/Record_Button_over.bmp", "BMP/Recording_Button.bmp", "BMP/Recording_Button_over.bmp", "", ""},
    {"BMP/system_setting.bmp", "BMP/system_setting_over.bmp", "BMP/system_setting_over.bmp", "", "", ""},
};
// Same [row][slot] shape as kFunctionFaces, with empty strings after a row's last face. Each
// greyed file fills a face and its hover slot alike, so the table lists it once, as
// Face::Disabled: three files in the quality row, one or two elsewhere.
inline constexpr const char *kFunctionDisabledFaces[7][6] = {
    {"BMP/link_n.bmp", "BMP/link_n.bmp", "BMP/link_off_n.bmp", "BMP/link_off_n.bmp", "", ""},
    {"BMP/qvga_n.bmp", "BMP/qvga_n.bmp", "BMP/vga_n.bmp", "BMP/vga_n.bmp", "", ""},
    {"BMP/high_n.bmp", "BMP/high_n.bmp", "BMP/mid_n.bmp", "BMP/mid_n.bmp", "BMP/low_n.bmp", "BMP/low_n.bmp"},
    {"BMP/Image_Quality_n.bmp", "BMP/Image_Quality_n.bmp", "BMP/Image_Quality_n.bmp", "", "", ""},
    {"BMP/snapshoot_n.bmp", "BMP/snapshoot_n.bmp", "BMP/snapshoot_n.bmp", "", "", ""},
    {"BMP/Record_Button_n.bmp", "BMP/Record_Button_n.bmp", "BMP/Record_Button_n.bmp", "BMP/Record_Button_n.bmp", "", ""},
    {"BMP/system_setting_n.bmp", "BMP/system_setting_n.bmp", "BMP/system_setting_n.bmp", "", "", ""},
};

// ---- Colour pop-up (BMP/) ----
// Frame pieces in load order: title left, title right, title bar, left side, right side,
// bottom left, bottom right, bottom bar, logo.
inline constexpr const char *kColorFrame[9] = {
    "BMP/TitleLeft.bmp",  "BMP/TitleRight.bmp",  "BMP/TilteBar_ess.bmp", "BMP/LeftSide_ess.bmp", "BMP/RightSide_ess.bmp",
    "BMP/BottomLeft.bmp", "BMP/BottomRight.bmp", "BMP/Bottom_ess.bmp",   "BMP/Player_Logo.bmp",
};
// Apply, OK, Default: the normal face, then the pointer-over face twice.
inline constexpr ButtonFaces kColorButtons[3] = {
    {"BMP/Dialog_apply.bmp", "BMP/Dialog_apply_over.bmp", "BMP/Dialog_apply_over.bmp"},
    {"BMP/Dialog_ok.bmp", "BMP/Dialog_ok_over.bmp", "BMP/Dialog_ok_over.bmp"},
    {"BMP/Dialog_default.bmp", "BMP/Dialog_default_over.bmp", "BMP/Dialog_default_over.bmp"},
};
// The close box: the main window's close faces, the pointer-over one also while held.
inline constexpr ButtonFaces kColorCloseBox = {"BMP/Title_Bar_Close.bmp", "BMP/Title_Bar_Close_a.bmp",
                                               "BMP/Title_Bar_Close_a.bmp"};
// Icons of brightness, contrast, hue.
inline constexpr const char *kColorIcons[3] = {
    "BMP/Dialog_Brightness.bmp", "BMP/Dialog_Contrast.bmp", "BMP/Dialog_Hue.bmp"};

// ---- Camera control bar (BMP/CMOS/) ----
inline constexpr const char *kCameraBarBackground = "BMP/CMOS/ToolBarBG.bmp";
// Zoom modes 0-5 (full frame, left-top, right-top, left-bottom, right-bottom, centre):
// the face of state 0 (up) and of state 1 (down).
inline constexpr const char *kCameraZoomFaces[6][2] = {
    {"BMP/CMOS/FullFrame_UP.bmp", "BMP/CMOS/FullFrame_DOWN.bmp"},
    {"BMP/CMOS/QFrame_LT_UP.bmp", "BMP/CMOS/QFrame_LT_DOWN.bmp"},
    {"BMP/CMOS/QFrame_RT_UP.bmp", "BMP/CMOS/QFrame_RT_DOWN.bmp"},
    {"BMP/CMOS/QFrame_LB_UP.bmp", "BMP/CMOS/QFrame_LB_DOWN.bmp"},
    {"BMP/CMOS/QFrame_RB_UP.bmp", "BMP/CMOS/QFrame_RB_DOWN.bmp"},
    {"BMP/CMOS/QFrame_CN_UP.bmp", "BMP/CMOS/QFrame_CN_DOWN.bmp"},
};
// Horizontal and vertical mirror: normal, pointer over, pressed.
inline constexpr ButtonFaces kCameraMirrorButtons[2] = {
    {"BMP/CMOS/CMOS_HR_UP.bmp", "BMP/CMOS/CMOS_HR_DOWN.bmp", "BMP/CMOS/CMOS_HR_DOWN.bmp"},
    {"BMP/CMOS/CMOS_VR_UP.bmp", "BMP/CMOS/CMOS_VR_DOWN.bmp", "BMP/CMOS/CMOS_VR_DOWN.bmp"},
};

// ---- The program's window icon, for every window and the desktop's task bar ----
inline constexpr const char *kAppIcon = "BMP/vexlo_icon.bmp";

// Unsized, so the count follows the initialisers and a new row needs no other change here. Rows
// follow the sections above. Faces that reuse a file already listed are left out: the scroll
// buttons list only slots 0 and 2, because slots 1 and 3 repeat slot 0. The colour close box has
// no rows of its own, because its files are the title bar's close faces.
inline constexpr Entry kSkinTable[] = {
    {kAppIcon, 64, 64, Draw::AppIcon, Face::Normal, ""},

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
    {kMainTurboZoomFocus[1].flat, 26, 26, Draw::Button, Face::Normal, "Z−T"},
    {kMainTurboZoomFocus[1].focus, 26, 26, Draw::Button, Face::Hover, "Z−T"},
    {kMainTurboZoomFocus[2].flat, 26, 26, Draw::Button, Face::Normal, "F+T"},
    {kMainTurboZoomFocus[2].focus, 26, 26, Draw::Button, Face::Hover, "F+T"},
    {kMainTurboZoomFocus[3].flat, 26, 26, Draw::Button, Face::Normal, "F−T"},
    {kMainTurboZoomFocus[3].focus, 26, 26, Draw::Button, Face::Hover, "F−T"},

    // Control panel keys: channel and generic keys 18 x 18, zoom and focus 26 x 26, recorder keys
    // 24 x 24 (VGA) and 18 x 18 (QVGA), direction keys 21 x 23, two-state keys 35 x 14.
    {kPanelKeys[0].flat, 18, 18, Draw::Button, Face::Normal, "1"},
    {kPanelKeys[0].focus, 18, 18, Draw::Button, Face::Hover, "1"},
    {kPanelKeys[1].flat, 18, 18, Draw::Button, Face::Normal, "2"},
    {kPanelKeys[1].focus, 18, 18, Draw::Button, Face::Hover, "2"},
    {kPanelKeys[2].flat, 18, 18, Draw::Button, Face::Normal, "3"},
    {kPanelKeys[2].focus, 18, 18, Draw::Button, Face::Hover, "3"},
    {kPanelKeys[3].flat, 18, 18, Draw::Button, Face::Normal, "4"},
    {kPanelKeys[3].focus, 18, 18, Draw::Button, Face::Hover, "4"},
    {kPanelKeys[4].flat, 18, 18, Draw::Button, Face::Normal, "5"},
    {kPanelKeys[4].focus, 18, 18, Draw::Button, Face::Hover, "5"},
    {kPanelKeys[5].flat, 18, 18, Draw::Button, Face::Normal, "6"},
    {kPanelKeys[5].focus, 18, 18, Draw::Button, Face::Hover, "6"},
    {kPanelKeys[6].flat, 18, 18, Draw::Button, Face::Normal, "7"},
    {kPanelKeys[6].focus, 18, 18, Draw::Button, Face::Hover, "7"},
    {kPanelKeys[7].flat, 18, 18, Draw::Button, Face::Normal, "8"},
    {kPanelKeys[7].focus, 18, 18, Draw::Button, Face::Hover, "8"},
    {kPanelKeys[8].flat, 18, 18, Draw::Button, Face::Normal, "9"},
    {kPanelKeys[8].focus, 18, 18, Draw::Button, Face::Hover, "9"},
    {kPanelKeys[9].flat, 18, 18, Draw::Button, Face::Normal, "10"},
    {kPanelKeys[9].focus, 18, 18, Draw::Button, Face::Hover, "10"},
    {kPanelKeys[10].flat, 18, 18, Draw::Button, Face::Normal, "11"},
    {kPanelKeys[10].focus, 18, 18, Draw::Button, Face::Hover, "11"},
    {kPanelKeys[11].flat, 18, 18, Draw::Button, Face::Normal, "12"},
    {kPanelKeys[11].focus, 18, 18, Draw::Button, Face::Hover, "12"},
    {kPanelKeys[12].flat, 18, 18, Draw::Button, Face::Normal, "13"},
    {kPanelKeys[12].focus, 18, 18, Draw::Button, Face::Hover, "13"},
    {kPanelKeys[13].flat, 18, 18, Draw::Button, Face::Normal, "14"},
    {kPanelKeys[13].focus, 18, 18, Draw::Button, Face::Hover, "14"},
    {kPanelKeys[14].flat, 18, 18, Draw::Button, Face::Normal, "15"},
    {kPanelKeys[14].focus, 18, 18, Draw::Button, Face::Hover, "15"},
    {kPanelKeys[15].flat, 18, 18, Draw::Button, Face::Normal, "16"},
    {kPanelKeys[15].focus, 18, 18, Draw::Button, Face::Hover, "16"},
    {kPanelKeys[16].flat, 18, 18, Draw::Button, Face::Normal, "P↑"},
    {kPanelKeys[16].focus, 18, 18, Draw::Button, Face::Hover, "P↑"},
    {kPanelKeys[17].flat, 18, 18, Draw::Button, Face::Normal, "Q↑"},
    {kPanelKeys[17].focus, 18, 18, Draw::Button, Face::Hover, "Q↑"},
    {kPanelKeys[18].flat, 18, 18, Draw::Button, Face::Normal, "grid4"},
    {kPanelKeys[18].focus, 18, 18, Draw::Button, Face::Hover, "grid4"},
    {kPanelKeys[19].flat, 18, 18, Draw::Button, Face::Normal, "grid9"},
    {kPanelKeys[19].focus, 18, 18, Draw::Button, Face::Hover, "grid9"},
    {kPanelKeys[20].flat, 18, 18, Draw::Button, Face::Normal, "grid16"},
    {kPanelKeys[20].focus, 18, 18, Draw::Button, Face::Hover, "grid16"},
    {kPanelKeys[21].flat, 18, 18, Draw::Button, Face::Normal, "pip"},
    {kPanelKeys[21].focus, 18, 18, Draw::Button, Face::Hover, "pip"},
    {kPanelKeys[22].flat, 18, 18, Draw::Button, Face::Normal, "pop"},
    {kPanelKeys[22].focus, 18, 18, Draw::Button, Face::Hover, "pop"},
    {kPanelKeys[23].flat, 18, 18, Draw::Button, Face::Normal, "multi"},
    {kPanelKeys[23].focus, 18, 18, Draw::Button, Face::Hover, "multi"},
    {kPanelKeys[24].flat, 18, 18, Draw::Button, Face::Normal, "AU"},
    {kPanelKeys[24].focus, 18, 18, Draw::Button, Face::Hover, "AU"},
    {kPanelKeys[25].flat, 18, 18, Draw::Button, Face::Normal, "SD"},
    {kPanelKeys[25].focus, 18, 18, Draw::Button, Face::Hover, "SD"},
    {kPanelKeys[26].flat, 18, 18, Draw::Button, Face::Normal, "VC"},
    {kPanelKeys[26].focus, 18, 18, Draw::Button, Face::Hover, "VC"},
    {kPanelKeys[27].flat, 18, 18, Draw::Button, Face::Normal, "LV"},
    {kPanelKeys[27].focus, 18, 18, Draw::Button, Face::Hover, "LV"},
    {kPanelKeys[28].flat, 18, 18, Draw::Button, Face::Normal, "QD"},
    {kPanelKeys[28].focus, 18, 18, Draw::Button, Face::Hover, "QD"},
    {kPanelKeys[29].flat, 18, 18, Draw::Button, Face::Normal, "FZ"},
    {kPanelKeys[29].focus, 18, 18, Draw::Button, Face::Hover, "FZ"},
    {kPanelKeys[30].flat, 26, 26, Draw::Button, Face::Normal, "Z+"},
    {kPanelKeys[30].focus, 26, 26, Draw::Button, Face::Hover, "Z+"},
    {kPanelKeys[31].flat, 26, 26, Draw::Button, Face::Normal, "Z−"},
    {kPanelKeys[31].focus, 26, 26, Draw::Button, Face::Hover, "Z−"},
    {kPanelKeys[32].flat, 26, 26, Draw::Button, Face::Normal, "F+"},
    {kPanelKeys[32].focus, 26, 26, Draw::Button, Face::Hover, "F+"},
    {kPanelKeys[33].flat, 26, 26, Draw::Button, Face::Normal, "F−"},
    {kPanelKeys[33].focus, 26, 26, Draw::Button, Face::Hover, "F−"},
    {kPanelKeys[34].flat, 18, 18, Draw::Button, Face::Normal, "+"},
    {kPanelKeys[34].focus, 18, 18, Draw::Button, Face::Hover, "+"},
    {kPanelKeys[35].flat, 18, 18, Draw::Button, Face::Normal, "−"},
    {kPanelKeys[35].focus, 18, 18, Draw::Button, Face::Hover, "−"},
    {kPanelKeys[36].flat, 18, 18, Draw::Button, Face::Normal, "RR"},
    {kPanelKeys[36].focus, 18, 18, Draw::Button, Face::Hover, "RR"},
    {kPanelKeys[37].flat, 18, 18, Draw::Button, Face::Normal, "reboot"},
    {kPanelKeys[37].focus, 18, 18, Draw::Button, Face::Hover, "reboot"},
    {kPanelKeys[38].flat, 18, 18, Draw::Button, Face::Normal, "back"},
    {kPanelKeys[38].focus, 18, 18, Draw::Button, Face::Hover, "back"},
    {kPanelKeys[39].flat, 18, 18, Draw::Button, Face::Normal, "EN"},
    {kPanelKeys[39].focus, 18, 18, Draw::Button, Face::Hover, "EN"},
    {kPanelKeys[40].flat, 18, 18, Draw::Button, Face::Normal, "RS"},
    {kPanelKeys[40].focus, 18, 18, Draw::Button, Face::Hover, "RS"},
    {kPanelKeys[41].flat, 18, 18, Draw::Button, Face::Normal, "RC"},
    {kPanelKeys[41].focus, 18, 18, Draw::Button, Face::Hover, "RC"},
    {kPanelKeys[62].flat, 18, 18, Draw::Button, Face::Normal, "Z↑"},
    {kPanelKeys[62].focus, 18, 18, Draw::Button, Face::Hover, "Z↑"},
    {kPanelKeys[63].flat, 18, 18, Draw::Button, Face::Normal, "Z↓"},
    {kPanelKeys[63].focus, 18, 18, Draw::Button, Face::Hover, "Z↓"},
    {kPanelKeys[64].flat, 18, 18, Draw::Button, Face::Normal, "DZ"},
    {kPanelKeys[64].focus, 18, 18, Draw::Button, Face::Hover, "DZ"},
    {kPanelKeys[65].flat, 18, 18, Draw::Button, Face::Normal, "ST"},
    {kPanelKeys[65].focus, 18, 18, Draw::Button, Face::Hover, "ST"},
    {kPanelKeys[66].flat, 18, 18, Draw::Button, Face::Normal, "SQ"},
    {kPanelKeys[66].focus, 18, 18, Draw::Button, Face::Hover, "SQ"},
    {kPanelEightCut.flat, 18, 18, Draw::Button, Face::Normal, "grid8"},
    {kPanelEightCut.focus, 18, 18, Draw::Button, Face::Hover, "grid8"},
    {kPanelDvrKeys[0][0].flat, 24, 24, Draw::Button, Face::Normal, "zoom"},
    {kPanelDvrKeys[0][0].focus, 24, 24, Draw::Button, Face::Hover, "zoom"},
    {kPanelDvrKeys[0][0].selected, 24, 24, Draw::Button, Face::Disabled, "zoom"},
    {kPanelDvrKeys[0][1].flat, 24, 24, Draw::Button, Face::Normal, "select"},
    {kPanelDvrKeys[0][1].focus, 24, 24, Draw::Button, Face::Hover, "select"},
    {kPanelDvrKeys[0][1].selected, 24, 24, Draw::Button, Face::Disabled, "select"},
    {kPanelDvrKeys[0][2].flat, 24, 24, Draw::Button, Face::Normal, "lock"},
    {kPanelDvrKeys[0][2].focus, 24, 24, Draw::Button, Face::Hover, "lock"},
    {kPanelDvrKeys[0][2].selected, 24, 24, Draw::Button, Face::Disabled, "lock"},
    {kPanelDvrKeys[0][3].flat, 24, 24, Draw::Button, Face::Normal, "search"},
    {kPanelDvrKeys[0][3].focus, 24, 24, Draw::Button, Face::Hover, "search"},
    {kPanelDvrKeys[0][3].selected, 24, 24, Draw::Button, Face::Disabled, "search"},
    {kPanelDvrKeys[0][4].flat, 24, 24, Draw::Button, Face::Normal, "enter"},
    {kPanelDvrKeys[0][4].focus, 24, 24, Draw::Button, Face::Hover, "enter"},
    {kPanelDvrKeys[0][4].selected, 24, 24, Draw::Button, Face::Disabled, "enter"},
    {kPanelDvrKeys[0][5].flat, 24, 24, Draw::Button, Face::Normal, "stop"},
    {kPanelDvrKeys[0][5].focus, 24, 24, Draw::Button, Face::Hover, "stop"},
    {kPanelDvrKeys[0][5].selected, 24, 24, Draw::Button, Face::Disabled, "stop"},
    {kPanelDvrKeys[0][6].flat, 24, 24, Draw::Button, Face::Normal, "record"},
    {kPanelDvrKeys[0][6].focus, 24, 24, Draw::Button, Face::Hover, "record"},
    {kPanelDvrKeys[0][6].selected, 24, 24, Draw::Button, Face::Disabled, "record"},
    {kPanelDvrKeys[0][7].flat, 24, 24, Draw::Button, Face::Normal, "rew"},
    {kPanelDvrKeys[0][7].focus, 24, 24, Draw::Button, Face::Hover, "rew"},
    {kPanelDvrKeys[0][7].selected, 24, 24, Draw::Button, Face::Disabled, "rew"},
    {kPanelDvrKeys[0][8].flat, 24, 24, Draw::Button, Face::Normal, "fast"},
    {kPanelDvrKeys[0][8].focus, 24, 24, Draw::Button, Face::Hover, "fast"},
    {kPanelDvrKeys[0][8].selected, 24, 24, Draw::Button, Face::Disabled, "fast"},
    {kPanelDvrKeys[0][9].flat, 24, 24, Draw::Button, Face::Normal, "pause"},
    {kPanelDvrKeys[0][9].focus, 24, 24, Draw::Button, Face::Hover, "pause"},
    {kPanelDvrKeys[0][9].selected, 24, 24, Draw::Button, Face::Disabled, "pause"},
    {kPanelDvrKeys[0][10].flat, 24, 24, Draw::Button, Face::Normal, "slow"},
    {kPanelDvrKeys[0][10].focus, 24, 24, Draw::Button, Face::Hover, "slow"},
    {kPanelDvrKeys[0][10].selected, 24, 24, Draw::Button, Face::Disabled, "slow"},
    {kPanelDvrKeys[0][11].flat, 24, 24, Draw::Button, Face::Normal, "play"},
    {kPanelDvrKeys[0][11].focus, 24, 24, Draw::Button, Face::Hover, "play"},
    {kPanelDvrKeys[0][11].selected, 24, 24, Draw::Button, Face::Disabled, "play"},
    {kPanelDvrKeys[1][0].flat, 18, 18, Draw::Button, Face::Normal, "zoom"},
    {kPanelDvrKeys[1][0].focus, 18, 18, Draw::Button, Face::Hover, "zoom"},
    {kPanelDvrKeys[1][0].selected, 18, 18, Draw::Button, Face::Disabled, "zoom"},
    {kPanelDvrKeys[1][1].flat, 18, 18, Draw::Button, Face::Normal, "select"},
    {kPanelDvrKeys[1][1].focus, 18, 18, Draw::Button, Face::Hover, "select"},
    {kPanelDvrKeys[1][1].selected, 18, 18, Draw::Button, Face::Disabled, "select"},
    {kPanelDvrKeys[1][2].flat, 18, 18, Draw::Button, Face::Normal, "lock"},
    {kPanelDvrKeys[1][2].focus, 18, 18, Draw::Button, Face::Hover, "lock"},
    {kPanelDvrKeys[1][2].selected, 18, 18, Draw::Button, Face::Disabled, "lock"},
    {kPanelDvrKeys[1][3].flat, 18, 18, Draw::Button, Face::Normal, "search"},
    {kPanelDvrKeys[1][3].focus, 18, 18, Draw::Button, Face::Hover, "search"},
    {kPanelDvrKeys[1][3].selected, 18, 18, Draw::Button, Face::Disabled, "search"},
    {kPanelDvrKeys[1][4].flat, 18, 18, Draw::Button, Face::Normal, "enter"},
    {kPanelDvrKeys[1][4].focus, 18, 18, Draw::Button, Face::Hover, "enter"},
    {kPanelDvrKeys[1][4].selected, 18, 18, Draw::Button, Face::Disabled, "enter"},
    {kPanelDvrKeys[1][5].flat, 18, 18, Draw::Button, Face::Normal, "stop"},
    {kPanelDvrKeys[1][5].focus, 18, 18, Draw::Button, Face::Hover, "stop"},
    {kPanelDvrKeys[1][5].selected, 18, 18, Draw::Button, Face::Disabled, "stop"},
    {kPanelDvrKeys[1][6].flat, 18, 18, Draw::Button, Face::Normal, "record"},
    {kPanelDvrKeys[1][6].focus, 18, 18, Draw::Button, Face::Hover, "record"},
    {kPanelDvrKeys[1][6].selected, 18, 18, Draw::Button, Face::Disabled, "record"},
    {kPanelDvrKeys[1][7].flat, 18, 18, Draw::Button, Face::Normal, "rew"},
    {kPanelDvrKeys[1][7].focus, 18, 18, Draw::Button, Face::Hover, "rew"},
    {kPanelDvrKeys[1][7].selected, 18, 18, Draw::Button, Face::Disabled, "rew"},
    {kPanelDvrKeys[1][8].flat, 18, 18, Draw::Button, Face::Normal, "fast"},
    {kPanelDvrKeys[1][8].focus, 18, 18, Draw::Button, Face::Hover, "fast"},
    {kPanelDvrKeys[1][8].selected, 18, 18, Draw::Button, Face::Disabled, "fast"},
    {kPanelDvrKeys[1][9].flat, 18, 18, Draw::Button, Face::Normal, "pause"},
    {kPanelDvrKeys[1][9].focus, 18, 18, Draw::Button, Face::Hover, "pause"},
    {kPanelDvrKeys[1][9].selected, 18, 18, Draw::Button, Face::Disabled, "pause"},
    {kPanelDvrKeys[1][10].flat, 18, 18, Draw::Button, Face::Normal, "slow"},
    {kPanelDvrKeys[1][10].focus, 18, 18, Draw::Button, Face::Hover, "slow"},
    {kPanelDvrKeys[1][10].selected, 18, 18, Draw::Button, Face::Disabled, "slow"},
    {kPanelDvrKeys[1][11].flat, 18, 18, Draw::Button, Face::Normal, "play"},
    {kPanelDvrKeys[1][11].focus, 18, 18, Draw::Button, Face::Hover, "play"},
    {kPanelDvrKeys[1][11].selected, 18, 18, Draw::Button, Face::Disabled, "play"},
    {kPanelDirections[0][0].flat, 21, 23, Draw::Button, Face::Normal, "left"},
    {kPanelDirections[0][0].focus, 21, 23, Draw::Button, Face::Hover, "left"},
    {kPanelDirections[0][1].flat, 21, 23, Draw::Button, Face::Normal, "up"},
    {kPanelDirections[0][1].focus, 21, 23, Draw::Button, Face::Hover, "up"},
    {kPanelDirections[0][2].flat, 21, 23, Draw::Button, Face::Normal, "MN"},
    {kPanelDirections[0][2].focus, 21, 23, Draw::Button, Face::Hover, "MN"},
    {kPanelDirections[0][3].flat, 21, 23, Draw::Button, Face::Normal, "down"},
    {kPanelDirections[0][3].focus, 21, 23, Draw::Button, Face::Hover, "down"},
    {kPanelDirections[0][4].flat, 21, 23, Draw::Button, Face::Normal, "right"},
    {kPanelDirections[0][4].focus, 21, 23, Draw::Button, Face::Hover, "right"},
    {kPanelDirections[1][0].flat, 21, 23, Draw::Button, Face::Normal, "left"},
    {kPanelDirections[1][0].focus, 21, 23, Draw::Button, Face::Hover, "left"},
    {kPanelDirections[1][1].flat, 21, 23, Draw::Button, Face::Normal, "up"},
    {kPanelDirections[1][1].focus, 21, 23, Draw::Button, Face::Hover, "up"},
    {kPanelDirections[1][2].flat, 21, 23, Draw::Button, Face::Normal, "MN"},
    {kPanelDirections[1][2].focus, 21, 23, Draw::Button, Face::Hover, "MN"},
    {kPanelDirections[1][3].flat, 21, 23, Draw::Button, Face::Normal, "down"},
    {kPanelDirections[1][3].focus, 21, 23, Draw::Button, Face::Hover, "down"},
    {kPanelDirections[1][4].flat, 21, 23, Draw::Button, Face::Normal, "right"},
    {kPanelDirections[1][4].focus, 21, 23, Draw::Button, Face::Hover, "right"},
    {kPanelDirections[2][0].flat, 21, 23, Draw::Button, Face::Normal, "left"},
    {kPanelDirections[2][0].focus, 21, 23, Draw::Button, Face::Hover, "left"},
    {kPanelDirections[2][1].flat, 21, 23, Draw::Button, Face::Normal, "up"},
    {kPanelDirections[2][1].focus, 21, 23, Draw::Button, Face::Hover, "up"},
    {kPanelDirections[2][2].flat, 21, 23, Draw::Button, Face::Normal, "MN"},
    {kPanelDirections[2][2].focus, 21, 23, Draw::Button, Face::Hover, "MN"},
    {kPanelDirections[2][3].flat, 21, 23, Draw::Button, Face::Normal, "down"},
    {kPanelDirections[2][3].focus, 21, 23, Draw::Button, Face::Hover, "down"},
    {kPanelDirections[2][4].flat, 21, 23, Draw::Button, Face::Normal, "right"},
    {kPanelDirections[2][4].focus, 21, 23, Draw::Button, Face::Hover, "right"},
    {kPanelDirections[3][0].flat, 21, 23, Draw::Button, Face::Normal, "left"},
    {kPanelDirections[3][0].focus, 21, 23, Draw::Button, Face::Hover, "left"},
    {kPanelDirections[3][1].flat, 21, 23, Draw::Button, Face::Normal, "up"},
    {kPanelDirections[3][1].focus, 21, 23, Draw::Button, Face::Hover, "up"},
    {kPanelDirections[3][2].flat, 21, 23, Draw::Button, Face::Normal, "MN"},
    {kPanelDirections[3][2].focus, 21, 23, Draw::Button, Face::Hover, "MN"},
    {kPanelDirections[3][3].flat, 21, 23, Draw::Button, Face::Normal, "down"},
    {kPanelDirections[3][3].focus, 21, 23, Draw::Button, Face::Hover, "down"},
    {kPanelDirections[3][4].flat, 21, 23, Draw::Button, Face::Normal, "right"},
    {kPanelDirections[3][4].focus, 21, 23, Draw::Button, Face::Hover, "right"},
    {kPanelTurbo[0], 35, 14, Draw::Button, Face::Normal, "T-"},
    {kPanelTurbo[1], 35, 14, Draw::Button, Face::Hover, "T-"},
    {kPanelTurbo[2], 35, 14, Draw::Button, Face::Normal, "T+"},
    {kPanelTurbo[3], 35, 14, Draw::Button, Face::Hover, "T+"},
    {kPanelPtzControl[0], 35, 14, Draw::Button, Face::Normal, "PZ-"},
    {kPanelPtzControl[1], 35, 14, Draw::Button, Face::Hover, "PZ-"},
    {kPanelPtzControl[2], 35, 14, Draw::Button, Face::Normal, "PZ+"},
    {kPanelPtzControl[3], 35, 14, Draw::Button, Face::Hover, "PZ+"},
    {kPanelRetr[0], 35, 14, Draw::Button, Face::Normal, "RT-"},
    {kPanelRetr[1], 35, 14, Draw::Button, Face::Hover, "RT-"},
    {kPanelRetr[2], 35, 14, Draw::Button, Face::Normal, "RT+"},
    {kPanelRetr[3], 35, 14, Draw::Button, Face::Hover, "RT+"},
    {kPanelActionPreset[0], 35, 14, Draw::Button, Face::Normal, "ACT"},
    {kPanelActionPreset[1], 35, 14, Draw::Button, Face::Hover, "ACT"},
    {kPanelActionPreset[2], 35, 14, Draw::Button, Face::Normal, "PRE"},
    {kPanelActionPreset[3], 35, 14, Draw::Button, Face::Hover, "PRE"},

    // Channel strip: entry 0 40 x 28, channels 35 x 28, scroll buttons 9 x 16. The "Enable"
    // faces show the channel on show, the "Disable" faces the others.
    {kStripChannelFaces[0][0], 40, 28, Draw::Button, Face::Chosen, "DVR"},
    {kStripChannelFaces[0][1], 40, 28, Draw::Button, Face::ChosenHover, "DVR"},
    {kStripChannelFaces[0][2], 40, 28, Draw::Button, Face::Normal, "DVR"},
    {kStripChannelFaces[0][3], 40, 28, Draw::Button, Face::Hover, "DVR"},
    {kStripChannelFaces[1][0], 35, 28, Draw::Button, Face::Chosen, "CH1"},
    {kStripChannelFaces[1][1], 35, 28, Draw::Button, Face::ChosenHover, "CH1"},
    {kStripChannelFaces[1][2], 35, 28, Draw::Button, Face::Normal, "CH1"},
    {kStripChannelFaces[1][3], 35, 28, Draw::Button, Face::Hover, "CH1"},
    {kStripChannelFaces[2][0], 35, 28, Draw::Button, Face::Chosen, "CH2"},
    {kStripChannelFaces[2][1], 35, 28, Draw::Button, Face::ChosenHover, "CH2"},
    {kStripChannelFaces[2][2], 35, 28, Draw::Button, Face::Normal, "CH2"},
    {kStripChannelFaces[2][3], 35, 28, Draw::Button, Face::Hover, "CH2"},
    {kStripChannelFaces[3][0], 35, 28, Draw::Button, Face::Chosen, "CH3"},
    {kStripChannelFaces[3][1], 35, 28, Draw::Button, Face::ChosenHover, "CH3"},
    {kStripChannelFaces[3][2], 35, 28, Draw::Button, Face::Normal, "CH3"},
    {kStripChannelFaces[3][3], 35, 28, Draw::Button, Face::Hover, "CH3"},
    {kStripChannelFaces[4][0], 35, 28, Draw::Button, Face::Chosen, "CH4"},
    {kStripChannelFaces[4][1], 35, 28, Draw::Button, Face::ChosenHover, "CH4"},
    {kStripChannelFaces[4][2], 35, 28, Draw::Button, Face::Normal, "CH4"},
    {kStripChannelFaces[4][3], 35, 28, Draw::Button, Face::Hover, "CH4"},
    {kStripChannelFaces[5][0], 35, 28, Draw::Button, Face::Chosen, "CH5"},
    {kStripChannelFaces[5][1], 35, 28, Draw::Button, Face::ChosenHover, "CH5"},
    {kStripChannelFaces[5][2], 35, 28, Draw::Button, Face::Normal, "CH5"},
    {kStripChannelFaces[5][3], 35, 28, Draw::Button, Face::Hover, "CH5"},
    {kStripChannelFaces[6][0], 35, 28, Draw::Button, Face::Chosen, "CH6"},
    {kStripChannelFaces[6][1], 35, 28, Draw::Button, Face::ChosenHover, "CH6"},
    {kStripChannelFaces[6][2], 35, 28, Draw::Button, Face::Normal, "CH6"},
    {kStripChannelFaces[6][3], 35, 28, Draw::Button, Face::Hover, "CH6"},
    {kStripChannelFaces[7][0], 35, 28, Draw::Button, Face::Chosen, "CH7"},
    {kStripChannelFaces[7][1], 35, 28, Draw::Button, Face::ChosenHover, "CH7"},
    {kStripChannelFaces[7][2], 35, 28, Draw::Button, Face::Normal, "CH7"},
    {kStripChannelFaces[7][3], 35, 28, Draw::Button, Face::Hover, "CH7"},
    {kStripChannelFaces[8][0], 35, 28, Draw::Button, Face::Chosen, "CH8"},
    {kStripChannelFaces[8][1], 35, 28, Draw::Button, Face::ChosenHover, "CH8"},
    {kStripChannelFaces[8][2], 35, 28, Draw::Button, Face::Normal, "CH8"},
    {kStripChannelFaces[8][3], 35, 28, Draw::Button, Face::Hover, "CH8"},
    {kStripChannelFaces[9][0], 35, 28, Draw::Button, Face::Chosen, "CH9"},
    {kStripChannelFaces[9][1], 35, 28, Draw::Button, Face::ChosenHover, "CH9"},
    {kStripChannelFaces[9][2], 35, 28, Draw::Button, Face::Normal, "CH9"},
    {kStripChannelFaces[9][3], 35, 28, Draw::Button, Face::Hover, "CH9"},
    {kStripChannelFaces[10][0], 35, 28, Draw::Button, Face::Chosen, "CH10"},
    {kStripChannelFaces[10][1], 35, 28, Draw::Button, Face::ChosenHover, "CH10"},
    {kStripChannelFaces[10][2], 35, 28, Draw::Button, Face::Normal, "CH10"},
    {kStripChannelFaces[10][3], 35, 28, Draw::Button, Face::Hover, "CH10"},
    {kStripChannelFaces[11][0], 35, 28, Draw::Button, Face::Chosen, "CH11"},
    {kStripChannelFaces[11][1], 35, 28, Draw::Button, Face::ChosenHover, "CH11"},
    {kStripChannelFaces[11][2], 35, 28, Draw::Button, Face::Normal, "CH11"},
    {kStripChannelFaces[11][3], 35, 28, Draw::Button, Face::Hover, "CH11"},
    {kStripChannelFaces[12][0], 35, 28, Draw::Button, Face::Chosen, "CH12"},
    {kStripChannelFaces[12][1], 35, 28, Draw::Button, Face::ChosenHover, "CH12"},
    {kStripChannelFaces[12][2], 35, 28, Draw::Button, Face::Normal, "CH12"},
    {kStripChannelFaces[12][3], 35, 28, Draw::Button, Face::Hover, "CH12"},
    {kStripChannelFaces[13][0], 35, 28, Draw::Button, Face::Chosen, "CH13"},
    {kStripChannelFaces[13][1], 35, 28, Draw::Button, Face::ChosenHover, "CH13"},
    {kStripChannelFaces[13][2], 35, 28, Draw::Button, Face::Normal, "CH13"},
    {kStripChannelFaces[13][3], 35, 28, Draw::Button, Face::Hover, "CH13"},
    {kStripChannelFaces[14][0], 35, 28, Draw::Button, Face::Chosen, "CH14"},
    {kStripChannelFaces[14][1], 35, 28, Draw::Button, Face::ChosenHover, "CH14"},
    {kStripChannelFaces[14][2], 35, 28, Draw::Button, Face::Normal, "CH14"},
    {kStripChannelFaces[14][3], 35, 28, Draw::Button, Face::Hover, "CH14"},
    {kStripChannelFaces[15][0], 35, 28, Draw::Button, Face::Chosen, "CH15"},
    {kStripChannelFaces[15][1], 35, 28, Draw::Button, Face::ChosenHover, "CH15"},
    {kStripChannelFaces[15][2], 35, 28, Draw::Button, Face::Normal, "CH15"},
    {kStripChannelFaces[15][3], 35, 28, Draw::Button, Face::Hover, "CH15"},
    {kStripChannelFaces[16][0], 35, 28, Draw::Button, Face::Chosen, "CH16"},
    {kStripChannelFaces[16][1], 35, 28, Draw::Button, Face::ChosenHover, "CH16"},
    {kStripChannelFaces[16][2], 35, 28, Draw::Button, Face::Normal, "CH16"},
    {kStripChannelFaces[16][3], 35, 28, Draw::Button, Face::Hover, "CH16"},
    {kStripScrollFaces[0][0], 9, 16, Draw::Button, Face::Normal, "page-left"},
    {kStripScrollFaces[0][2], 9, 16, Draw::Button, Face::Pressed, "page-left"},
    {kStripScrollFaces[1][0], 9, 16, Draw::Button, Face::Normal, "page-right"},
    {kStripScrollFaces[1][2], 9, 16, Draw::Button, Face::Pressed, "page-right"},
    // Function panel: 26 x 26.
    {kFunctionFaces[0][0], 26, 26, Draw::Button, Face::Normal, "link"},
    {kFunctionFaces[0][1], 26, 26, Draw::Button, Face::Hover, "link"},
    {kFunctionFaces[0][2], 26, 26, Draw::Button, Face::Normal, "unlink"},
    {kFunctionFaces[0][3], 26, 26, Draw::Button, Face::Hover, "unlink"},
    {kFunctionDisabledFaces[0][0], 26, 26, Draw::Button, Face::Disabled, "link"},
    {kFunctionDisabledFaces[0][2], 26, 26, Draw::Button, Face::Disabled, "unlink"},
    {kFunctionFaces[1][0], 26, 26, Draw::Button, Face::Normal, "320"},
    {kFunctionFaces[1][1], 26, 26, Draw::Button, Face::Hover, "320"},
    {kFunctionFaces[1][2], 26, 26, Draw::Button, Face::Normal, "640"},
    {kFunctionFaces[1][3], 26, 26, Draw::Button, Face::Hover, "640"},
    {kFunctionDisabledFaces[1][0], 26, 26, Draw::Button, Face::Disabled, "320"},
    {kFunctionDisabledFaces[1][2], 26, 26, Draw::Button, Face::Disabled, "640"},
    {kFunctionFaces[2][0], 26, 26, Draw::Button, Face::Normal, "HI"},
    {kFunctionFaces[2][1], 26, 26, Draw::Button, Face::Hover, "MID"},
    {kFunctionFaces[2][2], 26, 26, Draw::Button, Face::Normal, "MID"},
    {kFunctionFaces[2][3], 26, 26, Draw::Button, Face::Hover, "LO"},
    {kFunctionFaces[2][4], 26, 26, Draw::Button, Face::Normal, "LO"},
    {kFunctionFaces[2][5], 26, 26, Draw::Button, Face::Hover, "HI"},
    {kFunctionDisabledFaces[2][0], 26, 26, Draw::Button, Face::Disabled, "HI"},
    {kFunctionDisabledFaces[2][2], 26, 26, Draw::Button, Face::Disabled, "MID"},
    {kFunctionDisabledFaces[2][4], 26, 26, Draw::Button, Face::Disabled, "LO"},
    {kFunctionFaces[3][0], 26, 26, Draw::Button, Face::Normal, "COL"},
    {kFunctionFaces[3][1], 26, 26, Draw::Button, Face::Hover, "COL"},
    {kFunctionDisabledFaces[3][0], 26, 26, Draw::Button, Face::Disabled, "COL"},
    {kFunctionFaces[4][0], 26, 26, Draw::Button, Face::Normal, "snapshot"},
    {kFunctionFaces[4][1], 26, 26, Draw::Button, Face::Hover, "snapshot"},
    {kFunctionFaces[4][2], 26, 26, Draw::Button, Face::Pressed, "snapshot"},
    {kFunctionDisabledFaces[4][0], 26, 26, Draw::Button, Face::Disabled, "snapshot"},
    {kFunctionFaces[5][0], 26, 26, Draw::Button, Face::Normal, "REC"},
    {kFunctionFaces[5][1], 26, 26, Draw::Button, Face::Hover, "REC"},
    {kFunctionFaces[5][2], 26, 26, Draw::Button, Face::Normal, "recording"},
    {kFunctionFaces[5][3], 26, 26, Draw::Button, Face::Hover, "recording"},
    {kFunctionDisabledFaces[5][0], 26, 26, Draw::Button, Face::Disabled, "REC"},
    {kFunctionFaces[6][0], 26, 26, Draw::Button, Face::Normal, "gear"},
    {kFunctionFaces[6][1], 26, 26, Draw::Button, Face::Hover, "gear"},
    {kFunctionDisabledFaces[6][0], 26, 26, Draw::Button, Face::Disabled, "gear"},
    // Colour pop-up: frame pieces at the sizes of their rectangles, buttons 88 x 25 and
    // 44 x 25, icons 20 x 20 (the close box uses the main window's close faces).
    {kColorFrame[0], 10, 32, Draw::FrameBand, Face::Normal, "top-left"},
    {kColorFrame[1], 10, 32, Draw::FrameBand, Face::Normal, "top-right"},
    {kColorFrame[2], 284, 32, Draw::FrameBand, Face::Normal, "top"},
    {kColorFrame[3], 10, 151, Draw::FrameBand, Face::Normal, "left"},
    {kColorFrame[4], 10, 151, Draw::FrameBand, Face::Normal, "right"},
    {kColorFrame[5], 10, 13, Draw::FrameBand, Face::Normal, "bottom-left"},
    {kColorFrame[6], 10, 13, Draw::FrameBand, Face::Normal, "bottom-right"},
    {kColorFrame[7], 284, 13, Draw::FrameBand, Face::Normal, "bottom"},
    {kColorFrame[8], 21, 15, Draw::Icon, Face::Normal, "VX"},
    {kColorButtons[0].flat, 88, 25, Draw::Button, Face::Normal, "Apply"},
    {kColorButtons[0].focus, 88, 25, Draw::Button, Face::Hover, "Apply"},
    {kColorButtons[1].flat, 44, 25, Draw::Button, Face::Normal, "OK"},
    {kColorButtons[1].focus, 44, 25, Draw::Button, Face::Hover, "OK"},
    {kColorButtons[2].flat, 88, 25, Draw::Button, Face::Normal, "Default"},
    {kColorButtons[2].focus, 88, 25, Draw::Button, Face::Hover, "Default"},
    {kColorIcons[0], 20, 20, Draw::Icon, Face::Normal, "sun"},
    {kColorIcons[1], 20, 20, Draw::Icon, Face::Normal, "contrast"},
    {kColorIcons[2], 20, 20, Draw::Icon, Face::Normal, "hue"},

    // Camera control bar: the background at the bar's size, buttons 30 x 30.
    {kCameraBarBackground, 45, 300, Draw::Background, Face::Normal, ""},
    {kCameraZoomFaces[0][0], 30, 30, Draw::Button, Face::Normal, "ALL"},
    {kCameraZoomFaces[0][1], 30, 30, Draw::Button, Face::Pressed, "ALL"},
    {kCameraZoomFaces[1][0], 30, 30, Draw::Button, Face::Normal, "LT"},
    {kCameraZoomFaces[1][1], 30, 30, Draw::Button, Face::Pressed, "LT"},
    {kCameraZoomFaces[2][0], 30, 30, Draw::Button, Face::Normal, "RT"},
    {kCameraZoomFaces[2][1], 30, 30, Draw::Button, Face::Pressed, "RT"},
    {kCameraZoomFaces[3][0], 30, 30, Draw::Button, Face::Normal, "LB"},
    {kCameraZoomFaces[3][1], 30, 30, Draw::Button, Face::Pressed, "LB"},
    {kCameraZoomFaces[4][0], 30, 30, Draw::Button, Face::Normal, "RB"},
    {kCameraZoomFaces[4][1], 30, 30, Draw::Button, Face::Pressed, "RB"},
    {kCameraZoomFaces[5][0], 30, 30, Draw::Button, Face::Normal, "CN"},
    {kCameraZoomFaces[5][1], 30, 30, Draw::Button, Face::Pressed, "CN"},
    {kCameraMirrorButtons[0].flat, 30, 30, Draw::Button, Face::Normal, "HR"},
    {kCameraMirrorButtons[0].focus, 30, 30, Draw::Button, Face::Pressed, "HR"},
    {kCameraMirrorButtons[1].flat, 30, 30, Draw::Button, Face::Normal, "VR"},
    {kCameraMirrorButtons[1].focus, 30, 30, Draw::Button, Face::Pressed, "VR"},
};

} // namespace vexlo::skins
