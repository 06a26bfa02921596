// The motion-area editor's and the Detection page's decisions as tables: the
// mask's bit layout, cells from points with the 19/23-pixel rows, the closed
// drag rectangle, where Setup places the picture and its buttons, the mouse
// model's states, the reduction to 320 pixels, the marks, the number clamps;
// the rows per model, the row texts, what an edit changes and how the live
// view follows the edited channel.
#include "setup_core/detection_model.h"
#include "setup_core/dvr_channel_rows.h"
#include "setup_core/motion_area_model.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>

using namespace vexlo;

namespace {

GrabbedPicture Gradient(int w, int h)
{
    // Each pixel holds its own column and top-down row: blue = x % 256,
    // green = (top row) % 256, red = x / 256 * 16 + top / 256.
    GrabbedPicture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
    for (int top = 0; top < h; ++top)
        for (int x = 0; x < w; ++x) {
            uint8_t *px = p.bgr.data() + (static_cast<size_t>(h - 1 - top) * w + x) * 3;
            px[0] = static_cast<uint8_t>(x % 256);
            px[1] = static_cast<uint8_t>(top % 256);
            px[2] = static_cast<uint8_t>(x / 256 * 16 + top / 256);
        }
    return p;
}

// The (column, top row) a pixel of a Gradient came from.
std::pair<int, int> SourceOf(const GrabbedPicture &p, int x, int top)
{
    const uint8_t *px = p.bgr.data() + (static_cast<size_t>(p.height - 1 - top) * p.width + x) * 3;
    return {px[2] / 16 * 256 + px[0], px[2] % 16 * 256 + px[1]};
}

const uint8_t *PixelAt(const GrabbedPicture &p, int x, int top)
{
    return p.bgr.data() + (static_cast<size_t>(p.height - 1 - top) * p.width + x) * 3;
}

int CountCells(const MotionAreaMask &m)
{
    int n = 0;
    for (uint8_t b : m)
        n += std::popcount(b);
    return n;
}

} // namespace

TEST(MotionAreaMask, CellBitsFollowTheWordLayoutAndTogglingTwiceRestores)
{
    struct Case {
        MotionCell cell;
        MotionMaskBit bit;
    };
    const Case cases[] = {
        {{0, 0}, {1, 0x01}},  {{0, 7}, {1, 0x80}},   {{0, 8}, {0, 0x01}},  {{0, 15}, {0, 0x80}},
        {{1, 0}, {3, 0x01}},  {{5, 9}, {10, 0x02}}, {{11, 0}, {23, 0x01}}, {{11, 15}, {22, 0x80}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.cell.row << "," << c.cell.column);
        EXPECT_EQ(MotionCellBit(c.cell), c.bit);
        MotionAreaMask mask{};
        ToggleMotionCell(mask, c.cell);
        MotionAreaMask expected{};
        expected[c.bit.byte] = c.bit.value;
        EXPECT_EQ(mask, expected);
        EXPECT_TRUE(IsMotionCellSet(mask, c.cell));
        ToggleMotionCell(mask, c.cell);
        EXPECT_EQ(mask, MotionAreaMask{});
    }
    // Every cell has its own bit.
    MotionAreaMask all{};
    for (int r = 0; r < kMotionRows; ++r)
        for (int c = 0; c < kMotionColumns; ++c)
            ToggleMotionCell(all, {r, c});
    EXPECT_EQ(all, MotionAllExcluded());
}

TEST(MotionAreaGrid, CellsFromPointsWithTheVideoModesRowHeight)
{
    struct Case {
        uint8_t mode;
        MotionPoint p;
        std::optional<MotionCell> cell;
    };
    const Case cases[] = {
        {0, {0, 0}, MotionCell{0, 0}},     {0, {19, 18}, MotionCell{0, 0}},  {0, {20, 19}, MotionCell{1, 1}},
        {0, {319, 227}, MotionCell{11, 15}}, {0, {320, 10}, std::nullopt},   {0, {10, 228}, std::nullopt},
        {0, {-1, 10}, std::nullopt},       {1, {5, 19}, MotionCell{0, 0}},   {1, {5, 22}, MotionCell{0, 0}},
        {1, {5, 23}, MotionCell{1, 0}},    {1, {319, 275}, MotionCell{11, 15}}, {1, {5, 276}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << ": " << c.p.x << "," << c.p.y);
        EXPECT_EQ(MotionCellAt(MotionGridFor(c.mode), c.p), c.cell);
    }
    // The grid's own corner moves the cells with it.
    EXPECT_EQ(MotionCellAt(MotionGridFor(0, 100, 60), {120, 79}), (MotionCell{1, 1}));
    EXPECT_EQ(MotionCellAt(MotionGridFor(0, 100, 60), {99, 79}), std::nullopt);
}

