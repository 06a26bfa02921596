// The setup sheet's pure rules: page paths, placement beside the main window,
// the caption panel's text and the buttons' places at two scales.
#include "setup_core/sheet_layout.h"

#include <gtest/gtest.h>

using namespace vexlo;

namespace {

TEST(SheetLayout, PagePathsSplitAtUnescapedSeparators)
{
    struct Case {
        const char *path, *head, *rest;
    } cases[] = {
        {"A::B", "A", "B"},
        {"A\\::B", "A::B", ""},      // escaped: one item
        {"A\\\\::B", "A\\", "B"},    // an escaped backslash, then the separator
        {"A::B::C", "A", "B::C"},
        {"Network", "Network", ""},
        {"::B", "", "B"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::string path = c.path;
        EXPECT_EQ(SplitPathHead(path), c.head);
        EXPECT_EQ(path, c.rest);
    }
}

TEST(SheetLayout, SheetGoesBesideTheMainWindowOrBothAreCentred)
{
    struct Case {
        int x, y, workWidth;
        SheetPlacement expected;
    } cases[] = {
        {0, 10, 1280, {0, 10, 598, 10}},    // room on the right
        {400, 10, 1280, {90, 100, 688, 100}}, // both centred: (1280-1100)/2, (800-600)/2
        {400, 10, 1000, {400, 10, 250, 0}},  // no room for both: the sheet alone, y clamped at 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        const SheetPlacement p = PlaceSheet(c.x, c.y, 600, 600, 500, 900, c.workWidth, 800);
        EXPECT_EQ(p.mainX, c.expected.mainX);
        EXPECT_EQ(p.mainY, c.expected.mainY);
        EXPECT_EQ(p.sheetX, c.expected.sheetX);
        EXPECT_EQ(p.sheetY, c.expected.sheetY);
    }
}

TEST(SheetLayout, CaptionPanelNamesTheDeviceKind)
{
    const std::pair<const char *, const char *> cases[] = {
        {"K3T1", "Video Server"}, {"K5L1", "Video Server"}, {"K9P2", "16CH DVR"}, {"K9P4", "8CH DVR"},
        {"K9P6", "4CH DVR"},      {"K7Z5", "DVR Setting"},  {"X1", ""},         {"k3t1", ""},
    };
    for (const auto &[product, text] : cases)
        EXPECT_EQ(CaptionPanelText(product), text) << product;
}

TEST(SheetLayout, OnlyTheDvrLayoutHasFrameCaptionsOfItsOwn)
{
    EXPECT_EQ(PageTreeLayoutOf("K9P4"), PageTreeLayoutKind::Dvr);
    EXPECT_EQ(PageTreeLayoutOf("K3T1"), PageTreeLayoutKind::VideoServer);
    EXPECT_EQ(PageTreeLayoutOf("K7Z7"), PageTreeLayoutKind::FamilyD);
    EXPECT_EQ(PageTreeLayoutOf("K5L1"), PageTreeLayoutKind::FamilyC);
    EXPECT_EQ(PageTreeLayoutOf("K9P8"), PageTreeLayoutKind::None);
    EXPECT_EQ(FrameCaptionOf(PageTreeLayoutKind::Dvr, "Record Setting"), "DVR-Record");
    EXPECT_EQ(FrameCaptionOf(PageTreeLayoutKind::Dvr, "Network"), "Network");
    EXPECT_EQ(FrameCaptionOf(PageTreeLayoutKind::FamilyD, "DVR"), "DVR");
    EXPECT_EQ(FindPageTreeRow(PageTreeLayoutKind::FamilyC, "file path"), nullptr); // exact captions
    EXPECT_TRUE(PageTreeRows(PageTreeLayoutKind::None).empty());
}

TEST(SheetLayout, ButtonsByFamilyAndScale)
{
    using B = std::vector<SheetButton>;
    // Scale 1.5, client 600 x 400: EXIT at 90, REBOOT at 270, APPLY at 450, each 120 x 33, top 360.
    EXPECT_EQ(SheetButtonsOf(ModelFamily::B, 600, 400, 1.5f),
              (B{{8000, "EXIT", {90, 360, 210, 393}}, {8002, "REBOOT", {270, 360, 390, 393}},
                 {8001, "APPLY", {450, 360, 570, 393}}}));
    EXPECT_EQ(SheetButtonsOf(ModelFamily::A, 600, 400, 1.0f),
              (B{{8000, "EXIT", {260, 373, 340, 395}}, {8001, "APPLY", {500, 373, 580, 395}}}));
    // Each product truncated on its own: 340 x 1.25 = 425, 27 x 1.25 = 33.75 -> 33, 80 x 1.25 = 100, 22 x 1.25 = 27.5 -> 27.
    EXPECT_EQ(SheetButtonsOf(ModelFamily::None, 600, 400, 1.25f), (B{{8000, "EXIT", {175, 367, 275, 394}}}));
}

TEST(SheetLayout, AreasBesideAndUnderThePageArea)
{
    const SheetAreas a = SheetAreasOf({7, 7, 427, 367}, 584, 487, 1.5f);
    EXPECT_EQ(a.tree, (PixelRect{7, 7, 152, 409}));
    EXPECT_EQ(a.progress, (PixelRect{167, 382, 569, 407}));
    EXPECT_EQ(a.captionPanel, (PixelRect{9, 419, 150, 447}));
}

} // namespace
