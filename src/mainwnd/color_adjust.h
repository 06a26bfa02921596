// The colour pop-up's decisions as plain functions: which form of the device's
// brightness, contrast and hue the pop-up shows and sends back, its preset
// values, the slider and number-field rules, and the /GetColor.cgi and
// /SetColor.cgi requests. The pop-up itself only applies them.
#pragma once

#include "core/helpers.h"
#include "net/cgi_request.h"

#include <optional>
#include <string>
#include <string_view>

namespace vexlo {

inline constexpr int kColorMin = 0;
inline constexpr int kColorMax = 255;
inline constexpr int kColorPageStep = 10;

// How a device keeps brightness and hue.
enum class ColorDeviceKind {
    Converted,    // families B, C and D: the top bit inverted against what is shown
    MultiChannel, // a multi-channel device of family A: as shown
    Other,        // every other device: brightness is not shown, hue converted on the way back
};
ColorDeviceKind ColorDeviceKindOf(ModelFamily family, bool multiChannel);
// From the state object's product id and multi-channel flag.
ColorDeviceKind CurrentColorDeviceKind();

struct ColorValues {
    int brightness = 0;
    int contrast = 0;
    int hue = 0;
    bool operator==(const ColorValues &) const = default;
};

// Into 0-255.
int ClampColor(int value);
// The device form of a shown value and back (its own inverse): v + 128 below
// 128, v - 128 from 128 on. The value is clamped to 0-255 first.
int ConvertColorValue(int value);

// The /GetColor.cgi reply "BRI=b;CON=c;HUE=h;": each value's leading number;
// a missing CON gives 128, a missing BRI or HUE 0.
ColorValues ParseColorReply(std::string_view text);

// What the pop-up shows for the device's values: contrast as it is, brightness
// and hue converted (Converted), as they are (MultiChannel) or 0 (Other).
// Device values outside 0-255 are clamped.
ColorValues ShownColorValues(ColorDeviceKind kind, const ColorValues &device);
// What Apply sends for the shown values: contrast as shown; brightness and hue
// converted (Converted) or as shown (MultiChannel); for Other the hue
// converted and the brightness the device's own, unchanged.
ColorValues AppliedDeviceValues(ColorDeviceKind kind, const ColorValues &shown, const ColorValues &device);
// The Default button's shown values; none for Other (nothing changes).
std::optional<ColorValues> DefaultColorValues(ColorDeviceKind kind);

// How a slider moved (its scroll notification).
enum class ColorScroll { Line, PageLeft, PageRight, Thumb, ToTop, ToBottom, EndScroll };
// The value a slider move sets: the slider's position (line steps, thumb,
// top and bottom), that position - 10 or + 10 for page steps, clamped; none
// for the end of a scroll. The slider has already moved by its own step when
// this runs, so a page step moves 20 in all.
std::optional<int> ColorScrollValue(ColorScroll scroll, int position);
// A number field's text as typed: its digits only, read as a decimal number,
// 255 for anything larger (0 when there are no digits).
int ColorFieldValue(std::string text);

CgiRequest BuildGetColorRequest(std::string_view sessionId);
// "Cookie" (when not empty), then CON, BRI and HUE in decimal.
CgiRequest BuildSetColorRequest(std::string_view sessionId, const ColorValues &device);

} // namespace vexlo