TEST(MotionAreaGrid, DragRectangleIsClosedOnCellBoundaries)
{
    const MotionGridGeometry grid = MotionGridFor(0);
    struct Case {
        MotionPoint a, b;
        int cells;
        MotionCell first, last;
    };
    const Case cases[] = {
        {{25, 25}, {65, 45}, 6, {1, 1}, {2, 3}},   // (1,1) to inside (2,3)
        {{65, 45}, {25, 25}, 6, {1, 1}, {2, 3}},   // the other way round
        {{20, 19}, {21, 20}, 4, {0, 0}, {1, 1}},   // the corner of four cells takes all four
        {{25, 25}, {39, 37}, 1, {1, 1}, {1, 1}},   // inside one cell
        {{0, 0}, {319, 227}, 192, {0, 0}, {11, 15}},
    };
    for (const Case &c : cases) {
        const MotionAreaMask cells = MotionCellsInRect(grid, c.a, c.b);
        EXPECT_EQ(CountCells(cells), c.cells);
        EXPECT_TRUE(IsMotionCellSet(cells, c.first));
        EXPECT_TRUE(IsMotionCellSet(cells, c.last));
    }
}

TEST(MotionAreaGrid, SetupCentresTheExpectedPictureAndPutsTheButtonsBesideIt)
{
    struct Case {
        const char *what;
        uint8_t mode;
        PictureSize drawn;
        int dialogWidth;
        float scale;
        MotionEditorPlacement placement;
    };
    const Case cases[] = {
        {"doubled 640 x 228 fields", 0, {640, 456}, 527, 1.0f,
         {{320, 228}, {103, 60}, {428, 88, 65, 60}, {428, 202, 65, 60}}},
        {"nothing drawn yet: the view's size", 1, {0, 0}, 527, 1.0f,
         {{320, 276}, {103, 60}, {428, 94, 65, 60}, {428, 232, 65, 60}}},
        {"704 x 480 doubled fields", 1, {704, 480}, 527, 1.0f,
         {{320, 240}, {103, 60}, {428, 90, 65, 60}, {428, 210, 65, 60}}},
        {"352 wide: halved", 0, {352, 240}, 527, 1.0f,
         {{320, 120}, {103, 60}, {428, 75, 65, 60}, {428, 135, 65, 60}}},
        {"176 wide: as it comes, the view still 320 wide", 0, {176, 144}, 527, 1.0f,
         {{176, 144}, {103, 60}, {428, 78, 65, 60}, {428, 150, 65, 60}}},
        {"scale 1.5", 0, {640, 456}, 790, 1.5f,
         {{320, 228}, {235, 90}, {560, 118, 97, 90}, {560, 232, 97, 90}}},
        // Keys taller than half the expected picture: CLEAR ALL stands right
        // under SELECT ALL instead of on it.
        {"352 x 288 at 1.25", 0, {352, 288}, 658, 1.25f,
         {{320, 144}, {169, 75}, {494, 93, 81, 75}, {494, 168, 81, 75}}},
        {"352 x 240 at 1.5", 1, {352, 240}, 790, 1.5f,
         {{320, 120}, {235, 90}, {560, 105, 97, 90}, {560, 195, 97, 90}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PictureSize frame = ExpectedMotionFrame(c.drawn, MotionGridFor(c.mode));
        const MotionEditorPlacement p = PlaceMotionEditor(c.dialogWidth, frame, c.scale);
        EXPECT_EQ(p.frame, c.placement.frame);
        EXPECT_EQ(p.view, c.placement.view);
        EXPECT_EQ(p.selectAll, c.placement.selectAll);
        EXPECT_EQ(p.clearAll, c.placement.clearAll);
    }
}

TEST(MotionAreaGrid, TheButtonsNeverCoverTheViewAndStayInTheDialog)
{
    // The view is drawn 320 wide whatever the picture's width, so every cell
    // column must stay free of the buttons; the two keys, 60 x scale high,
    // must not stand on each other where the expected picture is short
    // (352 x 288 halved to 144 at 1.25, 352 x 240 halved to 120 at 1.5); and
    // the dialog, grown by Setup, must hold the view and the keys, which at
    // scale 2 and above reach below the view's height and 20 pixels.
    struct Scale {
        float scale;
        int dialogWidth;  // 301 dialog units at the scale
        int heightBefore; // 37 dialog units at the scale
    };
    for (const Scale s : {Scale{1.0f, 527, 65}, Scale{1.25f, 658, 81}, Scale{1.5f, 790, 97},
                          Scale{1.75f, 922, 113}, Scale{2.0f, 1054, 130}, Scale{2.5f, 1317, 162},
                          Scale{3.0f, 1580, 194}})
        for (const uint8_t mode : {uint8_t{0}, uint8_t{1}})
            for (const PictureSize drawn :
                 {PictureSize{0, 0}, PictureSize{176, 144}, PictureSize{176, 120}, PictureSize{320, 240},
                  PictureSize{352, 240}, PictureSize{352, 288}, PictureSize{704, 480}, PictureSize{704, 576}}) {
                SCOPED_TRACE(testing::Message() << drawn.width << " x " << drawn.height << ", mode "
                                                << int{mode} << ", scale " << s.scale);
                const MotionGridGeometry grid = MotionGridFor(mode);
                const MotionEditorPlacement p =
                    PlaceMotionEditor(s.dialogWidth, ExpectedMotionFrame(drawn, grid), s.scale);
                const MotionRect view{p.view.x, p.view.y, kMotionViewWidth, grid.ViewHeight()};
                const int height = MotionEditorHeight(s.heightBefore, grid, p);
                EXPECT_GE(view.left, 0);
                EXPECT_GE(height, s.heightBefore + grid.ViewHeight() + 20);
                EXPECT_LE(view.top + view.height, height);
                for (const MotionRect &key : {p.selectAll, p.clearAll}) {
                    EXPECT_GE(key.left, view.left + view.width) << "key at x " << key.left;
                    EXPECT_LE(key.left + key.width, s.dialogWidth) << "key at x " << key.left;
                    EXPECT_LE(key.top + key.height, height) << "key at y " << key.top;
                }
                const MotionRect &a = p.selectAll, &b = p.clearAll;
                const bool overlap = a.left < b.left + b.width && b.left < a.left + a.width &&
                                     a.top < b.top + b.height && b.top < a.top + a.height;
                EXPECT_FALSE(overlap) << "SELECT ALL at y " << a.top << ", CLEAR ALL at y " << b.top << ", "
                                      << a.height << " high";
            }
}

TEST(MotionAreaMouse, ClickTogglesOneCellDragTogglesTheRectangleOutsideDoesNothing)
{
    const MotionGridGeometry grid = MotionGridFor(0);
    using S = MotionMouseModel::State;

    // Click on the top-left cell: byte 1 = 0x01; again restores.
    MotionAreaMask mask{};
    MotionMouseModel m;
    EXPECT_TRUE(m.Move(grid, {5, 5}, true));   // hover highlights the cell
    EXPECT_FALSE(m.Move(grid, {6, 6}, true));  // the same cell: no repaint
    m.ButtonDown(grid, {5, 5}, true);
    EXPECT_EQ(m.GetState(), S::Pressed);
    EXPECT_TRUE(m.ButtonUp(grid, {5, 5}, true, mask));
    EXPECT_EQ(m.GetState(), S::Idle);
    EXPECT_EQ(mask[1], 0x01);
    m.ButtonDown(grid, {5, 5}, true);
    m.ButtonUp(grid, {5, 5}, true, mask);
    EXPECT_EQ(mask, MotionAreaMask{});

    // Drag (1,1) -> inside (2,3): six cells toggled, excluded ones become watched.
    ToggleMotionCell(mask, {2, 2});
    m.ButtonDown(grid, {25, 25}, true);
    EXPECT_TRUE(m.Move(grid, {25, 25}, true));
    EXPECT_EQ(m.GetState(), S::Dragging);
    EXPECT_TRUE(m.Move(grid, {65, 45}, true));
    EXPECT_FALSE(m.Move(grid, {400, 45}, true)); // outside while dragging: nothing
    EXPECT_EQ(CountCells(m.Selection()), 6);
    EXPECT_TRUE(m.ButtonUp(grid, {400, 400}, true, mask)); // anywhere
    EXPECT_EQ(CountCells(mask), 5);
    EXPECT_FALSE(IsMotionCellSet(mask, {2, 2}));
    EXPECT_TRUE(IsMotionCellSet(mask, {1, 1}));
    EXPECT_TRUE(IsMotionCellSet(mask, {2, 3}));
    EXPECT_EQ(m.Selection(), MotionAreaMask{});

    // Pressed, moved out and released outside: nothing toggled.
    const MotionAreaMask before = mask;
    m.ButtonDown(grid, {5, 5}, true);
    m.Move(grid, {5, 300}, true);
    EXPECT_EQ(m.GetState(), S::Pressed);
    EXPECT_FALSE(m.ButtonUp(grid, {5, 300}, true, mask));
    EXPECT_EQ(mask, before);

    // Before the first picture the mouse does nothing.
    MotionMouseModel idle;
    idle.ButtonDown(grid, {5, 5}, false);
    EXPECT_EQ(idle.GetState(), S::Idle);
    EXPECT_FALSE(idle.ButtonUp(grid, {5, 5}, false, mask));
    EXPECT_EQ(mask, before);
}

TEST(MotionAreaPicture, WiderThan320IsReducedTo320NearestNeighbour)
{
    struct Case {
        int w, h, outW, outH;
    };
    const Case cases[] = {{704, 480, 320, 218}, {640, 456, 320, 228}, {352, 240, 320, 218},
                          {320, 228, 320, 228}, {176, 120, 176, 120}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.w);
        const GrabbedPicture in = Gradient(c.w, c.h);
        const GrabbedPicture out = ScaleForMotionEditor(in);
        ASSERT_EQ(out.width, c.outW);
        ASSERT_EQ(out.height, c.outH);
        ASSERT_EQ(out.bgr.size(), static_cast<size_t>(c.outW) * c.outH * 3);
        for (const auto &[x, top] : {std::pair{0, 0}, {c.outW - 1, 0}, {7, c.outH - 1}, {c.outW - 1, c.outH - 1}}) {
            const int sx = c.w > 320 ? x * c.w / 320 : x;
            const int st = c.w > 320 ? top * c.w / 320 : top;
            EXPECT_EQ(SourceOf(out, x, top), std::make_pair(sx, st)) << x << "," << top;
        }
    }
    // 640 wide: every other column and row.
    const GrabbedPicture out = ScaleForMotionEditor(Gradient(640, 456));
    EXPECT_EQ(SourceOf(out, 100, 50), std::make_pair(200, 100));
    // 352 wide fills the whole width: the last column comes from the right edge.
    EXPECT_GE(SourceOf(ScaleForMotionEditor(Gradient(352, 240)), 319, 0).first, 350);
}

TEST(MotionAreaPicture, MarksTintExcludedCellsAndOutlineThem)
{
    GrabbedPicture plain{320, 228, std::vector<uint8_t>(320 * 228 * 3)};
    for (size_t i = 0; i < plain.bgr.size(); i += 3) {
        plain.bgr[i] = 200;
        plain.bgr[i + 1] = 100;
        plain.bgr[i + 2] = 50;
    }
    // No marks: the picture as it is.
    EXPECT_EQ(DrawMotionMarks(plain, {}, {}).bgr, plain.bgr);

    MotionAreaMask mask{};
    ToggleMotionCell(mask, {0, 0});
    MotionAreaMask selection{};
    ToggleMotionCell(selection, {0, 1});
    const GrabbedPicture drawn = DrawMotionMarks(plain, mask, selection);
    const auto pixel = [&](int x, int top) {
        const uint8_t *p = PixelAt(drawn, x, top);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(5, 5), (std::array<int, 3>{200 * 155 / 255, 100 * 155 / 255, 50 * 155 / 255 + 100}));
    EXPECT_EQ(pixel(0, 5), (std::array<int, 3>{0, 255, 255}));  // yellow outline
    EXPECT_EQ(pixel(19, 18), (std::array<int, 3>{0, 255, 255}));
    EXPECT_EQ(pixel(20, 5), (std::array<int, 3>{255, 0, 0}));   // blue: highlighted
    EXPECT_EQ(pixel(25, 5), (std::array<int, 3>{200, 100, 50})); // highlighted, watched: not tinted
    EXPECT_EQ(pixel(45, 5), (std::array<int, 3>{200, 100, 50}));

    // CLEAR ALL: every cell tinted and outlined yellow.
    const GrabbedPicture all = DrawMotionMarks(plain, MotionAllExcluded(), {});
    for (const auto &[x, top] : {std::pair{0, 0}, {319, 227}, {160, 114}})
        EXPECT_EQ(PixelAt(all, x, top)[0], 0) << x << "," << top;
    EXPECT_EQ(PixelAt(all, 165, 117)[2], 50 * 155 / 255 + 100);
}

TEST(MotionAreaNumbers, DigitsKeptAndClampedToTheMaximum)
{
    struct Case {
        const char *text;
        int max;
        std::optional<int32_t> value;
    };
    const Case cases[] = {{"99", 15, 15},  {"99", 61, 61}, {"7", 15, 7},       {"1a2", 61, 12}, {"", 15, std::nullopt},
                          {"ab", 15, std::nullopt}, {"0", 15, 0}, {"99999999999999999999", 61, 61}};
    for (const Case &c : cases)
        EXPECT_EQ(ClampedDigits(c.text, c.max), c.value) << c.text;
}

TEST(DetectionModel, TextsAndChannelSwitch)
{
    EXPECT_EQ(AlarmInputText(0, true), "N.O.");
    EXPECT_EQ(AlarmInputText(1, true), "N.C.");
    EXPECT_EQ(AlarmInputText(0, false), "LOW");
    EXPECT_EQ(AlarmInputText(1, false), "HIGH");
    EXPECT_EQ(AlarmInputText(2, false), "OFF");
    EXPECT_EQ(AlarmInputText(7, true), "OFF");
    EXPECT_EQ(DetectText(1), "ON");
    EXPECT_EQ(DetectText(0), "OFF");
    EXPECT_EQ(DetectText(3), "OFF");

    struct Case {
        bool channelDevice;
        const char *product;
        bool multi;
        uint8_t strip;
        ChannelSwitch plan;
    };
    const Case cases[] = {
        {false, "K9P4", false, 0, ChannelSwitch::None},        {true, "K3T1", false, 0, ChannelSwitch::None},
        {true, "K9P4", false, 3, ChannelSwitch::DeviceKey},    {true, "K9P2", true, 0, ChannelSwitch::DeviceKey},
        {true, "K9P6", true, 2, ChannelSwitch::SelectChannel},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlanChannelSwitch(c.channelDevice, c.product, c.multi, c.strip), c.plan) << c.product;
}

TEST(DetectionModel, AnEditChangesOnlyWhatTheUserChanged)
{
    DetectionRow stored{1, 3, 4, 5, 6, 1, {}};
    stored.mask[4] = 0x10;
    struct Case {
        const char *name;
        std::function<void(MotionEditValues &)> edit;
        bool live, alarm;
        std::function<void(DetectionRow &)> expect;
    };
    const Case cases[] = {
        {"nothing", [](MotionEditValues &) {}, false, false, [](DetectionRow &) {}},
        {"detect off", [](MotionEditValues &v) { v.detectIndex = 0; }, true, false,
         [](DetectionRow &r) { r.detect = 0; }},
        {"no detect choice", [](MotionEditValues &v) { v.detectIndex = -1; }, false, false, [](DetectionRow &) {}},
        {"RE", [](MotionEditValues &v) { v.re = 61; }, true, false, [](DetectionRow &r) { r.re = 61; }},
        {"mask", [](MotionEditValues &v) { v.mask[23] = 0x01; }, true, false,
         [](DetectionRow &r) { r.mask[23] = 0x01; }},
        {"alarm only", [](MotionEditValues &v) { v.alarmIndex = 2; }, false, true,
         [](DetectionRow &r) { r.alarmInput = 2; }},
        {"no alarm choice", [](MotionEditValues &v) { v.alarmIndex = -1; }, false, false, [](DetectionRow &) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DetectionRow row = stored;
        const MotionEditValues handed = EditorValuesOf(row);
        MotionEditValues result = handed;
        c.edit(result);
        const DetectionEditChange change = ApplyMotionEdit(row, handed, result);
        EXPECT_EQ(change.live, c.live);
        EXPECT_EQ(change.alarm, c.alarm);
        DetectionRow expected = stored;
        c.expect(expected);
        EXPECT_EQ(row, expected);
    }

    // A stored type above 2 shows "OFF" and is kept unless another type is chosen.
    DetectionRow odd{5, 0, 0, 0, 0, 3, {}};
    const MotionEditValues handed = EditorValuesOf(odd);
    EXPECT_EQ(handed.alarmIndex, 2);
    EXPECT_EQ(handed.detectIndex, -1);
    EXPECT_FALSE(ApplyMotionEdit(odd, handed, handed).alarm);
    EXPECT_EQ(odd.alarmInput, 3);
    EXPECT_EQ(odd.detect, 5);
    MotionEditValues low = handed;
    low.alarmIndex = 0;
    EXPECT_TRUE(ApplyMotionEdit(odd, handed, low).alarm);
    EXPECT_EQ(odd.alarmInput, 0);
}
