/*
 * Maps the 16 x 12 motion cells onto bits of the 24-byte mask, turns screen points into cells, and
 * runs a mouse state machine that highlights hovered or dragged cells and toggles them in the
 * caller's mask on release. It also places the view and the two mask buttons, sizes the dialog,
 * reduces wide pictures to 320 columns and paints the mask and the selection onto a copy of the
 * picture. Pictures are 3 bytes a pixel, bottom row first.
 */
#include "setup_core/motion_area_model.h"

#include <algorithm>

namespace vexlo {

MotionMaskBit MotionCellBit(MotionCell cell)
{
    // n / 8 is the byte of a plain row-major layout, and swapping each even/odd byte pair puts a
    // row's columns 8 to 15 first. Row 0 column 9 gives n 9, word 1, byte 0, value 2. Row 2 column
    // 3 gives n 35, word 4, byte 5, value 8. Rows 0 to 11 and columns 0 to 15 keep byte below 24.
    const int n = kMotionColumns * cell.row + cell.column;
    const int word = n / 8;
    const size_t byte = static_cast<size_t>(word % 2 == 0 ? word + 1 : word - 1);
    return {byte, static_cast<uint8_t>(1u << (n % 8))};
}

bool IsMotionCellSet(const MotionAreaMask &mask, MotionCell cell)
{
    const MotionMaskBit bit = MotionCellBit(cell);
    return (mask[bit.byte] & bit.value) != 0;
}

void ToggleMotionCell(MotionAreaMask &mask, MotionCell cell)
{
    const MotionMaskBit bit = MotionCellBit(cell);
    mask[bit.byte] = static_cast<uint8_t>(mask[bit.byte] ^ bit.value);
}

void ToggleMotionCells(MotionAreaMask &mask, const MotionAreaMask &cells)
{
    // Both masks share the bit layout, so a byte-wise XOR flips each selected cell: excluded cells
    // inside a dragged rectangle become watched again.
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = static_cast<uint8_t>(mask[i] ^ cells[i]);
}

MotionAreaMask MotionAllExcluded()
{
    MotionAreaMask mask;
    mask.fill(0xFF);
    return mask;
}

MotionGridGeometry MotionGridFor(uint8_t videoMode, int left, int top)
{
    return {left, top, videoMode == 0 ? 19 : 23};
}

std::optional<MotionCell> MotionCellAt(const MotionGridGeometry &grid, MotionPoint p)
{
    // The ranges are half-open, so with the grid at (0, 0) x 320 is outside. Point (45, 40) in
    // mode 0 is row 40 / 19 = 2, column 45 / 20 = 2.
    const int x = p.x - grid.left;
    const int y = p.y - grid.top;
    if (x < 0 || x >= kMotionViewWidth || y < 0 || y >= grid.ViewHeight())
        return std::nullopt;
    return MotionCell{y / grid.cellHeight, x / kMotionCellWidth};
}

MotionAreaMask MotionCellsInRect(const MotionGridGeometry &grid, MotionPoint a, MotionPoint b)
{
    const int x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    const int y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    MotionAreaMask cells{};
    for (int row = 0; row < kMotionRows; ++row) {
        const int top = grid.top + row * grid.cellHeight;
        // The spans are closed and reach one pixel into the next cell, so a boundary takes both
        // cells. With cellHeight 19 and top 0, y = 19 matches rows 0 (0 to 19) and 1 (19 to 38).
        if (top > y1 || top + grid.cellHeight < y0)
            continue;
        for (int column = 0; column < kMotionColumns; ++column) {
            const int left = grid.left + column * kMotionCellWidth;
            if (left <= x1 && left + kMotionCellWidth >= x0)
                ToggleMotionCell(cells, {row, column});
        }
    }
    return cells;
}

PictureSize ExpectedMotionFrame(PictureSize drawn, const MotionGridGeometry &grid)
{
    // A drawn 640 x 480 picture expects 320 x 240. With nothing drawn, mode 0 gives 320 x 228.
    if (drawn.width <= 0 || drawn.height <= 0)
        return {kMotionViewWidth, grid.ViewHeight()}; // nothing drawn yet: the empty view
    if (drawn.width > kMotionViewWidth)
        return {kMotionViewWidth, drawn.height / 2};
    return drawn;
}

MotionEditorPlacement PlaceMotionEditor(int dialogWidth, PictureSize frame, float uiScale)
{
    const auto scaled = [uiScale](int pixels) { return static_cast<int>(static_cast<float>(pixels) * uiScale); };
    MotionEditorPlacement placement;
    placement.frame = frame;
    // The view is drawn 320 wide whatever the picture's width (a narrower
    // picture is stretched onto it), so the view's width, not the picture's,
    // centres it and puts the buttons beside it. For pictures of 320 and more
    // (reduced to 320) the two widths are the same.
    placement.view = {(dialogWidth - kMotionViewWidth) / 2, scaled(60)};
    // 320 x 65 / 64 = 325, so the buttons start 5 pixels past the view's right edge. A 600-wide
    // dialog puts the view at x 140 and the buttons at 465.
    const int buttonsLeft = placement.view.x + kMotionViewWidth * 65 / 64;
    placement.selectAll = {buttonsLeft, placement.view.y + frame.height / 8, scaled(65), scaled(60)};
    // At scale 2 with a 228-high frame, SELECT ALL spans view.y + 28 to + 148, so CLEAR ALL's +
    // 142 is moved down to + 148 below.
    placement.clearAll = {buttonsLeft, placement.view.y + frame.height * 5 / 8, scaled(65), scaled(60)};
    // Half the expected picture's height apart, keys taller than that (a short
    // picture, a large scale) would stand on each other: CLEAR ALL then
    // starts where SELECT ALL ends.
    placement.clearAll.top =
        std::max(placement.clearAll.top, placement.selectAll.top + placement.selectAll.height);
    return placement;
}

int MotionEditorHeight(int heightBefore, const MotionGridGeometry &grid, const MotionEditorPlacement &placement)
{
    constexpr int kMarginBelow = 20;
    const int lowestKey = std::max(placement.selectAll.top + placement.selectAll.height,
                                   placement.clearAll.top + placement.clearAll.height);
    // Mode 0, frame 228, heightBefore 300: at scale 1 the keys end at 262, so 548 wins. At scale 3
    // they end at 568, giving 588.
    return std::max(heightBefore + grid.ViewHeight() + kMarginBelow, lowestKey + kMarginBelow);
}

bool MotionMouseModel::HasSelection() const
{
    return std::any_of(m_selection.begin(), m_selection.end(), [](uint8_t b) { return b != 0; });
}

bool MotionMouseModel::ButtonDown(const MotionGridGeometry &grid, MotionPoint p, bool pictureShown)
{
    // Only an idle press on a cell with a picture shown arms a click or a drag. Nothing changes on
    // screen, so the result is false.
    if (m_state == State::Idle && pictureShown && MotionCellAt(grid, p))
        m_state = State::Pressed;
    return false;
}

bool MotionMouseModel::Move(const MotionGridGeometry &grid, MotionPoint p, bool pictureShown)
{
    const std::optional<MotionCell> cell = pictureShown ? MotionCellAt(grid, p) : std::nullopt;
    switch (m_state) {
    case State::Idle:
        if (cell) {
            // In Idle and Pressed the selection is empty or holds just the hovered cell, so this
            // test skips the redraw while the hover stays on the same cell.
            if (IsMotionCellSet(m_selection, *cell))
                return false;
            m_selection = {};
            ToggleMotionCell(m_selection, *cell);
            return true;
        }
        if (HasSelection()) {
            m_selection = {};
            return true;
        }
        return false;
    case State::Pressed:
        // The first move over a cell after the press starts the drag. The anchor is this move's
        // point, not the press point.
        if (cell) {
            m_dragStart = p;
            m_selection = {};
            ToggleMotionCell(m_selection, *cell);
            m_state = State::Dragging;
            return true;
        }
        // Off the grid the state stays Pressed, so coming back onto a cell can still start the
        // drag.
        if (HasSelection()) {
            m_selection = {};
            return true;
        }
        return false;
    case State::Dragging:
        if (!cell || p == m_dragStart)
            return false;
        m_selection = MotionCellsInRect(grid, m_dragStart, p);
        return true;
    }
    return false;
}

bool MotionMouseModel::ButtonUp(const MotionGridGeometry &grid, MotionPoint p, bool pictureShown,
                                MotionAreaMask &mask)
{
    switch (m_state) {
    case State::Idle:
        return false;
    case State::Pressed: {
        // A click goes back to Idle wherever it is released. It toggles the cell under the release
        // point, and a release off the grid changes nothing.
        m_state = State::Idle;
        const std::optional<MotionCell> cell = pictureShown ? MotionCellAt(grid, p) : std::nullopt;
        if (!cell)
            return false;
        ToggleMotionCell(mask, *cell);
        return true;
    }
    case State::Dragging:
        ToggleMotionCells(mask, m_selection);
        m_selection = {};
        m_state = State::Idle;
        return true;
    }
    return false;
}

GrabbedPicture ScaleForMotionEditor(const GrabbedPicture &picture)
{
    const int w = picture.width, h = picture.height;
    // Pictures 320 or narrower, empty ones and buffers shorter than w x h x 3 come back unchanged.
    if (w <= kMotionViewWidth || h <= 0 ||
        picture.bgr.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 3)
        return picture;
    GrabbedPicture out;
    out.width = kMotionViewWidth;
    // Both axes use the factor w / 320. A 704 x 480 picture becomes 320 x 218, and output top row
    // t reads source top row t x 704 / 320.
    out.height = std::max(1, h * kMotionViewWidth / w);
    out.bgr.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3);
    for (int t = 0; t < out.height; ++t) {
        // Rows are stored bottom-up; t counts from the top.
        const int srcTop = std::min(h - 1, t * w / kMotionViewWidth);
        const uint8_t *src = picture.bgr.data() + static_cast<size_t>(h - 1 - srcTop) * w * 3;
        uint8_t *dst = out.bgr.data() + static_cast<size_t>(out.height - 1 - t) * out.width * 3;
        for (int x = 0; x < out.width; ++x)
            std::copy_n(src + static_cast<size_t>(x * w / kMotionViewWidth) * 3, 3, dst + static_cast<size_t>(x) * 3);
    }
    return out;
}

