#include "mainwnd/device_type_table.h"

#include "ui/skin_manifest.h"
#include "ui/vtx_button.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace vexlo;

namespace {

bool Shown(uint8_t type, int key)
{
    return (DescriptorFlags(type, key) & BDF_SHOWN) != 0;
}

TEST(DeviceTypeTable, CameraShowsNoKeyAndHasTheCameraTools)
{
    for (int k = 0; k < kPanelButtonCount; ++k)
        EXPECT_FALSE(Shown(0, k)) << k;
    EXPECT_EQ(DeviceTypeInfoOf(0)->flags, DTF_CAMERA_TOOLS);
    for (uint8_t t = 1; t < kDeviceTypeCount; ++t)
        EXPECT_EQ(DeviceTypeInfoOf(t)->flags, 0u) << int(t);
    EXPECT_EQ(DeviceTypeButtonsOf(kDeviceTypeCount), nullptr);
    EXPECT_EQ(DeviceTypeInfoOf(kDeviceTypeCount), nullptr);
}

TEST(DeviceTypeTable, RowsCarryTheirTypesKeys)
{
    for (uint8_t t = 0; t < kDeviceTypeCount; ++t) {
        SCOPED_TRACE(int(t));
        EXPECT_EQ(DeviceTypeInfoOf(t)->number, t);
        const bool pelco = t == kTypePtzPelco || t == kTypePtzPelcoD;
        EXPECT_EQ((DescriptorFlags(t, kKeyAuto) & BDF_NO_PELCO) != 0, pelco);
        const bool eightCut = t == 20 || t == 22;
        EXPECT_EQ((*DeviceTypeButtonsOf(t))[kKeySixteenCut].controlId, eightCut ? 8573 : 8273);
        const bool search = t == 14 || (t >= 19 && t <= 23);
        EXPECT_EQ(Shown(t, kKeyPlaybackSearch), search);
        const bool presets = t == 8 || t == kTypePtzSlave || t == 17 || pelco;
        EXPECT_EQ((*DeviceTypeButtonsOf(t))[3].tooltipId, presets ? 8336 : 8253);
        EXPECT_EQ((*DeviceTypeButtonsOf(t))[kKeyActionPreset].style, pelco ? VTXBS_STATES_HOVER : VTXBS_PUSH);
    }
    // A few rows in full: the turbo key's tool tip is its second half, the
    // high-user lock key of the K7Z0 unit, the administrator's R.E.T.R. key.
    EXPECT_EQ(DescriptorFlags(1, kKeyTurbo), 0x0103);
    EXPECT_EQ(DescriptorFlags(16, 44), 0x0047);
    EXPECT_EQ(DescriptorFlags(15, kKeyRetr), 0x0023);
    EXPECT_EQ(DescriptorFlags(18, kKeyActionPreset), 0x0083);
    EXPECT_EQ(DescriptorFlags(5, 8), 0x0003);
    EXPECT_EQ(DescriptorFlags(5, 9), 0);
}

TEST(DeviceTypeTable, PlacesFollowTheFixedPointsAndThePalShift)
{
    const PanelDescriptors &camera = *DeviceTypeButtonsOf(0);
    const PanelDescriptors &dmr = *DeviceTypeButtonsOf(14);
    auto same = [](const DescriptorRect &r, int l, int t, int rr, int b) {
        return r.left == l && r.top == t && r.right == rr && r.bottom == b;
    };
    EXPECT_TRUE(same(dmr[0].rects[0], 8, 568, 26, 586));
    EXPECT_TRUE(same(dmr[0].rects[1], 9, 328, 27, 346));
    EXPECT_TRUE(same(dmr[1].rects[0], 27, 568, 45, 586));
    EXPECT_TRUE(same(dmr[54].rects[0], 580, 600, 601, 623));
    EXPECT_TRUE(same(dmr[54].rects[1], 262, 379, 283, 402));
    EXPECT_TRUE(same(dmr[61].rects[0], 657, 659, 692, 673));
    EXPECT_TRUE(same(dmr[61].rects[1], 313, 441, 348, 455));
    for (int k = 0; k < kPanelButtonCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(dmr[k].rects[2].top, dmr[k].rects[0].top + 96);
        EXPECT_EQ(dmr[k].rects[3].top, dmr[k].rects[1].top + 48);
        EXPECT_EQ(camera[k].rects[2].top, camera[k].rects[0].top);
        EXPECT_EQ(dmr[k].keyNumber, k);
    }
}

// Keys of one frame do not overlap, so every shown key can be clicked.
TEST(DeviceTypeTable, KeysOfAFrameDoNotOverlap)
{
    const PanelDescriptors &row = *DeviceTypeButtonsOf(14);
    for (int f = 0; f < 2; ++f)
        for (int a = 0; a < kPanelButtonCount; ++a)
            for (int b = a + 1; b < kPanelButtonCount; ++b) {
                const DescriptorRect &p = row[a].rects[f];
                const DescriptorRect &q = row[b].rects[f];
                const bool overlap = p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom;
                EXPECT_FALSE(overlap) << "family " << f << ": " << a << " and " << b;
            }
}

// Every face the table names is one the build draws.
TEST(DeviceTypeTable, FacesAreListedSkins)
{
    std::set<std::string> listed;
    for (const skins::Entry &skin : skins::kSkinTable)
        listed.insert(skin.name);
    for (uint8_t t = 0; t < kDeviceTypeCount; ++t)
        for (const ButtonDescriptor &d : *DeviceTypeButtonsOf(t))
            for (const char *name : d.bitmaps) {
                if (*name) {
                    EXPECT_TRUE(listed.count(name)) << int(t) << " " << d.keyNumber << " " << name;
                }
            }
}

TEST(DeviceTypeTable, ClearedKeysStayClearedInTheTable)
{
    const DeviceTypeRows saved = DeviceTypeTable();
    ClearDescriptorFlags(14, kKeyPlaybackSearch);
    EXPECT_FALSE(Shown(14, kKeyPlaybackSearch));
    EXPECT_TRUE(Shown(19, kKeyPlaybackSearch));
    ClearDescriptorFlags(kDeviceTypeCount, 0); // outside the table: nothing
    DeviceTypeTable() = saved;
    EXPECT_TRUE(Shown(14, kKeyPlaybackSearch));
}

} // namespace
