#include "mainwnd/core/device_type_table.h"

#include "ui/skin_manifest.h"
#include "ui/vtx_button_style.h"

#include <initializer_list>

namespace vexlo {
namespace {

// One run of descriptors sharing a flag word.
struct FlagRun {
    uint16_t flags;
    uint8_t first;
    uint8_t last;
};

// The flag words of each row (bit 0x0008, which has no effect, left out; every
// descriptor not listed has flags 0).
const std::initializer_list<FlagRun> kRowFlags[kDeviceTypeCount] = {
    /* 0 CAMERA */ {},
    /* 1 1CH DVR */ {{0x0007, 45, 58}, {0x0103, 59, 59}},
    /* 2 4CH DVR (FULL) */ {{0x0003, 0, 3}, {0x0003, 34, 35}, {0x0007, 42, 42}, {0x0007, 44, 58}, {0x0103, 59, 59}},
    /* 3 4CH DVR (BASIC) */
    {{0x0003, 0, 3}, {0x0003, 22, 22}, {0x0003, 34, 35}, {0x0007, 44, 58}, {0x0103, 59, 59}},
    /* 4 4CH DMR */
    {{0x0003, 0, 3}, {0x0003, 18, 18}, {0x0003, 21, 21}, {0x0007, 42, 42}, {0x0007, 44, 58}, {0x0103, 59, 59}},
    /* 5 9CH DMR */
    {{0x0003, 0, 8}, {0x0003, 18, 19}, {0x0003, 21, 21}, {0x0007, 42, 44}, {0x0007, 46, 58}, {0x0103, 59, 59}},
    /* 6 16CH DMR */ {{0x0003, 0, 15}, {0x0003, 18, 21}, {0x0007, 42, 44}, {0x0007, 46, 58}, {0x0103, 59, 59}},
    /* 7 4CH DQR */
    {{0x0003, 0, 3}, {0x0003, 24, 24}, {0x0003, 28, 28}, {0x0007, 44, 58}, {0x0103, 59, 59}},
    /* 8 PTZ */
    {{0x0003, 0, 15},
     {0x0003, 24, 24},
     {0x0003, 30, 33},
     {0x0003, 46, 46},
     {0x0003, 62, 63},
     {0x0007, 54, 58},
     {0x0103, 59, 59}},
    /* 9 4CH MEPG2 DVR */
    {{0x0003, 0, 3},
     {0x0003, 34, 35},
     {0x0007, 39, 39},
     {0x0007, 41, 42},
     {0x0007, 44, 45},
     {0x0007, 47, 47},
     {0x0007, 49, 58},
     {0x0103, 59, 59}},
    /* 10 4CH NETWORK DVR */
    {{0x0003, 0, 3}, {0x0003, 34, 35}, {0x0007, 42, 42}, {0x0007, 44, 58}, {0x0103, 59, 59}},
    /* 11 PTZ SLAVE */
    {{0x0003, 0, 15},
     {0x0003, 24, 24},
     {0x0003, 30, 33},
     {0x0003, 62, 63},
     {0x0007, 46, 46},
     {0x0007, 54, 58},
     {0x0103, 59, 60}},
    /* 12 4CH NETWORK DVR (BASIC) */
    {{0x0003, 0, 3}, {0x0003, 21, 22}, {0x0003, 28, 28}, {0x0007, 44, 58}, {0x0103, 59, 59}},
    /* 13 9CH NETWORK DMR */
    {{0x0003, 0, 8}, {0x0003, 18, 19}, {0x0003, 21, 21}, {0x0007, 42, 44}, {0x0007, 46, 58}, {0x0103, 59, 59}},
    /* 14 16CH NETWORK DMR */
    {{0x0003, 0, 15}, {0x0003, 18, 20}, {0x0003, 34, 35}, {0x0007, 25, 25}, {0x0007, 45, 60}, {0x0007, 64, 66}},
    /* 15 4CH NETWORK MEPG2 DVR */
    {{0x0003, 0, 3},
     {0x0003, 34, 35},
     {0x0007, 39, 39},
     {0x0007, 41, 42},
     {0x0007, 45, 45},
     {0x0007, 47, 47},
     {0x0007, 49, 58},
     {0x0047, 44, 44},
     {0x0023, 61, 61},
     {0x0103, 59, 60}},
    /* 16 K7Z0 */
    {{0x0003, 0, 3},
     {0x0003, 34, 35},
     {0x0007, 39, 39},
     {0x0007, 41, 42},
     {0x0007, 45, 45},
     {0x0007, 47, 47},
     {0x0007, 49, 58},
     {0x0047, 44, 44},
     {0x0103, 59, 60}},
    /* 17 PTZ SLAVE BASIC */
    {{0x0003, 0, 15},
     {0x0003, 24, 24},
     {0x0003, 30, 33},
     {0x0003, 62, 63},
     {0x0007, 46, 46},
     {0x0007, 54, 58},
     {0x0007, 64, 64},
     {0x0103, 59, 60}},
    /* 18 PTZ PELCO */
    {{0x0003, 0, 15},
     {0x0003, 30, 33},
     {0x0003, 62, 63},
     {0x0007, 46, 46},
     {0x0007, 54, 58},
     {0x0203, 24, 24},
     {0x0103, 59, 60},
     {0x0083, 67, 67}},
    /* 19 LMT 816 DVR */
    {{0x0003, 0, 15}, {0x0003, 18, 20}, {0x0003, 34, 35}, {0x0007, 25, 25}, {0x0007, 45, 61}, {0x0007, 64, 66}},
    /* 20 8CH NETWORK DMR */
    {{0x0003, 0, 7}, {0x0003, 18, 20}, {0x0003, 34, 35}, {0x0007, 25, 25}, {0x0007, 45, 60}, {0x0007, 64, 66}},
    /* 21 4CH NETWORK DMR */
    {{0x0003, 0, 3},
     {0x0003, 18, 18},
     {0x0003, 34, 35},
     {0x0007, 25, 25},
     {0x0007, 45, 58},
     {0x0007, 60, 60},
     {0x0007, 64, 66},
     {0x0103, 59, 59}},
    /* 22 LMT 814 DVR */
    {{0x0003, 0, 7}, {0x0003, 18, 20}, {0x0003, 34, 35}, {0x0007, 25, 25}, {0x0007, 45, 61}, {0x0007, 64, 66}},
    /* 23 LMT 812 DVR */
    {{0x0003, 0, 3},
     {0x0003, 18, 18},
     {0x0003, 34, 35},
     {0x0007, 25, 25},
     {0x0007, 45, 58},
     {0x0007, 60, 61},
     {0x0007, 64, 66},
     {0x0103, 59, 59}},
    /* 24 16CH NETWORK DVR */ {{0x0003, 0, 15}, {0x0003, 18, 21}, {0x0007, 42, 44}, {0x0007, 46, 58}, {0x0103, 59, 59}},
    /* 25 PTZ PELCO D */
    {{0x0003, 0, 15},
     {0x0003, 30, 33},
     {0x0003, 62, 63},
     {0x0007, 46, 46},
     {0x0007, 54, 58},
     {0x0203, 24, 24},
     {0x0103, 59, 59},
     {0x0083, 67, 67}},
};

constexpr const char *kTypeNames[kDeviceTypeCount] = {
    "CAMERA",
    "1CH DVR",
    "4CH DVR (FULL)",
    "4CH DVR (BASIC)",
    "4CH DMR",
    "9CH DMR",
    "16CH DMR",
    "4CH DQR",
    "PTZ",
    "4CH MEPG2 DVR",
    "4CH NETWORK DVR",
    "PTZ SLAVE",
    "4CH NETWORK DVR (BASIC)",
    "9CH NETWORK DMR",
    "16CH NETWORK DMR",
    "4CH NETWORK MEPG2 DVR",
    "K7Z0",
    "PTZ SLAVE BASIC",
    "PTZ PELCO",
    "LMT 816 DVR",
    "8CH NETWORK DMR",
    "4CH NETWORK DMR",
    "LMT 814 DVR",
    "LMT 812 DVR",
    "16CH NETWORK DVR",
    "PTZ PELCO D",
};

// Control ids of descriptors 16-67 (0-15 are 8250-8265).
constexpr uint16_t kControlIds[52] = {
    8322, 8321, 8271, 8272, 8273, 8280, 8281, 8282, 8283, 8319, 8285, 8286, 8287, // 16-28
    8288, 8291, 8292, 8289, 8290, 8313, 8314, 8323, 8324, 8325, 8326, 8327, 8328, // 29-41
    8220, 8222, 8223, 8224, 8225, 8226, 8227, 8228, 8229, 8230, 8231, 8232,       // 42-53
    8240, 8241, 8242, 8243, 8244,                                                 // 54-58
    8310, 8312, 8331,                                                             // 59-61
    8350, 8351, 8353, 8354, 8355, 8356,                                           // 62-67
};

constexpr uint16_t kEightCutId = 8573;
constexpr uint16_t kPresetTipFirst = 8333; // "Preset 1" .. "Preset 16"

bool IsPtzType(int type)
{
    return type == 8 || type == kTypePtzSlave || type == 17 || type == kTypePtzPelco || type == kTypePtzPelcoD;
}

// The PELCO types, whose ACTION/PRESET key is a two-state key.
bool IsPelcoType(int type)
{
    return type == kTypePtzPelco || type == kTypePtzPelcoD;
}

bool IsEightChannelType(int type)
{
    return type == 20 || type == 22;
}

DescriptorRect Rect(int left, int top, int width, int height)
{
    return {left, top, left + width, top + height};
}

// Where descriptor k sits in the NTSC frames. The fixed points: the channel
// keys from (8, 568) and (9, 328), 19 pixels apart; LEFT at (580, 600) and
// (262, 379); R.E.T.R. at (657, 659) and (313, 441). The rest is placed around
// them: three rows of 18 x 18 keys under the channel keys, the recorder keys
// and the zoom and focus keys beside them, the direction pad with the
// two-state keys at its right; no key under the fold button. Every key's place
// is the size of its faces: ACTION/PRESET, last in the fourth row, is a 35 x 14
// two-state key on the PELCO types, centred on the row.
DescriptorRect NtscRect(int type, int k, bool vga)
{
    const int x0 = vga ? 8 : 9;
    const int y0 = vga ? 568 : 328;
    const auto rowKey = [&](int row, int i) { return Rect(x0 + 19 * i, y0 + 22 * row, 18, 18); };
    if (k < 16)
        return rowKey(0, k);
    if (k < 30)
        return rowKey(1, k - 16);
    if (k < 34) // zoom and focus (right of the fold button's column in VGA, of ACTION/PRESET in QVGA)
        return vga ? Rect(390 + 28 * (k - 30), 624, 26, 26) : Rect(142 + 28 * (k - 30), 390, 26, 26);
    if (k < 42)
        return rowKey(2, k - 34);
    if (k < 54) { // recorder keys
        const int i = k - 42;
        // In QVGA the row leaves the fold button's column (166-198) free.
        return vga ? Rect(340 + 26 * (i % 6), 568 + 28 * (i / 6), 24, 24)
                   : Rect(9 + 19 * i + (i >= 8 ? 48 : 0), 418, 18, 18);
    }
    if (k < 59) { // LEFT, UP, MENU, DOWN, RIGHT
        const int lx = vga ? 580 : 262;
        const int ly = vga ? 600 : 379;
        static constexpr int dx[5] = {0, 23, 23, 23, 46};
        static constexpr int dy[5] = {0, -23, 0, 23, 0};
        return Rect(lx + dx[k - 54], ly + dy[k - 54], 21, 23);
    }
    if (k < 62) // TURBO, PTZ control, R.E.T.R.
        return vga ? Rect(657, 627 + 16 * (k - 59), 35, 14) : Rect(313, 409 + 16 * (k - 59), 35, 14);
    if (k == kKeyActionPreset && IsPelcoType(type))
        return Rect(x0 + 19 * 5, y0 + 22 * 3 + 2, 35, 14);
    return rowKey(3, k - 62);
}

DescriptorRect MovedDown(DescriptorRect r, int dy)
{
    r.top += dy;
    r.bottom += dy;
    return r;
}

void SetPushNames(ButtonDescriptor &d, const skins::ButtonFaces &vga, const skins::ButtonFaces &qvga)
{
    // Family order: NTSC VGA, NTSC QVGA, PAL VGA, PAL QVGA.
    const skins::ButtonFaces *byFamily[4] = {&vga, &qvga, &vga, &qvga};
    for (int f = 0; f < 4; ++f) {
        d.bitmaps[3 * f] = byFamily[f]->flat;
        d.bitmaps[3 * f + 1] = byFamily[f]->focus;
        d.bitmaps[3 * f + 2] = byFamily[f]->selected;
    }
}

void SetStateNames(ButtonDescriptor &d, const char *const (&names)[4])
{
    // NTSC, then PAL: state 0, its hover, state 1, its hover and two empty names.
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < 4; ++i)
            d.bitmaps[6 * half + i] = names[i];
}

ButtonDescriptor MakeDescriptor(int type, int k)
{
    ButtonDescriptor d;
    d.keyNumber = k;
    d.style = VTXBS_PUSH;
    d.controlId = k < 16 ? static_cast<uint16_t>(8250 + k) : kControlIds[k - 16];
    d.tooltipId = d.controlId;
    if (k < 16 && IsPtzType(type))
        d.tooltipId = static_cast<uint16_t>(kPresetTipFirst + k);
    if (k == kKeySixteenCut && IsEightChannelType(type))
        d.controlId = d.tooltipId = kEightCutId;

    for (int f = 0; f < 4; ++f) {
        const bool vga = f == 0 || f == 2;
        DescriptorRect r = NtscRect(type, k, vga);
        if (type != 0 && f >= 2)
            r = MovedDown(r, vga ? 96 : 48);
        d.rects[f] = r;
    }

    if (k >= 42 && k < 54) {
        SetPushNames(d, skins::kPanelDvrKeys[0][k - 42], skins::kPanelDvrKeys[1][k - 42]);
    } else if (k >= 54 && k < 59) {
        for (int f = 0; f < 4; ++f) {
            const skins::ButtonFaces &faces = skins::kPanelDirections[f][k - 54];
            d.bitmaps[3 * f] = faces.flat;
            d.bitmaps[3 * f + 1] = faces.focus;
            d.bitmaps[3 * f + 2] = faces.selected;
        }
    } else if (k == kKeyTurbo) {
        d.style = VTXBS_STATES_HOVER;
        SetStateNames(d, skins::kPanelTurbo);
    } else if (k == kKeyPtzControl) {
        d.style = VTXBS_STATES_HOVER;
        SetStateNames(d, skins::kPanelPtzControl);
    } else if (k == kKeyRetr) {
        d.style = VTXBS_STATES_HOVER;
        SetStateNames(d, skins::kPanelRetr);
    } else if (k == kKeyActionPreset && IsPelcoType(type)) {
        d.style = VTXBS_STATES_HOVER;
        SetStateNames(d, skins::kPanelActionPreset);
    } else if (k == kKeySixteenCut && IsEightChannelType(type)) {
        SetPushNames(d, skins::kPanelEightCut, skins::kPanelEightCut);
    } else {
        SetPushNames(d, skins::kPanelKeys[k], skins::kPanelKeys[k]);
    }
    return d;
}

} // namespace

