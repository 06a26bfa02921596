// The main window's constant tables and the decisions made over them, as plain
// data: the 18 layout rows with their four frames, the layout family of a mode,
// the four user classes, where each button goes and whether it shows, which
// skin files each button and each layout family get, the status texts of the
// re-login, the info-area line and the bevel around the video. The window
// applies the results to its widgets.
#pragma once

#include "liveview/rtph.h"
#include "mainwnd/core/button_descriptor.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexlo {

// ---- Layout rows ----

// A rectangle as the tables give it: right and bottom exclusive.
struct LtrbRect {
    uint16_t left;
    uint16_t top;
    uint16_t right;
    uint16_t bottom;
};

struct LayoutRow {
    LtrbRect rcWindow;         // window, control panel folded
    LtrbRect rcWindowUnfolded; // window, control panel unfolded
    LtrbRect rcBackground;     // where the folded background is drawn
    LtrbRect rcVideo;          // video area
    LtrbRect rcStatus;         // status-bar area
    struct {
        uint16_t width, height, right, top;
    } PowerButton;
    struct {
        uint16_t left, top, width, height;
    } UnfoldButton, FoldButton;
    struct {
        uint16_t left, top, width, height, gap;
    } TitleButtons;
    struct {
        uint16_t x, y;
    } ptInfoArea;
    LtrbRect rcIndicator; // stream indicator picture
};

inline constexpr int kLayoutModeCount = 18;
extern const std::array<LayoutRow, kLayoutModeCount> LayoutTable;

// Layout families, the index of every per-family rectangle and bitmap group.
enum : uint8_t {
    kFamilyNtscVga = 0,
    kFamilyNtscQvga = 1,
    kFamilyPalVga = 2,
    kFamilyPalQvga = 3,
};

// The row of `mode`; a mode outside the table gives row 0.
const LayoutRow &LayoutRowOf(uint16_t mode);
// The mode modulo 6, with 4 taken as 1 and 5 as 3.
uint8_t LayoutFamilyOfMode(uint16_t mode);

QRect ToQRect(const LtrbRect &r);
QRect TitleButtonRect(const LayoutRow &row, int k); // k = 0, 1, 2
QRect PowerButtonRect(const LayoutRow &row);
QRect UnfoldButtonRect(const LayoutRow &row);
QRect FoldButtonRect(const LayoutRow &row);
// The info area: (x, y) to (x + 120, y + 14).
QRect InfoAreaRect(const LayoutRow &row);
// What a status change repaints: the status bar and, on its line, everything to
// the window's right edge, where the online-user count is written beyond the
// bar's end (right of `rcIndicator`).
QRect StatusAreaRect(const LayoutRow &row);
// The same with its right and bottom edges included (the pointer test).
bool InInfoArea(const LayoutRow &row, int x, int y);

// ---- User classes ----

inline constexpr int kUserClassControls = 9;

struct UserClassRow {
    uint8_t byClass;
    uint8_t byRank;
    uint8_t bySecondRank;
    uint32_t dwNameId;
    uint32_t dwCount; // controls that the start applies
    std::array<uint32_t, kUserClassControls> dwControlId;
    std::array<uint32_t, kUserClassControls> dwEnable;
};

inline constexpr int kUserClassCount = 4;
extern const std::array<UserClassRow, kUserClassCount> UserClassTable;

// The row of `userClass`; a class outside the table gives the last row
// (NORMAL USER, the fewest rights but the guest's).
const UserClassRow &UserClassRowOf(uint8_t userClass);
// The BDF_HIGH_USER test: rank 30 or more.
bool PassesHighUser(uint8_t userClass);
// The class's flag for `controlId` (1 enabled); 0 for a control not in the row.
uint32_t UserClassFlag(uint8_t userClass, uint32_t controlId);

// ---- Button placement ----

struct LayoutInputs {
    uint16_t mode = 0;
    bool unfolded = false;
    const PanelDescriptors *descriptors = nullptr; // the current type's; null: no panel button
    uint16_t userLevel = 0;
    uint8_t userClass = 0;
    bool multiChannel = false;
};