GrabbedPicture DrawMotionMarks(const GrabbedPicture &picture, const MotionAreaMask &mask,
                               const MotionAreaMask &selection)
{
    GrabbedPicture out = picture;
    const int w = picture.width, h = picture.height;
    // Cell sizes are truncated: 320 x 218 gives 20 x 18 cells, leaving the bottom 2 rows unmarked.
    // A picture smaller than 16 x 12 gets no marks.
    const int cw = w / kMotionColumns, ch = h / kMotionRows;
    if (cw <= 0 || ch <= 0 || picture.bgr.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 3)
        return out;
    const auto at = [&](std::vector<uint8_t> &bytes, int x, int top) {
        return bytes.data() + (static_cast<size_t>(h - 1 - top) * w + static_cast<size_t>(x)) * 3;
    };
    std::vector<uint8_t> &bgr = out.bgr;
    for (int row = 0; row < kMotionRows; ++row)
        for (int column = 0; column < kMotionColumns; ++column) {
            const MotionCell cell{row, column};
            const bool excluded = IsMotionCellSet(mask, cell);
            const bool highlighted = IsMotionCellSet(selection, cell);
            const int x0 = column * cw, x1 = x0 + cw - 1, t0 = row * ch, t1 = t0 + ch - 1;
            if (excluded)
                for (int t = t0; t <= t1; ++t)
                    for (int x = x0; x <= x1; ++x) {
                        uint8_t *p = at(bgr, x, t);
                        p[0] = static_cast<uint8_t>(p[0] * 155 / 255);
                        p[1] = static_cast<uint8_t>(p[1] * 155 / 255);
                        // 255 x 155 / 255 + 100 = 255, so red stays in range. A red of 200 becomes
                        // 221.
                        p[2] = static_cast<uint8_t>(p[2] * 155 / 255 + 100);
                    }
            // The highlight colour takes precedence over the exclusion colour. An excluded cell is
            // both tinted and outlined.
            if (!excluded && !highlighted)
                continue;
            // Blue outline for a highlighted cell, else yellow (blue, green, red).
            const std::array<uint8_t, 3> colour = highlighted ? std::array<uint8_t, 3>{255, 0, 0}
                                                              : std::array<uint8_t, 3>{0, 255, 255};
            const auto put = [&](int x, int t) { std::copy(colour.begin(), colour.end(), at(bgr, x, t)); };
            for (int t = t0; t <= t1; ++t) {
                put(x0, t);
                put(x1, t);
            }
            for (int x = x0; x <= x1; ++x) {
                put(x, t0);
                put(x, t1);
            }
        }
    return out;
}

} // namespace vexlo
