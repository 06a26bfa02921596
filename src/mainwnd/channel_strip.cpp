/*
 * Turns the strip and panel rules into tables and arithmetic. There is one entry table per
 * recorder model, and page sizes and page starts depend on the picture size. A layout plan walks a
 * model's entries left to right, and the scroll targets come from the same page rules. The panel
 * half filters one shared row table by a product's family mask, places buttons right-aligned and
 * picks each button's faces from the user's class.
 */
#include "mainwnd/channel_strip.h"

#include "ui/skin_manifest.h"
#include "ui/vtx_button.h"

namespace vexlo {
namespace {

// Entry n is channel n. The DVR button (n 0) is 40 wide and every other channel is 35, all 28
// high. The control and tool-tip id is 8410 + n, so channel 16 is 8426.
constexpr ChannelStripEntry Channel(int n)
{
    const auto &f = skins::kStripChannelFaces[n];
    return {static_cast<uint16_t>(n == 0 ? 40 : 35), 28, kStripChannel, static_cast<uint16_t>(kChannelDvrId + n),
            {f[0], f[1], f[2], f[3]}, static_cast<uint16_t>(kChannelDvrId + n), static_cast<uint16_t>(n)};
}

// Scroll buttons are 9 by 16 and carry channel 0; face row 0 is the left one, row 1 the right one.
constexpr ChannelStripEntry Scroll(bool right)
{
    const auto &f = skins::kStripScrollFaces[right ? 1 : 0];
    const uint16_t id = right ? kScrollRightId : kScrollLeftId;
    return {9, 16, right ? kStripScrollRight : kStripScrollLeft, id, {f[0], f[1], f[2], f[3]}, id, 0};
}

// Channels + 1 channel entries (the DVR button, then channels 1 to Channels), then the left and
// the right scroll. 16 channels give 19 entries, which is kStripButtonMax.
template <int Channels>
constexpr std::array<ChannelStripEntry, Channels + 3> StripEntries()
{
    std::array<ChannelStripEntry, Channels + 3> entries{};
    for (int n = 0; n <= Channels; ++n)
        entries[n] = Channel(n);
    entries[Channels + 1] = Scroll(false);
    entries[Channels + 2] = Scroll(true);
    return entries;
}

constexpr auto kK9P2Entries = StripEntries<16>();
constexpr auto kK9P4Entries = StripEntries<8>();
constexpr auto kK9P6Entries = StripEntries<4>();

const ChannelStripModel kK9P2{kK9P2Entries, 21, 160, 340, 16};
const ChannelStripModel kK9P4{kK9P4Entries, 21, 160, 350, 8};
const ChannelStripModel kK9P6{kK9P6Entries, 1, 200, 350, 4};

// Channels 1 and 2 only, ids 8411 and 8412, with no DVR button and no scrolls.
constexpr std::array<ChannelStripEntry, 2> kVideoServerEntries = {Channel(1), Channel(2)};

bool IsSmall(uint8_t s)
{
    return s == 1 || s == 3;
}

} // namespace

const ChannelStripModel *StripModelOf(std::string_view product)
{
    if (product == "K9P2")
        return &kK9P2;
    if (product == "K9P4")
        return &kK9P4;
    if (product == "K9P6")
        return &kK9P6;
    return nullptr;
}

std::span<const ChannelStripEntry> VideoServerStrip()
{
    return kVideoServerEntries;
}

StripRect VideoServerStripRect(int j)
{
    // (20, 32, 55, 60) and (55, 32, 90, 60) in every layout family.
    return {20 + 35 * j, 32, 35, 28};
}

uint8_t StripChannelCount(std::string_view product)
{
    const ChannelStripModel *model = StripModelOf(product);
    return model ? model->channelCount : 0;
}

// A page size of 0 means the layout has no paging, and both scroll functions then return nullopt.
uint8_t StripPageSize(std::string_view product, uint8_t s)
{
    if (product == "K9P2")
        return IsSmall(s) ? 4 : 9;
    if (product == "K9P4" || product == "K9P6")
        return IsSmall(s) ? 4 : 0;
    return 0;
}

// Example: "K9P2" small with e 10 gives 8; "K9P2" large gives 0 for entries 0-8 and 9 beyond.
// "K9P6" always starts at 0.
uint8_t StripPageStart(std::string_view product, uint8_t s, uint8_t e)
{
    if (product == "K9P2") {
        if (IsSmall(s))
            return static_cast<uint8_t>(e / 4 * 4);
        return e <= 8 ? 0 : 9;
    }
    if (product == "K9P4")
        return IsSmall(s) ? static_cast<uint8_t>(e / 4 * 4) : 0;
    return 0;
}

std::vector<StripPlacement> PlanStripLayout(std::string_view product, uint8_t s, uint8_t firstVisible)
{
    const ChannelStripModel *model = StripModelOf(product);
    if (!model)
        return {};
    std::vector<StripPlacement> plan(model->entries.size());
    int x = model->left;
    const int limit = IsSmall(s) ? model->limitSmall : model->limitLarge;
    const size_t first = StripPageStart(product, s, firstVisible);
    size_t next = first;
    // Channels come before both scrolls, so the right scroll sees the final x and next. On the
    // "K9P2" large page from 9, next reaches 17, a scroll entry, and the right scroll stays
    // hidden.
    for (size_t j = 0; j < model->entries.size(); ++j) {
        const ChannelStripEntry &e = model->entries[j];
        StripPlacement &p = plan[j];
        if (e.kind & kStripChannel) {
            // The limit is checked before placing, so the last button may reach past it. Example,
            // "K9P2" large from 0: x runs 21, 61, 96 and on to 306, then 341 stops the row,
            // leaving nine buttons and next 9.
            if (j >= first && x < limit) {
                p = {true, {x, kStripTop, e.width, e.height}};
                x += e.width;
                ++next;
            }
        } else if (e.kind & kStripScrollLeft) {
            if (first != 0)
                p = {true, {model->left - 12, kStripScrollTop, e.width, e.height}};
        } else if (e.kind & kStripScrollRight) {
            // More channels follow the visible ones.
            if (next < model->entries.size() && (model->entries[next].kind & kStripChannel))
                p = {true, {x + 3, kStripScrollTop, e.width, e.height}};
        }
    }
    return plan;
}

// Example: "K9P2" small from entry 8 has page start 8 and size 4, and goes back to 4; on page 0
// nothing moves.
std::optional<uint8_t> StripScrollLeft(std::string_view product, uint8_t s, uint8_t firstVisible)
{
    const uint8_t p = StripPageStart(product, s, firstVisible);
    const uint8_t n = StripPageSize(product, s);
    if (n != 0 && p >= n)
        return static_cast<uint8_t>(p - n);
    return std::nullopt;
}

// The test is against the channel count, not the entry count. "K9P2" small from 12 goes to 16, a
// page holding only channel 16; from 16, 20 exceeds 16 and nothing moves.
std::optional<uint8_t> StripScrollRight(std::string_view product, uint8_t s, uint8_t firstVisible)
{
    const uint8_t p = StripPageStart(product, s, firstVisible);
    const uint8_t n = StripPageSize(product, s);
    if (n != 0 && p + n <= StripChannelCount(product))
        return static_cast<uint8_t>(p + n);
    return std::nullopt;
}

// ---- Function panel ----

const std::array<FunctionButtonRow, kFunctionRowCount> FunctionButtonTable = {{
    {1002, 7, 1002, 0, VTXBS_STATES_HOVER, 0x0F, 0x01}, // connect and disconnect
    {1007, 7, 1007, 1, VTXBS_STATES, 0x03, 0x02},       // resolution
    {1008, 7, 1008, 2, VTXBS_STATES, 0x03, 0x04},       // picture quality
    {999, 6, 999, 3, VTXBS_HOVER, 0x03, 0x08},          // colour
    {1004, 7, 1004, 4, VTXBS_PUSH_HOVER, 0x0B, 0x10},   // snapshot
    {1005, 7, 1005, 5, VTXBS_STATES_HOVER, 0x0B, 0x20}, // record
    {1006, 7, 1006, 6, VTXBS_HOVER, 0x01, 0x40},        // device setup
}};

// count only caps how many table rows are taken, in table order; the mask decides which. Example:
// mask 1 matches all seven rows and the cap of 6 drops device setup. Mask 2 matches every row
// except device setup, giving six rows.
std::optional<FunctionPanelPlan> PlanFunctionPanel(std::string_view product, bool multiChannel)
{
    FunctionPanelPlan plan;
    if (product == "K9P2" || product == "K9P4" || product == "K9P6") {
        plan.count = multiChannel ? 7 : 6;
        plan.mask = multiChannel ? 2 : 1;
    } else if (product == "K3T1" || product == "K5L1") {
        plan.count = 7;
        plan.mask = 2;
    } else if (product == "K7Z3" || product == "K7Z5" || product == "K7Z7") {
        plan.count = 7;
        plan.mask = 4;
    } else {
        return std::nullopt;
    }
    for (const FunctionButtonRow &row : FunctionButtonTable)
        if ((row.familyMask & plan.mask) && plan.rows.size() < plan.count)
            plan.rows.push_back(row.row);
    return plan;
}

StripRect FunctionRowRect(uint8_t family)
{
    // (688, 34, 714, 60) in the large frames, (336, 35, 362, 61) in the small ones.
    return family == 1 || family == 3 ? StripRect{336, 35, 26, 26} : StripRect{688, 34, 26, 26};
}

// Example, family 0 with count 6: button 5 is at x 688, button 0 at 688 - 5 * 26 = 558.
StripRect FunctionButtonRect(uint8_t family, int k, int count)
{
    StripRect r = FunctionRowRect(family);
    r.x -= (count - 1 - k) * r.width;
    return r;
}

FunctionFaces FunctionFacesFor(const FunctionButtonRow &row, uint8_t userClass)
{
    FunctionFaces faces;
    // The class must be below 8 to name a bit of the rights byte; any other class gets the
    // disabled faces.
    faces.enabled = userClass < 8 && (row.rights >> userClass & 1) != 0;
    const char *const(&names)[6] =
        faces.enabled ? skins::kFunctionFaces[row.row] : skins::kFunctionDisabledFaces[row.row];
    // Counts the names up to the first empty one. That many names make (leading + 1) / 2 state
    // pairs, so 3 or 4 names give 2 states and 6 names give 3.
    int leading = 0;
    while (leading < 6 && *names[leading])
        ++leading;
    for (int i = 0; i < 6; ++i)
        faces.names[i] = names[i];
    faces.states = static_cast<uint16_t>((leading + 1) / 2);
    faces.style = row.style;
    faces.threeImage = row.style == VTXBS_HOVER || row.style == VTXBS_PUSH_HOVER;
    return faces;
}

std::optional<int> FunctionButtonForMask(std::span<const uint8_t> rows, uint32_t mask)
{
    // Rows outside the table are skipped. The result is a position in rows, which is the button
    // index, not a row number. Example: mask 0x20 finds the record button.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] < kFunctionRowCount && (FunctionButtonTable[rows[i]].stateFlag & mask))
            return static_cast<int>(i);
    return std::nullopt;
}

} // namespace vexlo