struct PanelButtonPlan {
    bool place = false;   // move to `rect` and apply `visible` and `enabled`; else hide only
    QRect rect;
    bool visible = false;
    bool enabled = false;
};

struct LayoutPlan {
    QRect window; // the window's size (top-left 0, 0)
    std::array<QRect, 3> titleButtons;
    QRect power;
    QRect unfold;
    QRect fold;
    std::array<PanelButtonPlan, kPanelButtonCount> panel;
    bool hidePtzControl = false; // control 8312 hidden on a multi-channel device
};

LayoutPlan PlanLayout(const LayoutInputs &in);

// ---- Skin files ----

// What one LoadButtonBitmap call loads: nothing, the three-image form or the
// two-state form. Names point into constant tables.
struct FaceLoad {
    enum class Form { None, Three, States };
    Form form = Form::None;
    const char *flat = "";
    const char *focus = "";
    const char *selected = "";
    std::array<std::array<const char *, 2>, 2> states{}; // {state, hover} x 2
    uint16_t style = 0;
};

inline constexpr std::array<int, 8> kTurboKeys = {54, 55, 57, 58, 30, 31, 32, 33};

// Title-bar button k (0 minimise, 1 full screen, 2 close).
FaceLoad TitleButtonFaces(int k);
// The power button: its faces for class 0 only.
FaceLoad PowerButtonFaces(uint8_t userClass);
// The unfold (8192) and fold (8193) buttons of a family.
FaceLoad UnfoldButtonFaces(uint8_t family);
FaceLoad FoldButtonFaces(uint8_t family);
// The turbo faces of turbo key `index` (one of kTurboKeys) in `family`; PAL
// QVGA uses the NTSC QVGA direction set.
FaceLoad TurboFaces(int index, uint8_t family);
// The start-up pass for descriptor `d`: only an enabled button not yet loaded;
// push buttons by "Image Resolution" (0 NTSC VGA, else NTSC QVGA).
FaceLoad StartPanelFaces(const ButtonDescriptor &d, int32_t imageResolution, bool loaded);
// The layout family's pass for descriptor `index`: turbo faces for a turbo key
// while turbo is on; else a button with BDF_ALWAYS_SKIN, or enabled and not yet
// loaded, gets its faces for `family`.
FaceLoad FacesFor(int index, const ButtonDescriptor &d, uint8_t family, bool turbo, bool loaded);

// The window's own pictures in load order: for layout entries 4, 1, 0, 5, 3, 2
// the folded background, the unfolded background and the status bar, then the
// online-users icon and the alarm icon.
struct SkinPicture {
    enum Kind { Background, BackgroundUnfolded, StatusBar, OnlineIcon, AlarmIcon } kind;
    int entry; // layout mode modulo 6; -1 for the icons
    const char *name;
};
std::vector<SkinPicture> SkinPictureLoadOrder();

// ---- Status and info area ----

// WM_SHOWSTATUS: what code `code` with `wParam` asks for.
struct StatusAction {
    enum class Kind { None, Text, ConnectButton, InvalidateStatus };
    Kind kind = Kind::None;
    std::string text;  // Text
    int state = 0;     // ConnectButton: the connect button's face (0 connected, 1 disconnected)
};
StatusAction ShowStatusAction(intptr_t code, uintptr_t wParam);

// The info-area line: the device name or clock in yellow, or the dotted device
// address in cyan; nothing when neither applies.
struct InfoAreaLine {
    std::string text;
    uint32_t rgb = 0; // 0xRRGGBB
};
std::optional<InfoAreaLine> InfoAreaLineFor(bool familyA, const std::string &deviceName, bool showDeviceTime,
                                            const DeviceTime &time, const std::string &address);

// One bevel line, the end point excluded (as drawn on the device the tables
// were made for).
struct BevelLine {
    uint32_t rgb;
    QPoint from;
    QPoint to;
};
std::array<BevelLine, 8> BevelLines(const LtrbRect &video);
// The last point a line from `from` to `to` (excluded) covers.
QPoint LastPointOf(const BevelLine &line);

} // namespace vexlo
