// The control-panel buttons of a device type: 68 descriptors per type, each with
// its place per layout family, its flags, its skin names, style and command id.
// The device-type table holds one row of them per type; the main window places,
// shows and skins its 68 panel buttons from the row of the current attached
// device's type.
//
// Plain data: no widgets.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace vexlo {

inline constexpr int kPanelButtonCount = 68;

// Descriptor flag bits.
inline constexpr uint16_t BDF_ENABLED = 0x0001;     // enabled (else shown disabled)
inline constexpr uint16_t BDF_SHOWN = 0x0002;       // placed and shown for this type (else hidden)
inline constexpr uint16_t BDF_ALWAYS_SKIN = 0x0004; // skins reloaded on every skin pass
inline constexpr uint16_t BDF_FACE_THIRD = 0x0010;  // a push button shows its family's third name on every face
inline constexpr uint16_t BDF_ADMIN_ONLY = 0x0020;  // shown only for user level 30
inline constexpr uint16_t BDF_HIGH_USER = 0x0040;   // shown only for a user class of rank 30 or more
inline constexpr uint16_t BDF_TIP_FIRST = 0x0080;   // tool tip: first half of the control id's two-part text
inline constexpr uint16_t BDF_TIP_SECOND = 0x0100;  // tool tip: second half of it
inline constexpr uint16_t BDF_NO_PELCO = 0x0200;    // the key's RS485 request carries no PELCO keys

// A rectangle in client pixels, right and bottom exclusive.
struct DescriptorRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct ButtonDescriptor {
    // Per layout family: NTSC VGA, NTSC QVGA, PAL VGA, PAL QVGA.
    std::array<DescriptorRect, 4> rects{};
    uint16_t flags = 0;
    uint16_t tooltipId = 0; // text id when neither tool-tip flag is set
    // Skin names ("BMP/..."): push buttons three per family (flat, focus, third)
    // in family order; state buttons, for NTSC then PAL, state 0, its hover,
    // state 1, its hover and two empty names. Empty names are "".
    std::array<const char *, 12> bitmaps{"", "", "", "", "", "", "", "", "", "", "", ""};
    uint16_t style = 0; // CVtxButton style: VTXBS_PUSH or VTXBS_STATES_HOVER
    uint16_t controlId = 0;
    int32_t keyNumber = 0; // the descriptor number; the remote key it sends
    int32_t reserved = 0;
};

using PanelDescriptors = std::array<ButtonDescriptor, kPanelButtonCount>;

// The descriptors of a device type, or null for a type the table does not hold
// (the panel then shows no button).
using DeviceTypeButtons = std::function<const PanelDescriptors *(uint8_t deviceType)>;

} // namespace vexlo
