// The control panel for the current device as plain data: every device type of
// the table in every layout mode, user class and fold state; the tool tips,
// the hot point, the skins, the repaint area and the window placement.
#include "mainwnd/panel_plan.h"

#include "core/text_table.h"
#include "mainwnd/core/device_type_table.h"
#include "mainwnd/main_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace vexlo;

namespace {

// The user level each class stands for (the start derives the class from it).
constexpr uint16_t kClassLevel[kUserClassCount] = {30, 20, 0, 10};

// Who may see a button, said by class: admin-only buttons the supervisor (0)
// only, high-user buttons the supervisor and the high user (1).
bool ClassSees(uint16_t flags, uint8_t userClass)
{
    if ((flags & BDF_ADMIN_ONLY) && userClass != 0)
        return false;
    if ((flags & BDF_HIGH_USER) && userClass > 1)
        return false;
    return true;
}

// The unfold (8192) and fold (8193) buttons: every class but the guest.
bool ClassMayFold(uint8_t userClass)
{
    return userClass != 2;
}

PanelPlanInputs Inputs(uint8_t type, uint16_t mode, uint8_t userClass, bool unfolded,
                       PanelRoad road = PanelRoad::DeviceChange)
{
    PanelPlanInputs in;
    in.layoutMode = mode;
    in.deviceType = type;
    in.descriptors = DeviceTypeButtonsOf(type);
    in.cameraTools = (DeviceTypeInfoOf(type)->flags & DTF_CAMERA_TOOLS) != 0;
    in.unfolded = unfolded;
    in.road = road;
    in.userLevel = kClassLevel[userClass];
    in.userClass = userClass;
    return in;
}

} // namespace

TEST(PanelButtonShown, BothRulesGiveTheSameRightsToTheFourClasses)
{
    for (uint16_t flags : {uint16_t{0}, BDF_ADMIN_ONLY, BDF_HIGH_USER, uint16_t(BDF_ADMIN_ONLY | BDF_HIGH_USER)}) {
        for (uint8_t c = 0; c < kUserClassCount; ++c) {
            SCOPED_TRACE("flags " + std::to_string(flags) + " class " + std::to_string(c));
            EXPECT_EQ(PanelButtonShown(flags, PanelRule::A, kClassLevel[c], c), ClassSees(flags, c));
            EXPECT_EQ(PanelButtonShown(flags, PanelRule::B, kClassLevel[c], c), ClassSees(flags, c));
        }
    }
    // Where they differ: rule B takes the admin right from the level itself.
    EXPECT_FALSE(PanelButtonShown(BDF_ADMIN_ONLY, PanelRule::B, 20, 0));
    EXPECT_TRUE(PanelButtonShown(BDF_ADMIN_ONLY, PanelRule::A, 20, 0));
}

