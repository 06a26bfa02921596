// The PTZ hot point: a click into the live picture turns the current PTZ
// camera towards the clicked cell of a 16 x 12 grid. The cell becomes a zone
// byte inside an RS485 body sent with /RS485Cmd.cgi; the frame drawer marks the
// clicked point for a few frames. The decisions here are plain functions; the
// main window reads the state, asks them, and sends.
#pragma once

#include "core/attached_device_list.h"
#include "core/helpers.h"
#include "mainwnd/remote_keys.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexlo {

inline constexpr int kHotPointColumns = 16;
inline constexpr int kHotPointRows = 12;
// Frames that show the marker after a command the device took.
inline constexpr uint16_t kHotPointMarkFrames = 4;
// The countdown a failed PTZ switch leaves.
inline constexpr uint16_t kHotPointMarkFramesAfterFailedSwitch = 2;
// Full screen: clicks within this many pixels of the work area's edge count as outside.
inline constexpr int kHotPointFullScreenMargin = 8;

// A rectangle with its right and bottom edges excluded.
struct HotPointRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

struct HotPointZone {
    uint8_t column = 0; // 0-15
    uint8_t row = 0;    // 0-11
    uint8_t zone = 0;   // column in the low four bits, row in the high four
};

// The cell of a click at (x, y) in `area` (the video rectangle, or the work
// area in full screen). The click must lie strictly inside the area, in full
// screen strictly inside it shrunk by 8 pixels per side; else nullopt. A click
// in the strip that the grid's integer cells leave at the right or bottom edge
// counts to the last column or row.
std::optional<HotPointZone> HotPointZoneOf(const HotPointRect &area, bool fullScreen, int x, int y);

// Where the drawer marks the click, in picture coordinates: the offset from
// the video rectangle's corner; in full screen the offset from the work area's
// corner scaled to the video rectangle (0 for an empty work area). Size indices
// 6 and 7 scale x by 320 / 352.
struct HotPointMark {
    uint16_t x = 0;
    uint16_t y = 0;
};
HotPointMark HotPointMarker(const HotPointRect &video, const HotPointRect &workArea, bool fullScreen,
                            uint8_t sizeIndex, int x, int y);

// The RS485 body for the current device type: type 8 "PTZ"
// 05 D0 A 52 Z 00 01 32; types 11, 18 and 25 07 D0 A R 52 Z 00 S 01 32 with
// S = 0xD0 + A + R + 0x52 + Z (low byte). nullopt for any other type.
std::optional<Rs485Body> HotPointBody(uint8_t deviceType, uint8_t address, uint8_t rank, uint8_t zone);

// "/RS485Cmd.cgi?Control=K9P2..." for the current device, the keys chosen as
// for the remote keys, except that a channel device behind a video server or
// camera gets the PELCO keys only for the last channel device's type 18.
std::string HotPointRequest(Rs485Target target);

// The hot-point mode a PTZ device of `deviceType` gives: 2 (available) for
// types 11 and 18, else 1; on family-A firmware from "1035" also only while the
// device reports feature bit 2.
uint8_t HotPointModeFor(uint8_t deviceType, ModelFamily family, std::string_view firmware, bool featureBit2);

// Sends an RS485 request with its body, both time-outs Timing::CommandTimeout.
// 1 when the device answered 200.
int SendRs485Request(const std::string &request, const uint8_t *body, size_t length);

} // namespace vexlo
