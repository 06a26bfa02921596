// The frame-header parser's view of the device and the settings, taken from
// the first two bytes of a fuzz input.
#pragma once

#include "liveview/frame_header_parser.h"
#include "liveview/recording_effects.h"

#include <cstdint>

namespace vexlo::fuzz {

inline constexpr size_t kParserConfigBytes = 2;

// Byte a: bit 0 the new header form, bits 1-3 the model family (modulo 5),
// bits 4-7 multi-channel, alarm auto switch, alarm gate, peripheral DVR.
// Byte b: bit 0 the alarm sound plays, bit 1 the alarm file is open.
inline void ConfigureParser(uint8_t a, uint8_t b, CFrameHeaderParser &parser, test::RecordingEffects &fx)
{
    parser.m_bNewHeader = a & 1;
    fx.family = static_cast<ModelFamily>(((a >> 1) & 7) % 5);
    fx.multi = a & 0x10;
    fx.autoSwitch = a & 0x20;
    fx.gate = a & 0x40;
    fx.peripheral = a & 0x80;
    fx.soundPlaying = b & 1;
    fx.fileOpen = b & 2;
    fx.calls.clear();
}

} // namespace vexlo::fuzz