DeviceTypeRows BuildDeviceTypeTable()
{
    DeviceTypeRows rows{};
    for (int t = 0; t < kDeviceTypeCount; ++t) {
        DeviceTypeRow &row = rows[t];
        for (int k = 0; k < kPanelButtonCount; ++k)
            row.buttons[k] = MakeDescriptor(t, k);
        for (const FlagRun &run : kRowFlags[t])
            for (int k = run.first; k <= run.last; ++k)
                row.buttons[k].flags = run.flags;
        row.info = {kTypeNames[t], t == 0 ? DTF_CAMERA_TOOLS : 0u, static_cast<uint32_t>(t), nullptr};
    }
    return rows;
}

DeviceTypeRows &DeviceTypeTable()
{
    static DeviceTypeRows table = BuildDeviceTypeTable();
    return table;
}

const PanelDescriptors *DeviceTypeButtonsOf(uint8_t type)
{
    return type < kDeviceTypeCount ? &DeviceTypeTable()[type].buttons : nullptr;
}

const DeviceTypeInfo *DeviceTypeInfoOf(uint8_t type)
{
    return type < kDeviceTypeCount ? &DeviceTypeTable()[type].info : nullptr;
}

uint16_t DescriptorFlags(uint8_t type, int key)
{
    if (type >= kDeviceTypeCount || key < 0 || key >= kPanelButtonCount)
        return 0;
    return DeviceTypeTable()[type].buttons[key].flags;
}

void ClearDescriptorFlags(uint8_t type, int key)
{
    if (type < kDeviceTypeCount && key >= 0 && key < kPanelButtonCount)
        DeviceTypeTable()[type].buttons[key].flags = 0;
}

} // namespace vexlo
