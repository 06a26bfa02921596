// The channel strip's and the function panel's rules as plain data: which
// buttons a model gets, where they go, which page of channels shows, which
// faces a user's class sees. CChannelBar and CFunctionPanel apply them to the
// main window's buttons.
//
// Plain data: no widgets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vexlo {

// ---- Channel strip ----

// Entry kinds.
inline constexpr uint32_t kStripChannel = 1;
inline constexpr uint32_t kStripScrollLeft = 2;
inline constexpr uint32_t kStripScrollRight = 4;

// Control ids: the DVR button is channel 0, channels 1-16 are 8411-8426.
inline constexpr uint16_t kChannelDvrId = 8410;
inline constexpr uint16_t kLastChannelId = 8426;
inline constexpr uint16_t kScrollLeftId = 8427;
inline constexpr uint16_t kScrollRightId = 8428;

inline constexpr int kStripButtonMax = 19;
inline constexpr int kStripTop = 32;       // channel buttons' top
inline constexpr int kStripScrollTop = 37; // scroll buttons' top

struct ChannelStripEntry {
    uint16_t width;
    uint16_t height;
    uint32_t kind;
    uint16_t tooltipId; // equals the control id
    std::array<const char *, 4> faces; // state 0 and its hover, state 1 and its hover
    uint16_t controlId;
    uint16_t channel;
};

// The strip of a multi-channel recorder (family A): its entries, where the
// first button goes, and the right limit of the small and the large layouts.
struct ChannelStripModel {
    std::span<const ChannelStripEntry> entries;
    uint16_t left;
    uint16_t limitSmall;
    uint16_t limitLarge;
    uint8_t channelCount;
};

// "K9P2", "K9P4", "K9P6"; null for any other product.
const ChannelStripModel *StripModelOf(std::string_view product);
// The video server's two buttons (family B), at fixed places in every layout.
std::span<const ChannelStripEntry> VideoServerStrip();
struct StripRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
StripRect VideoServerStripRect(int j);

// 16, 8 and 4 channels for "K9P2", "K9P4", "K9P6"; 0 for every other product.
uint8_t StripChannelCount(std::string_view product);
// Channels per page for the picture-size index `s` (1 and 3 are the small sizes).
uint8_t StripPageSize(std::string_view product, uint8_t s);
// The first entry of the page that holds entry `e`.
uint8_t StripPageStart(std::string_view product, uint8_t s, uint8_t e);

struct StripPlacement {
    bool visible = false;
    StripRect rect; // meaningful when visible
};
// Where each entry of a multi-channel strip goes for the page of `firstVisible`.
std::vector<StripPlacement> PlanStripLayout(std::string_view product, uint8_t s, uint8_t firstVisible);

// The new first visible entry after a scroll; nullopt when the strip stays.
std::optional<uint8_t> StripScrollLeft(std::string_view product, uint8_t s, uint8_t firstVisible);
std::optional<uint8_t> StripScrollRight(std::string_view product, uint8_t s, uint8_t firstVisible);

// ---- Function panel ----

inline constexpr int kFunctionRowCount = 7;
inline constexpr int kFunctionButtonMax = 10;

struct FunctionButtonRow {
    uint16_t controlId;
    uint16_t familyMask; // 1 family A single channel, 2 family A multi-channel, B and C, 4 family D
    uint16_t tooltipId;
    uint8_t row;         // faces: skins::kFunctionFaces[row], kFunctionDisabledFaces[row]
    uint8_t style;       // CVtxButton style
    uint8_t rights;      // bit c: user class c may use it
    uint32_t stateFlag;  // the key of SetButtonStateByMask
};

extern const std::array<FunctionButtonRow, kFunctionRowCount> FunctionButtonTable;

// The panel of a product: its button count, family mask and rows in order;
// nullopt for a product of no known model.
struct FunctionPanelPlan {
    uint8_t count = 0;
    uint8_t mask = 0;
    std::vector<uint8_t> rows; // row of each button
};
std::optional<FunctionPanelPlan> PlanFunctionPanel(std::string_view product, bool multiChannel);

// The panel's place in a layout family: 0 and 2 large, 1 and 3 small.
StripRect FunctionRowRect(uint8_t family);
// Button k of `count` in `family`: right-aligned on the row rectangle, each
// earlier button one width further left.
StripRect FunctionButtonRect(uint8_t family, int k, int count);

// What a button loads: the three-image form (styles 1 and 32) or that many
// state pairs (styles 16 and 64), from the usable or the "_n" faces.
struct FunctionFaces {
    bool enabled = true;
    bool threeImage = false;
    std::array<const char *, 6> names{};
    uint16_t states = 0;
    uint8_t style = 0;
};
FunctionFaces FunctionFacesFor(const FunctionButtonRow &row, uint8_t userClass);

// The first of `rows` whose state flag shares a bit with `mask`; nullopt when none does.
std::optional<int> FunctionButtonForMask(std::span<const uint8_t> rows, uint32_t mask);

} // namespace vexlo
