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
};

} // namespace vexlo::skins