// Every type in every layout mode, user class and fold state, for a change of
// device and for a re-login, which differ only where the camera-tool panel is
// unfolded: a change onto that device folds it, a re-login keeps it unfolded
// with its fold key.
TEST(ComputePanelPlan, EveryTypeModeClassFoldStateAndRoad)
{
    for (uint8_t type = 0; type < kDeviceTypeCount; ++type) {
        const PanelDescriptors &descriptors = *DeviceTypeButtonsOf(type);
        const bool camera = type == 0; // the device itself, with the camera-tool panel
        for (uint16_t mode = 0; mode < kLayoutModeCount; ++mode) {
            const uint8_t family = LayoutFamilyOfMode(mode);
            for (uint8_t c = 0; c < kUserClassCount; ++c) {
                for (bool unfolded : {false, true}) {
                    for (PanelRoad road : {PanelRoad::DeviceChange, PanelRoad::ReLogin}) {
                        SCOPED_TRACE("type " + std::to_string(type) + " mode " + std::to_string(mode) + " class " +
                                     std::to_string(c) + (unfolded ? " unfolded" : " folded") +
                                     (road == PanelRoad::ReLogin ? " re-login" : " device change"));
                        const PanelPlan plan = ComputePanelPlan(Inputs(type, mode, c, unfolded, road));
                        if (camera && unfolded && road == PanelRoad::DeviceChange) {
                            // Folds onto the folded window; nothing of the panel shows.
                            EXPECT_TRUE(plan.fold);
                            ASSERT_TRUE(plan.window);
                            EXPECT_EQ(*plan.window, ToQRect(LayoutRowOf(mode).rcWindow));
                            EXPECT_FALSE(plan.showUnfoldButton);
                            EXPECT_FALSE(plan.showFoldButton);
                            for (const PanelButtonStep &s : plan.panel)
                                ASSERT_EQ(s.kind, PanelButtonStep::Kind::Hide);
                            continue;
                        }
                        EXPECT_FALSE(plan.fold);
                        EXPECT_FALSE(plan.window);
                        if (!camera && !unfolded) {
                            EXPECT_EQ(plan.showUnfoldButton, ClassMayFold(c));
                            EXPECT_FALSE(plan.showFoldButton);
                            for (const PanelButtonStep &s : plan.panel)
                                ASSERT_EQ(s.kind, PanelButtonStep::Kind::Hide);
                            continue;
                        }
                        // Laid out: the camera's panel (folded, or kept unfolded by a
                        // re-login), or any other type's unfolded one.
                        EXPECT_FALSE(plan.showUnfoldButton);
                        EXPECT_EQ(plan.showFoldButton, ClassMayFold(c));
                        for (int i = 0; i < kPanelButtonCount; ++i) {
                            SCOPED_TRACE("descriptor " + std::to_string(i));
                            const ButtonDescriptor &d = descriptors[i];
                            const PanelButtonStep &s = plan.panel[i];
                            if (!(d.flags & BDF_SHOWN)) {
                                ASSERT_EQ(s.kind, PanelButtonStep::Kind::Hide);
                                continue;
                            }
                            const DescriptorRect &r = d.rects[family];
                            ASSERT_EQ(s.rect, QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
                            if (!camera && i == kKeyPtzControl) {
                                ASSERT_EQ(s.kind, PanelButtonStep::Kind::Move);
                                continue;
                            }
                            ASSERT_EQ(s.kind, PanelButtonStep::Kind::Place);
                            ASSERT_EQ(s.visible, ClassSees(d.flags, c));
                            ASSERT_EQ(s.enabled, (d.flags & BDF_ENABLED) != 0);
                        }
                    }
                }
            }
        }
    }
}

TEST(ComputePanelPlan, AGuestSeesNoRestrictedButton)
{
    int restricted = 0;
    for (uint8_t type = 1; type < kDeviceTypeCount; ++type) {
        const PanelDescriptors &d = *DeviceTypeButtonsOf(type);
        const PanelPlan plan = ComputePanelPlan(Inputs(type, 0, 2, true));
        for (int i = 0; i < kPanelButtonCount; ++i) {
            if (d[i].flags & (BDF_ADMIN_ONLY | BDF_HIGH_USER)) {
                ++restricted;
                EXPECT_FALSE(plan.panel[i].visible) << "type " << int(type) << " descriptor " << i;
            }
        }
    }
    EXPECT_GT(restricted, 0); // the table has such buttons at all
}

TEST(ComputePanelPlan, HotPointByTypeFamilyFirmwareAndFeature)
{
    struct Case {
        uint8_t type;
        ModelFamily family;
        const char *firmware;
        bool featureBit2;
        uint8_t mode;
    };
    const Case cases[] = {
        {kTypePtzSlave, ModelFamily::A, "1034", false, 2}, // before the feature report
        {kTypePtzSlave, ModelFamily::A, "1035", false, 1},
        {kTypePtzSlave, ModelFamily::A, "1035", true, 2},
        {kTypePtzPelco, ModelFamily::A, "1060", true, 2},
        {8, ModelFamily::A, "1060", true, 1},
        {kTypePtzPelcoD, ModelFamily::A, "1060", true, 1},
        {kTypePtzSlave, ModelFamily::B, "1010", false, 2},
        {kTypePtzPelco, ModelFamily::None, "", false, 2},
        {kTypePtzSlave, ModelFamily::A, "103", false, 1}, // not four characters: not older
        {0, ModelFamily::C, "1010", true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " firmware " + c.firmware);
        PanelPlanInputs in = Inputs(c.type, 0, 0, false);
        in.family = c.family;
        in.firmware = c.firmware;
        in.featureBit2 = c.featureBit2;
        EXPECT_EQ(ComputePanelPlan(in).hotPointMode, c.mode);
    }
}

TEST(ComputePanelPlan, ToolTipsOfTheTypeAndTheFourToggles)
{
    auto tips = [](const PanelPlanInputs &in) {
        std::map<int, std::string> last; // a later entry for the same control wins
        for (const auto &[id, text] : ComputePanelPlan(in).toolTips)
            last[id] = text;
        return last;
    };
    PanelPlanInputs in = Inputs(kTypePtzSlave, 0, 0, true);
    EXPECT_TRUE(tips(in).empty()); // no published window: no tool tip changes

    in.toolTips = true;
    auto t = tips(in);
    for (const ButtonDescriptor &d : *in.descriptors) {
        const bool toggle = d.controlId == 8310 || d.controlId == 8312 || d.controlId == 8331 || d.controlId == 8356;
        if (d.controlId != 0 && !toggle) {
            EXPECT_EQ(t[d.controlId], LoadText(d.tooltipId)) << d.controlId;
        }
    }
    EXPECT_EQ(t[8312], "PTZ_CONTROL_ON");
    EXPECT_EQ(t[8310], "TURBO_OFF");
    EXPECT_EQ(t[8331], "R.E.T.R.(Disable)");
    EXPECT_EQ(t[8356], "ACTION");

    in.channelDevice = in.turbo = in.retr = in.presetMode = true;
    t = tips(in);
    EXPECT_EQ(t[8312], "PTZ_CONTROL_OFF");
    EXPECT_EQ(t[8310], "TURBO_ON");
    EXPECT_EQ(t[8331], "R.E.T.R.(Enable)");
    EXPECT_EQ(t[8356], "PRESET");
}

TEST(ComputePanelPlan, SkinsPtzButtonAndRepaintArea)
{
    struct Skin {
        uint8_t videoMode;
        int32_t resolution;
        std::optional<uint8_t> family;
    };
    const Skin skins[] = {{0, 0, kFamilyNtscVga},  {0, 1, kFamilyNtscQvga}, {0, 2, kFamilyNtscQvga},
                          {1, 0, kFamilyPalVga},   {1, 2, kFamilyPalQvga},  {7, 1, kFamilyPalQvga},
                          {0, 3, std::nullopt},    {1, -1, std::nullopt}};
    for (const Skin &s : skins) {
        SCOPED_TRACE(std::to_string(s.videoMode) + "/" + std::to_string(s.resolution));
        PanelPlanInputs in = Inputs(1, 0, 0, false);
        in.videoMode = s.videoMode;
        in.imageResolution = s.resolution;
        EXPECT_EQ(ComputePanelPlan(in).skinFamily, s.family);
    }

    PanelPlanInputs in = Inputs(kTypePtzSlave, 0, 0, true);
    EXPECT_FALSE(ComputePanelPlan(in).hidePtzControl);
    in.multiChannel = true;
    EXPECT_TRUE(ComputePanelPlan(in).hidePtzControl);

    // From the video's bottom to the unfolded window's bottom, across it.
    EXPECT_EQ(ComputePanelPlan(Inputs(1, 0, 0, false)).invalidate, QRect(0, 552, 722, 128));
    EXPECT_EQ(ComputePanelPlan(Inputs(1, 1, 0, false)).invalidate, QRect(0, 318, 370, 143));
}

TEST(WindowPlacement, CentredOnTheWorkArea)
{
    struct Case {
        QRect r, work, expected;
    };
    const Case cases[] = {
        {{0, 0, 722, 680}, {0, 0, 1280, 1024}, {279, 172, 722, 680}},
        {{0, 0, 722, 680}, {0, 27, 1281, 997}, {279, 158, 722, 680}}, // the origin is not added
        {{0, 0, 370, 366}, {0, 0, 1920, 1080}, {775, 357, 370, 366}},
        {{0, 0, 722, 776}, {0, 0, 600, 700}, {-61, -38, 722, 776}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CentredOnWorkArea(c.r, c.work), c.expected);
}
