// The skinned button's style bits (CVtxButton, ui/vtx_button.h). Plain data:
// the device-type table, which has no widgets, names the style of each panel
// button with them.
#pragma once

#include <cstdint>

namespace vexlo {

// Style bits; owners pass exactly one.
inline constexpr uint16_t VTXBS_HOVER = 0x01;        // three images: focus face while the pointer is over it
inline constexpr uint16_t VTXBS_PUSH = 0x02;         // three images: selected face while held
inline constexpr uint16_t VTXBS_STATES = 0x10;       // state/hover pairs: each press advances the state
inline constexpr uint16_t VTXBS_PUSH_HOVER = 0x20;   // three images: selected while held, focus while over
inline constexpr uint16_t VTXBS_STATES_HOVER = 0x40; // state/hover pairs: state set only by the owner
inline constexpr uint16_t VTXBS_SINGLE = 0x80;       // one image, always shown

} // namespace vexlo
