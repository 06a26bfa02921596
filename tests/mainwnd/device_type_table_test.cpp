/*
 * Checks the per-type table of panel keys. DeviceTypeInfoOf gives a type's info row,
 * DeviceTypeButtonsOf its descriptors for every panel key, and DescriptorFlags one key's flags; a
 * type of kDeviceTypeCount gives nullptr. Each descriptor holds one rectangle per layout family.
 * The tests compare these places with fixed points, with each other across families, with the main
 * window's own controls from the layout rows, and with the sizes of the skins the key can draw.
 * The last test edits the table through ClearDescriptorFlags and restores it by assignment.
 */
#include "mainwnd/core/device_type_table.h"

#include "mainwnd/main_layout.h"
#include "ui/shape.h"
#include "ui/skin_manifest.h"
#include "ui/vtx_button.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace vexlo;

namespace {

// True when the key's flags for that type include BDF_SHOWN.
bool Shown(uint8_t type, int key)
{
    return (DescriptorFlags(type, key) & BDF_SHOWN) != 0;
}

TEST(DeviceTypeTable, CameraShowsNoKeyAndHasTheCameraTools)
{
    for (int k = 0; k < kPanelButtonCount; ++k)
        EXPECT_FALSE(Shown(0, k)) << k;
    // Only type 0 carries DTF_CAMERA_TOOLS; every other type has no info flags.
    EXPECT_EQ(DeviceTypeInfoOf(0)->flags, DTF_CAMERA_TOOLS);
    for (uint8_t t = 1; t < kDeviceTypeCount; ++t)
        EXPECT_EQ(DeviceTypeInfoOf(t)->flags, 0u) << int(t);
    // kDeviceTypeCount is one past the last type, so both look-ups return nullptr.
    EXPECT_EQ(DeviceTypeButtonsOf(kDeviceTypeCount), nullptr);
    EXPECT_EQ(DeviceTypeInfoOf(kDeviceTypeCount), nullptr);
}

TEST(DeviceTypeTable, RowsCarryTheirTypesKeys)
{
    for (uint8_t t = 0; t < kDeviceTypeCount; ++t) {
        SCOPED_TRACE(int(t));
        // Each info row's number equals its index.
        EXPECT_EQ(DeviceTypeInfoOf(t)->number, t);
        const bool pelco = t == kTypePtzPelco || t == kTypePtzPelcoD;
        EXPECT_EQ((DescriptorFlags(t, kKeyAuto) & BDF_NO_PELCO) != 0, pelco);
        const bool eightCut = t == 20 || t == 22;
        // Types 20 and 22 give the sixteen-cut key control id 8573 and all others give 8273;
        // CommandOfId routes both ids to PanelKey.
        EXPECT_EQ((*DeviceTypeButtonsOf(t))[kKeySixteenCut].controlId, eightCut ? 8573 : 8273);
        const bool search = t == 14 || (t >= 19 && t <= 23);
        EXPECT_EQ(Shown(t, kKeyPlaybackSearch), search);
        const bool presets = t == 8 || t == kTypePtzSlave || t == 17 || pelco;
        // Key 3's tool tip is 8336 on the types in presets and 8253 on the rest.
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
    // Key 9 of type 5 has no flags at all, so Shown is false for it.
    EXPECT_EQ(DescriptorFlags(5, 9), 0);
}

TEST(DeviceTypeTable, PlacesFollowTheFixedPointsAndThePalShift)
{
    const PanelDescriptors &camera = *DeviceTypeButtonsOf(0);
    const PanelDescriptors &dmr = *DeviceTypeButtonsOf(14);
    auto same = [](const DescriptorRect &r, int l, int t, int rr, int b) {
        return r.left == l && r.top == t && r.right == rr && r.bottom == b;
    };
    // Type 14's key 0: rects[0] and rects[1] are the fixed points of families 0 and 1, each 18 x
    // 18.
    EXPECT_TRUE(same(dmr[0].rects[0], 8, 568, 26, 586));
    EXPECT_TRUE(same(dmr[0].rects[1], 9, 328, 27, 346));
    EXPECT_TRUE(same(dmr[1].rects[0], 27, 568, 45, 586));
    EXPECT_TRUE(same(dmr[54].rects[0], 580, 600, 601, 623));
    EXPECT_TRUE(same(dmr[54].rects[1], 262, 379, 283, 402));
    EXPECT_TRUE(same(dmr[61].rects[0], 657, 659, 692, 673));
    EXPECT_TRUE(same(dmr[61].rects[1], 313, 441, 348, 455));
    for (int k = 0; k < kPanelButtonCount; ++k) {
        SCOPED_TRACE(k);
        // Families 2 and 3 are families 0 and 1 moved down by 96 and 48, the same as the unfolded
        // window's growth from 680 to 776 and from 461 to 509. For example, key 54's top of 600
        // becomes 696. Type 0's family 2 keeps family 0's top.
        EXPECT_EQ(dmr[k].rects[2].top, dmr[k].rects[0].top + 96);
        EXPECT_EQ(dmr[k].rects[3].top, dmr[k].rects[1].top + 48);
        EXPECT_EQ(camera[k].rects[2].top, camera[k].rects[0].top);
        EXPECT_EQ(dmr[k].keyNumber, k);
    }
}

// No two visible controls of the main window overlap, in every layout mode of
// every frame, folded (the window's own controls) and unfolded (with every
// device type's shown keys and the fold button), so every control can be clicked.
TEST(DeviceTypeTable, NoTwoVisibleControlsOverlapInAnyLayout)
{
    // QRect::intersects is false for rectangles that only touch, so neighbours that share no pixel
    // pass.
    const auto overlap = [](const QRect &p, const QRect &q) { return p.intersects(q); };
    for (uint16_t mode = 0; mode < kLayoutModeCount; ++mode) {
        const LayoutRow &row = LayoutRowOf(mode);
        // The family picks which of each descriptor's four rectangles this mode uses.
        const int family = LayoutFamilyOfMode(mode);
        std::vector<std::pair<std::string, QRect>> fixed = {{"power", PowerButtonRect(row)},
                                                            {"video", ToQRect(row.rcVideo)}};
        for (int k = 0; k < 3; ++k)
            fixed.push_back({"title " + std::to_string(k), TitleButtonRect(row, k)});
        for (const bool unfolded : {false, true}) {
            std::vector<std::pair<std::string, QRect>> base = fixed;
            // A folded window shows the unfold button and an unfolded one shows the fold button,
            // never both.
            base.push_back(unfolded ? std::pair<std::string, QRect>{"fold", FoldButtonRect(row)}
                                    : std::pair<std::string, QRect>{"unfold", UnfoldButtonRect(row)});
            for (int type = 0; type < kDeviceTypeCount; ++type) {
                const PanelDescriptors *keys = DeviceTypeButtonsOf(static_cast<uint8_t>(type));
                if (!keys || (!unfolded && type > 0))
                    continue; // folded: the keys are hidden, one pass is enough
                std::vector<std::pair<std::string, QRect>> shown = base;
                // Only unfolded passes add keys; each shown key goes in at its rectangle for this
                // family, built from left, top, right and bottom.
                for (int k = 0; unfolded && k < kPanelButtonCount; ++k) {
                    const ButtonDescriptor &d = (*keys)[k];
                    if (d.flags & BDF_SHOWN)
                        shown.push_back({"key " + std::to_string(k), RectLTRB(d.rects[family].left, d.rects[family].top,
                                                                              d.rects[family].right, d.rects[family].bottom)});
                }
                // Each pair is compared once; the message names the mode, fold state, type and
                // both controls.
                for (size_t a = 0; a < shown.size(); ++a)
                    for (size_t b = a + 1; b < shown.size(); ++b)
                        EXPECT_FALSE(overlap(shown[a].second, shown[b].second))
                            << "mode " << mode << (unfolded ? " unfolded" : " folded") << ", type " << type << ": "
                            << shown[a].first << " and " << shown[b].first;
            }
        }
    }
}

// A button draws its face 1:1 from its top-left corner, clipped to its
// rectangle: every face a shown key can get in a family (the start's faces, its
// own, the third-name faces and the turbo faces) fits the key's rectangle
// there, or the key shows only part of its picture.
TEST(DeviceTypeTable, EveryShownKeysFacesFitItsPlace)
{
    std::map<std::string, QSize> sizes;
    for (const skins::Entry &skin : skins::kSkinTable)
        sizes[skin.name] = QSize(skin.width, skin.height);
    // Lists the names a FaceLoad would load: three for Form::Three, four state faces for
    // Form::States, none otherwise.
    const auto names = [](const FaceLoad &load) -> std::vector<const char *> {
        if (load.form == FaceLoad::Form::Three)
            return {load.flat, load.focus, load.selected};
        if (load.form == FaceLoad::Form::States)
            return {load.states[0][0], load.states[0][1], load.states[1][0], load.states[1][1]};
        return {};
    };
    for (uint8_t t = 0; t < kDeviceTypeCount; ++t) {
        for (const ButtonDescriptor &shown : *DeviceTypeButtonsOf(t)) {
            if (!(shown.flags & BDF_SHOWN))
                continue;
            for (uint8_t family = 0; family < 4; ++family) {
                const DescriptorRect &r = shown.rects[family];
                // The place is right minus left by bottom minus top; for example, type 14's key 54
                // in family 0 is 21 x 23.
                const QSize place(r.right - r.left, r.bottom - r.top);
                std::set<std::string> faces;
                // The start pass gets 0 for the two VGA families and 1 for the others; empty names
                // are skipped.
                for (const char *name : names(StartPanelFaces(
                         shown, family == kFamilyNtscVga || family == kFamilyPalVga ? 0 : 1, false)))
                    if (*name)
                        faces.insert(name);
                ButtonDescriptor d = shown;
                // Besides the start faces, the faces reachable with BDF_ENABLED, and with
                // BDF_ENABLED plus BDF_FACE_THIRD, each with turbo off and on, are gathered; the
                // set drops repeats.
                for (const uint16_t extra : {BDF_ENABLED, uint16_t(BDF_ENABLED | BDF_FACE_THIRD)}) {
                    d.flags = shown.flags | extra;
                    for (const bool turbo : {false, true})
                        for (const char *name : names(FacesFor(d.keyNumber, d, family, turbo, false)))
                            if (*name)
                                faces.insert(name);
                }
                for (const std::string &name : faces) {
                    const auto face = sizes.find(name);
                    ASSERT_NE(face, sizes.end()) << name;
                    EXPECT_TRUE(
                        face->second.width() <= place.width() && face->second.height() <= place.height())
                        << "type " << int(t) << " key " << d.keyNumber << " family " << int(family) << ": "
                        << name << " is " << face->second.width() << " x " << face->second.height()
                        << ", its place " << place.width() << " x " << place.height();
                }
            }
        }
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
    // The table is global, so it is copied first and assigned back at the end; otherwise the clear
    // would reach later tests.
    const DeviceTypeRows saved = DeviceTypeTable();
    ClearDescriptorFlags(14, kKeyPlaybackSearch);
    EXPECT_FALSE(Shown(14, kKeyPlaybackSearch));
    // Clearing acts on one type only: type 19 still shows the key.
    EXPECT_TRUE(Shown(19, kKeyPlaybackSearch));
    ClearDescriptorFlags(kDeviceTypeCount, 0); // outside the table: nothing
    DeviceTypeTable() = saved;
    EXPECT_TRUE(Shown(14, kKeyPlaybackSearch));
}

} // namespace
