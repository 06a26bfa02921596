// The motion-area editor's decisions, as plain data: the mask of 16 x 12 cells
// and its bit layout, the grid's geometry on screen, the mouse model that marks
// cells, the picture reduced to the editor's width and drawn with the marks,
// and the number edits' clamps. No widgets; MotionAreaDialog applies them.
#pragma once

#include "net/live_view_link.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexlo {

inline constexpr int kMotionColumns = 16;
inline constexpr int kMotionRows = 12;
inline constexpr int kMotionViewWidth = 320; // the editor's picture width, on screen and in the copy
inline constexpr int kMotionCellWidth = 20;  // on screen

// One channel's mask as DVRLIVE holds it. Row r is bytes 2r and 2r + 1, a
// 16-bit word with its most significant byte first: byte 2r holds columns 8 to
// 15, byte 2r + 1 columns 0 to 7. A bit 1 excludes the cell from detection.
using MotionAreaMask = std::array<uint8_t, 24>;

struct MotionCell {
    int row = 0;
    int column = 0;
    bool operator==(const MotionCell &) const = default;
};

// The byte and bit value of a cell: cell n = 16 row + column is bit n % 8 of
// byte n / 8 + 1 when n / 8 is even, else of byte n / 8 - 1.
struct MotionMaskBit {
    size_t byte = 0;
    uint8_t value = 0;
    bool operator==(const MotionMaskBit &) const = default;
};
MotionMaskBit MotionCellBit(MotionCell cell);
bool IsMotionCellSet(const MotionAreaMask &mask, MotionCell cell);
void ToggleMotionCell(MotionAreaMask &mask, MotionCell cell);
// Every cell set in `cells` toggled in `mask`.
void ToggleMotionCells(MotionAreaMask &mask, const MotionAreaMask &cells);
inline constexpr MotionAreaMask kMotionAllWatched{};       // SELECT ALL
MotionAreaMask MotionAllExcluded();                        // CLEAR ALL: 24 x 0xFF

// The grid on screen: a cell is 20 pixels wide and 19 (video mode 0) or 23
// pixels high, so the grid fills 320 x 228 or 320 x 276.
struct MotionGridGeometry {
    int left = 0;
    int top = 0;
    int cellHeight = 19;
    int ViewHeight() const { return kMotionRows * cellHeight; }
};
MotionGridGeometry MotionGridFor(uint8_t videoMode, int left = 0, int top = 0);

struct MotionPoint {
    int x = 0;
    int y = 0;
    bool operator==(const MotionPoint &) const = default;
};
// The cell under a point of the picture; nothing outside it.
std::optional<MotionCell> MotionCellAt(const MotionGridGeometry &grid, MotionPoint p);
// Every cell whose closed screen rectangle meets the closed rectangle of the
// two corners (an edge on a cell boundary takes the cells on both sides).
MotionAreaMask MotionCellsInRect(const MotionGridGeometry &grid, MotionPoint a, MotionPoint b);

// The mouse: idle, pressed (button down on the picture) or dragging. Each
// event gives whether the picture must be drawn again.
class MotionMouseModel {
public:
    enum class State { Idle = 1, Dragging = 2, Pressed = 4 };

    // `pictureShown`: a live picture has arrived (before it the mouse does nothing).
    bool ButtonDown(const MotionGridGeometry &grid, MotionPoint p, bool pictureShown);
    bool Move(const MotionGridGeometry &grid, MotionPoint p, bool pictureShown);
    bool ButtonUp(const MotionGridGeometry &grid, MotionPoint p, bool pictureShown, MotionAreaMask &mask);

    State GetState() const { return m_state; }
    // The highlighted cells: the hovered cell or the cells under the drag.
    const MotionAreaMask &Selection() const { return m_selection; }

private:
    bool HasSelection() const;

    State m_state = State::Idle;
    MotionPoint m_dragStart;
    MotionAreaMask m_selection{};
};

// Where Setup places the picture and the two mask buttons, in dialog client
// pixels. The picture's size is the one the editor expects until its first
// copy arrives: the drawn size, halved to 320 wide when it is wider (before
// any picture, the view's own size). The view, 320 wide for any picture, is
// centred across the dialog, 60 x scale from the top (the view itself is not
// scaled); SELECT ALL and CLEAR ALL stand a 64th of the view's width to its
// right, an eighth and five eighths of the expected picture's height down,
// 65 x 60 each times the scale. Where that would put CLEAR ALL on SELECT ALL
// (keys taller than half the expected picture), CLEAR ALL stands right under
// SELECT ALL.
struct MotionRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const MotionRect &) const = default;
};
struct MotionEditorPlacement {
    PictureSize frame; // the expected picture
    MotionPoint view;  // the picture's top-left corner
    MotionRect selectAll;
    MotionRect clearAll;
    bool operator==(const MotionEditorPlacement &) const = default;
};
PictureSize ExpectedMotionFrame(PictureSize drawn, const MotionGridGeometry &grid);
MotionEditorPlacement PlaceMotionEditor(int dialogWidth, PictureSize frame, float uiScale);
// The dialog's height after Setup, from its height before: it grows by the
// view's height and 20 pixels, and further where the lower key (60 x scale
// high, so at a large scale) would reach below that, to 20 pixels below it.
int MotionEditorHeight(int heightBefore, const MotionGridGeometry &grid, const MotionEditorPlacement &placement);

// The picture reduced for the editor: any picture wider than 320 pixels to
// 320 wide, nearest neighbour, its height by the same factor; narrower ones
// as they are. Same form as the grab (3-byte, bottom row first).
GrabbedPicture ScaleForMotionEditor(const GrabbedPicture &picture);

// The picture with the marks: an excluded cell's pixels tinted red (blue and
// green x 155 / 255, red x 155 / 255 + 100), a highlighted cell outlined blue,
// another excluded cell outlined yellow, one pixel on the cell's border. A
// cell is width / 16 by height / 12 pixels of the picture, rows counted from
// the top.
GrabbedPicture DrawMotionMarks(const GrabbedPicture &picture, const MotionAreaMask &mask,
                               const MotionAreaMask &selection);

// The number edits' maxima (clamped by ClampedDigits, dvr_channel_rows.h).
inline constexpr int kMotionLsMax = 15, kMotionSsMax = 15, kMotionTsMax = 15, kMotionReMax = 61;

} // namespace vexlo
