/*
 * Holds the main window's constant geometry and user-right tables and turns them into plain
 * results: rectangles, a per-button placement plan, the skin files to load, status texts, the
 * info-area line and the video bevel. A layout mode picks one of 18 rows. The mode modulo 6 picks
 * one of four layout families, and the family then indexes each descriptor's rectangles and bitmap
 * groups. The functions read only their arguments and the constant tables, so the window may call
 * them in any order and apply what they return to its widgets.
 */
#include "mainwnd/main_layout.h"

#include "core/helpers.h"
#include "ui/shape.h"
#include "ui/skin_manifest.h"
#include "ui/vtx_button.h"

#include <algorithm>
#include <cstdio>

namespace vexlo {

namespace {

// What a frame gives every row of it: all but the video and status areas.
struct Frame {
    // These rectangles are in the tables' left, top, right, bottom form and are converted with
    // RectLTRB when used.
    LtrbRect rcWindow, rcWindowUnfolded, rcBackground;
    decltype(LayoutRow::PowerButton) power;
    decltype(LayoutRow::UnfoldButton) unfold;
    decltype(LayoutRow::FoldButton) fold;
    decltype(LayoutRow::TitleButtons) title;
    decltype(LayoutRow::ptInfoArea) info;
    LtrbRect rcIndicator;
};

// There is one frame per video standard and size. The unfolded window is 72 taller here (680
// against 608), and the fold button sits the same 72 below the unfold button. In the small frames
// the difference is 95.
constexpr Frame kLargeNtsc = {{0, 0, 722, 608}, {0, 0, 722, 680}, {0, 0, 722, 608}, {26, 26, 584, 34},
                              {345, 571, 32, 32}, {345, 643, 32, 32}, {663, 8, 13, 13, 4}, {542, 7},
                              {685, 65, 698, 81}};
constexpr Frame kSmallNtsc = {{0, 0, 370, 366}, {0, 0, 370, 461}, {0, 0, 370, 366}, {26, 26, 232, 35},
                              {166, 329, 32, 32}, {166, 424, 32, 32}, {311, 8, 13, 13, 4}, {190, 7},
                              {333, 65, 346, 81}};
constexpr Frame kLargePal = {{0, 0, 722, 705}, {0, 0, 722, 776}, {0, 0, 722, 705}, {26, 26, 584, 34},
                             {345, 668, 32, 32}, {345, 740, 32, 32}, {663, 8, 13, 13, 4}, {542, 7},
                             {685, 65, 698, 81}};
constexpr Frame kSmallPal = {{0, 0, 370, 414}, {0, 0, 370, 509}, {0, 0, 370, 414}, {26, 26, 232, 35},
                             {166, 377, 32, 32}, {166, 472, 32, 32}, {311, 8, 13, 13, 4}, {190, 7},
                             {333, 65, 346, 81}};

// Fills a row from a frame plus the two rectangles that differ per model family, in LayoutRow's
// member order.
constexpr LayoutRow Row(const Frame &f, LtrbRect video, LtrbRect status)
{
    return {f.rcWindow, f.rcWindowUnfolded, f.rcBackground, video, status, f.power, f.unfold, f.fold,
            f.title,    f.info,             f.rcIndicator};
}

// The three-image form: one name each for the flat, focus and selected faces.
FaceLoad ThreeFaces(const skins::ButtonFaces &faces, uint16_t style)
{
    FaceLoad load;
    load.form = FaceLoad::Form::Three;
    load.flat = faces.flat;
    load.focus = faces.focus;
    load.selected = faces.selected;
    load.style = style;
    return load;
}

FaceLoad ThreeNames(const char *flat, const char *focus, const char *selected, uint16_t style)
{
    return ThreeFaces({flat, focus, selected}, style);
}

// The two-state form from the names at `base`: (base, base + 1), (base + 2, base + 3).
FaceLoad StatePairs(const ButtonDescriptor &d, int base, uint16_t style)
{
    FaceLoad load;
    load.form = FaceLoad::Form::States;
    // For example, base 6 gives the pairs (6, 7) and (8, 9).
    load.states = {{{d.bitmaps[base], d.bitmaps[base + 1]}, {d.bitmaps[base + 2], d.bitmaps[base + 3]}}};
    load.style = style;
    return load;
}

} // namespace

// Within each block of six rows, entries 0 to 3 use the NTSC VGA, NTSC QVGA, PAL VGA and PAL QVGA
// frames. Entries 4 and 5 reuse the small frames with a smaller video area.
const std::array<LayoutRow, kLayoutModeCount> LayoutTable = {{
    // Model family A.
    Row(kLargeNtsc, {42, 96, 682, 552}, {6, 63, 714, 83}),
    Row(kSmallNtsc, {24, 90, 344, 318}, {6, 63, 362, 83}),
    Row(kLargePal, {42, 96, 682, 648}, {6, 63, 714, 83}),
    Row(kSmallPal, {24, 90, 344, 366}, {6, 63, 362, 83}),
    Row(kSmallNtsc, {96, 148, 272, 260}, {6, 63, 362, 83}),
    Row(kSmallPal, {96, 132, 272, 276}, {6, 63, 362, 83}),
    // Model families B and D.
    Row(kLargeNtsc, {8, 86, 712, 566}, {6, 63, 714, 83}),
    Row(kSmallNtsc, {8, 84, 360, 324}, {6, 63, 362, 83}),
    Row(kLargePal, {10, 86, 714, 660}, {6, 63, 714, 83}),
    Row(kSmallPal, {8, 86, 360, 372}, {6, 63, 362, 83}),
    Row(kSmallNtsc, {96, 148, 272, 260}, {6, 63, 362, 83}),
    Row(kSmallPal, {96, 132, 272, 276}, {6, 63, 362, 83}),
    // Model family C.
    Row(kLargeNtsc, {40, 86, 680, 566}, {6, 63, 714, 83}),
    Row(kSmallNtsc, {24, 84, 344, 324}, {14, 63, 362, 83}),
    Row(kLargePal, {42, 86, 682, 660}, {38, 63, 682, 83}),
    Row(kSmallPal, {24, 86, 344, 372}, {22, 63, 346, 83}),
    Row(kSmallNtsc, {104, 148, 264, 260}, {6, 63, 362, 83}),
    Row(kSmallPal, {104, 132, 264, 276}, {6, 63, 362, 83}),
}};

const LayoutRow &LayoutRowOf(uint16_t mode)
{
    // A mode of 18 or more falls back to row 0 rather than reading past the table.
    return LayoutTable[mode < kLayoutModeCount ? mode : 0];
}

uint8_t LayoutFamilyOfMode(uint16_t mode)
{
    // For example, mode 10 gives 10 % 6 = 4, which is the NTSC QVGA family (1). Mode 9 gives 3,
    // which is PAL QVGA.
    const uint8_t m = static_cast<uint8_t>(mode % 6);
    if (m == 4)
        return kFamilyNtscQvga;
    if (m == 5)
        return kFamilyPalQvga;
    // Entries 0 to 3 are already the family numbers.
    return m;
}

QRect ToQRect(const LtrbRect &r)
{
    return RectLTRB(r.left, r.top, r.right, r.bottom);
}

QRect TitleButtonRect(const LayoutRow &row, int k)
{
    const auto &t = row.TitleButtons;
    // Buttons are spaced by their width plus the gap. In the large NTSC frame, button 2 starts at
    // 663 + 2 * (13 + 4) = 697.
    return QRect(t.left + k * (t.width + t.gap), t.top, t.width, t.height);
}

QRect PowerButtonRect(const LayoutRow &row)
{
    const auto &p = row.PowerButton;
    // The power button is anchored at its right edge. In the large NTSC frame its left edge is 584
    // - 26 = 558.
    return QRect(p.right - p.width, p.top, p.width, p.height);
}

QRect UnfoldButtonRect(const LayoutRow &row)
{
    const auto &b = row.UnfoldButton;
    return QRect(b.left, b.top, b.width, b.height);
}

QRect FoldButtonRect(const LayoutRow &row)
{
    const auto &b = row.FoldButton;
    return QRect(b.left, b.top, b.width, b.height);
}

QRect InfoAreaRect(const LayoutRow &row)
{
    // A fixed 120 by 14 box starting at the info point. InInfoArea tests the same size.
    return RectLTRB(row.ptInfoArea.x, row.ptInfoArea.y, row.ptInfoArea.x + 120, row.ptInfoArea.y + 14);
}

QRect StatusAreaRect(const LayoutRow &row)
{
    // With the large NTSC frame this spans from (6, 63) to the window's right edge 722 and a
    // bottom of max(83, 81) = 83.
    return RectLTRB(row.rcStatus.left, row.rcStatus.top, row.rcWindow.right,
                    std::max(row.rcStatus.bottom, row.rcIndicator.bottom));
}

bool InInfoArea(const LayoutRow &row, int x, int y)
{
    const int left = row.ptInfoArea.x, top = row.ptInfoArea.y;
    // The test is inclusive on all four sides, so x = left + 120 still counts as a hit.
    return x >= left && x <= left + 120 && y >= top && y <= top + 14;
}

// ---- User classes ----

namespace {
// The nine controls whose enable flags each class row lists, in the same order as dwEnable.
constexpr std::array<uint32_t, kUserClassControls> kClassControls = {1002, 1007, 1008, 1004, 1005,
                                                                      1006, 8192, 8193, 8311};
} // namespace

// Rows are indexed by class number, which equals byClass. UserClassOfLevel gives a user level's
// class.
const std::array<UserClassRow, kUserClassCount> UserClassTable = {{
    {0, 60, 30, 3011, 8, kClassControls, {1, 1, 1, 1, 1, 1, 1, 1, 1}}, // SUPERVISOR
    {1, 40, 20, 8332, 8, kClassControls, {1, 1, 1, 1, 1, 0, 1, 1, 0}}, // HIGH USER
    {2, 4, 0, 3013, 8, kClassControls, {1, 0, 0, 0, 0, 0, 0, 0, 0}},   // GUEST
    {3, 20, 10, 3012, 8, kClassControls, {1, 0, 0, 1, 1, 0, 1, 1, 0}}, // NORMAL USER
}};

const UserClassRow &UserClassRowOf(uint8_t userClass)
{
    // An out-of-range class falls back to the last row, class 3.
    return UserClassTable[userClass < kUserClassCount ? userClass : kUserClassCount - 1];
}

bool PassesHighUser(uint8_t userClass)
{
    // Of the four rows, only SUPERVISOR (rank 60) and HIGH USER (rank 40) pass.
    return UserClassRowOf(userClass).byRank >= 30;
}

uint32_t UserClassFlag(uint8_t userClass, uint32_t controlId)
{
    const UserClassRow &row = UserClassRowOf(userClass);
    // A linear search over the nine ids; the first match wins.
    for (int i = 0; i < kUserClassControls; ++i) {
        if (row.dwControlId[i] == controlId)
            return row.dwEnable[i];
    }
    return 0;
}

// ---- Button placement ----

LayoutPlan PlanLayout(const LayoutInputs &in)
{
    const LayoutRow &row = LayoutRowOf(in.mode);
    // The family selects each descriptor's rectangle set below.
    const uint8_t family = LayoutFamilyOfMode(in.mode);
    LayoutPlan plan;
    // Only the window size depends on folding. The title, power, unfold and fold rectangles come
    // from the same row either way.
    plan.window = ToQRect(in.unfolded ? row.rcWindowUnfolded : row.rcWindow);
    for (int k = 0; k < 3; ++k)
        plan.titleButtons[k] = TitleButtonRect(row, k);
    plan.power = PowerButtonRect(row);
    plan.unfold = UnfoldButtonRect(row);
    plan.fold = FoldButtonRect(row);
    // When the panel is folded or there is no descriptor table, every panel entry keeps place =
    // false, so the window only hides it, and hidePtzControl stays false.
    if (!in.unfolded || !in.descriptors)
        return plan; // every panel button hidden
    for (int i = 0; i < kPanelButtonCount; ++i) {
        const ButtonDescriptor &d = (*in.descriptors)[i];
        PanelButtonPlan &p = plan.panel[i];
        // A button without BDF_SHOWN keeps its default plan and is hidden.
        if (!(d.flags & BDF_SHOWN))
            continue;
        const DescriptorRect &r = d.rects[family];
        p.place = true;
        p.rect = RectLTRB(r.left, r.top, r.right, r.bottom);
        // Visibility is tested in this order. Admin-only buttons need user level exactly 30.
        // High-user buttons need rank 30 or more. Any other shown button is visible. Enabled
        // follows BDF_ENABLED alone.
        if (d.flags & BDF_ADMIN_ONLY)
            p.visible = in.userLevel == 30;
        else if (d.flags & BDF_HIGH_USER)
            p.visible = PassesHighUser(in.userClass);
        else
            p.visible = true;
        p.enabled = (d.flags & BDF_ENABLED) != 0;
    }
    plan.hidePtzControl = in.multiChannel;
    return plan;
}

// ---- Skin files ----

FaceLoad TitleButtonFaces(int k)
{
    return ThreeFaces(skins::kMainTitleButtons[k], VTXBS_HOVER);
}

FaceLoad PowerButtonFaces(uint8_t userClass)
{
    // Only class 0 has flag 1 for control 8311. Every other class, and any out-of-range class
    // mapped to the last row, gets no faces.
    if (UserClassFlag(userClass, 8311) != 1)
        return {};
    return ThreeFaces(skins::kMainPowerButton, VTXBS_PUSH_HOVER);
}

FaceLoad UnfoldButtonFaces(uint8_t family)
{
    // The & 3 keeps the index within the four per-family name sets.
    return ThreeFaces(skins::kMainUnfoldButton[family & 3], VTXBS_HOVER);
}

FaceLoad FoldButtonFaces(uint8_t family)
{
    return ThreeFaces(skins::kMainFoldButton[family & 3], VTXBS_HOVER);
}

FaceLoad TurboFaces(int index, uint8_t family)
{
    // There is no PAL QVGA set in this pass: it takes the NTSC QVGA one.
    static constexpr int kDirectionSet[4] = {0, 1, 2, 1};
    switch (index) {
    case 54:
        return ThreeFaces(skins::kMainTurboDirections[kDirectionSet[family & 3]][0], VTXBS_PUSH);
    case 55:
        return ThreeFaces(skins::kMainTurboDirections[kDirectionSet[family & 3]][1], VTXBS_PUSH);
    case 57:
        return ThreeFaces(skins::kMainTurboDirections[kDirectionSet[family & 3]][2], VTXBS_PUSH);
    case 58:
        return ThreeFaces(skins::kMainTurboDirections[kDirectionSet[family & 3]][3], VTXBS_PUSH);
    case 30:
    case 31:
    case 32:
    case 33:
        // Zoom and focus keys 30 to 33 index their own four entries and ignore the family.
        return ThreeFaces(skins::kMainTurboZoomFocus[index - 30], VTXBS_PUSH);
    default:
        return {};
    }
}

FaceLoad StartPanelFaces(const ButtonDescriptor &d, int32_t imageResolution, bool loaded)
{
    // A disabled button, or one whose faces are already loaded, gets nothing.
    if (!(d.flags & BDF_ENABLED) || loaded)
        return {};
    if (d.style & VTXBS_PUSH) {
        // Resolution 0 picks the NTSC VGA group (names 0 to 2); any other value picks NTSC QVGA
        // (names 3 to 5). The focus and selected faces both take the group's second name.
        const int g = imageResolution == 0 ? kFamilyNtscVga : kFamilyNtscQvga;
        return ThreeNames(d.bitmaps[3 * g], d.bitmaps[3 * g + 1], d.bitmaps[3 * g + 1], VTXBS_PUSH);
    }
    // In this pass, two-state buttons always use the first four names, whatever the resolution.
    if (d.style & VTXBS_STATES)
        return StatePairs(d, 0, VTXBS_STATES);
    if (d.style & VTXBS_STATES_HOVER)
        return StatePairs(d, 0, VTXBS_STATES_HOVER);
    return {};
}

FaceLoad FacesFor(int index, const ButtonDescriptor &d, uint8_t family, bool turbo, bool loaded)
{
    // While turbo is on, a turbo key takes its turbo faces even when it is disabled or already
    // loaded.
    if (turbo && std::find(kTurboKeys.begin(), kTurboKeys.end(), index) != kTurboKeys.end())
        return TurboFaces(index, family);
    if (!((d.flags & BDF_ALWAYS_SKIN) || ((d.flags & BDF_ENABLED) && !loaded)))
        return {};
    const int g = family & 3;
    if (d.style & VTXBS_PUSH) {
        // With BDF_FACE_THIRD, the group's third name is used for all three faces.
        if (d.flags & BDF_FACE_THIRD)
            return ThreeNames(d.bitmaps[3 * g + 2], d.bitmaps[3 * g + 2], d.bitmaps[3 * g + 2], VTXBS_PUSH);
        return ThreeNames(d.bitmaps[3 * g], d.bitmaps[3 * g + 1], d.bitmaps[3 * g + 1], VTXBS_PUSH);
    }
    if (d.style & (VTXBS_STATES | VTXBS_STATES_HOVER)) {
        const bool ntsc = g == kFamilyNtscVga || g == kFamilyNtscQvga;
        // NTSC families use names 0 to 3 and PAL families names 6 to 9. The descriptor's style is
        // passed through unchanged.
        return StatePairs(d, ntsc ? 0 : 6, d.style);
    }
    return {};
}

std::vector<SkinPicture> SkinPictureLoadOrder()
{
    std::vector<SkinPicture> order;
    // Entries 4, 1, 0, 5, 3, 2 map to families 1, 1, 0, 3, 3, 2, so each QVGA family's pictures
    // appear twice, once per entry. The list holds 6 * 3 + 2 = 20 pictures.
    for (int entry : {4, 1, 0, 5, 3, 2}) {
        const uint8_t family = LayoutFamilyOfMode(static_cast<uint16_t>(entry));
        const bool vga = family == kFamilyNtscVga || family == kFamilyPalVga;
        order.push_back({SkinPicture::Background, entry, skins::kMainBackground[family]});
        order.push_back({SkinPicture::BackgroundUnfolded, entry, skins::kMainBackgroundUnfolded[family]});
        // The two VGA families share one status-bar picture and the two QVGA families share the
        // other.
        order.push_back({SkinPicture::StatusBar, entry, vga ? skins::kMainStatusBarVga : skins::kMainStatusBarQvga});
    }
    order.push_back({SkinPicture::OnlineIcon, -1, skins::kMainOnlineIcon});
    order.push_back({SkinPicture::AlarmIcon, -1, skins::kMainAlarmIcon});
    return order;
}

// ---- Status and info area ----

StatusAction ShowStatusAction(intptr_t code, uintptr_t wParam)
{
    StatusAction a;
    auto text = [&a](std::string t) {
        a.kind = StatusAction::Kind::Text;
        a.text = std::move(t);
    };
    switch (code) {
    case 0: {
        // Reducing wParam modulo 0x80000000 keeps the value within int range. For example, 125
        // seconds shows minutes 2 and seconds 5.
        const int seconds = static_cast<int>(wParam % 0x80000000u);
        text("ESCAPED TIME:  " + TwoDigitText(seconds / 60) + ":" + TwoDigitText(seconds % 60));
        break;
    }
    case 1:
        text("Start login");
        break;
    case 2:
        text("Server is too busy!! Try later !!");
        break;
    case 3:
        text("Login process is failed,wait a moment !!");
        break;
    case 5:
    case 6:
        // Codes 5 and 6 set the connect button's face instead of showing text: 5 gives state 0 and
        // 6 gives state 1.
        a.kind = StatusAction::Kind::ConnectButton;
        a.state = code == 5 ? 0 : 1;
        break;
    case 7:
        text("System relogin too many user.Wait for 40 sec!!\nApplication will try again.");
        break;
    case 8:
        a.kind = StatusAction::Kind::InvalidateStatus;
        break;
    // Code 4 and any other unlisted code give Kind::None, which asks for nothing.
    default:
        break;
    }
    return a;
}

std::optional<InfoAreaLine> InfoAreaLineFor(bool familyA, const std::string &deviceName, bool showDeviceTime,
                                            const DeviceTime &time, const std::string &address)
{
    // Family A shows the device name, which needs both a non-empty name and showDeviceTime. Other
    // families show the device clock whenever showDeviceTime is set. When no yellow line is
    // chosen, the address line is tried next.
    if (familyA) {
        if (!deviceName.empty() && showDeviceTime)
            return InfoAreaLine{deviceName, 0xFFFF00};
    } else if (showDeviceTime) {
        char text[64];
        // Each field is zero-padded to its width: four digits for the year and two for each of the
        // others.
        std::snprintf(text, sizeof text, "%.4d/%.2d/%.2d %.2d:%.2d:%.2d", time.wYear, time.byMonth, time.byDay,
                      time.byHour, time.byMinute, time.bySecond);
        return InfoAreaLine{text, 0xFFFF00};
    }
    // The address line needs a non-empty address for which IsDottedAddress returns 2. Otherwise
    // the area shows nothing.
    if (address.empty() || IsDottedAddress(address) != 2)
        return std::nullopt;
    // The array is zeroed first, so any part SplitToIntegers does not fill prints as 0.
    uint8_t ip[4] = {};
    SplitToIntegers(address, ip, ".");
    char text[32];
    std::snprintf(text, sizeof text, "IP:%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    return InfoAreaLine{text, 0x00FFFF};
}

std::array<BevelLine, 8> BevelLines(const LtrbRect &video)
{
    // Draws two rings outside the video area. On the top and left edges, a black line runs two
    // pixels out and a 0x333333 line one pixel out. On the right and bottom edges, a 0x666666 line
    // runs along r and b and a white line one pixel beyond. For video {42, 96, 682, 552}, the
    // outer black top line runs from (40, 94) towards (684, 94).
    const int l = video.left, t = video.top, r = video.right, b = video.bottom;
    return {{
        {0x000000, {l - 2, t - 2}, {r + 2, t - 2}},
        {0x000000, {l - 2, t - 2}, {l - 2, b + 2}},
        {0x333333, {l - 1, t - 1}, {r + 1, t - 1}},
        {0x333333, {l - 1, t - 1}, {l - 1, b + 1}},
        {0x666666, {r, b}, {r, t - 1}},
        {0x666666, {r, b}, {l - 1, b}},
        {0xFFFFFF, {r + 1, b + 1}, {r + 1, t - 2}},
        {0xFFFFFF, {r + 1, b + 1}, {l - 2, b + 1}},
    }};
}

QPoint LastPointOf(const BevelLine &line)
{
    // Every bevel line is horizontal or vertical: one step back towards the start.
    const QPoint d = line.to - line.from;
    // For example, a line from (682, 552) to (682, 95) gives sy = -1 and a last point of (682,
    // 96).
    const int sx = d.x() > 0 ? 1 : d.x() < 0 ? -1 : 0;
    const int sy = d.y() > 0 ? 1 : d.y() < 0 ? -1 : 0;
    return line.to - QPoint(sx, sy);
}

} // namespace vexlo
