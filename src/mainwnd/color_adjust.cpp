/*
 * Maps a device's model family to one of three colour conventions. It converts between what the
 * device stores and what the pop-up shows, both ways, clamping to 0-255 at each boundary. A reply
 * is parsed into device values, shown values are derived from them, and edited values are
 * converted back before the /SetColor.cgi request is built.
 */
#include "mainwnd/color_adjust.h"

#include "net/cgi_command.h"
#include "net/cgi_reply.h"

#include <algorithm>

namespace vexlo {

// Family None ends up as Other, like a single-channel family A device.
ColorDeviceKind ColorDeviceKindOf(ModelFamily family, bool multiChannel)
{
    switch (family) {
    case ModelFamily::B:
    case ModelFamily::C:
    case ModelFamily::D:
        return ColorDeviceKind::Converted;
    case ModelFamily::A:
        return multiChannel ? ColorDeviceKind::MultiChannel : ColorDeviceKind::Other;
    case ModelFamily::None:
        break;
    }
    return ColorDeviceKind::Other;
}

ColorDeviceKind CurrentColorDeviceKind()
{
    return ColorDeviceKindOf(CurrentModelFamily(), IsMultiChannelDevice() != 0);
}

int ClampColor(int value)
{
    return std::clamp(value, kColorMin, kColorMax);
}

// Example: 100 becomes 228 and 228 goes back to 100; 300 is clamped to 255 first and gives 127.
int ConvertColorValue(int value)
{
    const int v = ClampColor(value);
    return v < 128 ? v + 128 : v - 128;
}

ColorValues ParseColorReply(std::string_view text)
{
    const KeyValueReply reply(text);
    return ColorValues{reply.GetInt("BRI", 0), reply.GetInt("CON", 128), reply.GetInt("HUE", 0)};
}

ColorValues ShownColorValues(ColorDeviceKind kind, const ColorValues &device)
{
    // Contrast is shown clamped for every kind; brightness and hue stay 0 for Other.
    ColorValues shown{0, ClampColor(device.contrast), 0};
    switch (kind) {
    case ColorDeviceKind::Converted:
        shown.brightness = ConvertColorValue(device.brightness);
        shown.hue = ConvertColorValue(device.hue);
        break;
    case ColorDeviceKind::MultiChannel:
        shown.brightness = ClampColor(device.brightness);
        shown.hue = ClampColor(device.hue);
        break;
    case ColorDeviceKind::Other:
        break;
    }
    return shown;
}

ColorValues AppliedDeviceValues(ColorDeviceKind kind, const ColorValues &shown, const ColorValues &device)
{
    // Contrast, and for MultiChannel brightness and hue, are sent as given without clamping. For
    // Other the device's brightness goes back exactly as it was read.
    ColorValues sent{0, shown.contrast, 0};
    switch (kind) {
    case ColorDeviceKind::Converted:
        sent.brightness = ConvertColorValue(shown.brightness);
        sent.hue = ConvertColorValue(shown.hue);
        break;
    case ColorDeviceKind::MultiChannel:
        sent.brightness = shown.brightness;
        sent.hue = shown.hue;
        break;
    case ColorDeviceKind::Other:
        // The hue goes back converted even though 0 was shown for it: a device
        // of this kind gets HUE=128 from an Apply without an edit.
        sent.brightness = device.brightness;
        sent.hue = ConvertColorValue(shown.hue);
        break;
    }
    return sent;
}

std::optional<ColorValues> DefaultColorValues(ColorDeviceKind kind)
{
    switch (kind) {
    case ColorDeviceKind::Converted:
        return ColorValues{175, 150, 130};
    case ColorDeviceKind::MultiChannel:
        return ColorValues{128, 128, 128};
    case ColorDeviceKind::Other:
        break;
    }
    return std::nullopt;
}

// EndScroll gives nullopt, so the value set by the last move stays.
std::optional<int> ColorScrollValue(ColorScroll scroll, int position)
{
    switch (scroll) {
    case ColorScroll::Line:
    case ColorScroll::Thumb:
    case ColorScroll::ToTop:
    case ColorScroll::ToBottom:
        return ClampColor(position);
    case ColorScroll::PageLeft:
        return ClampColor(position - kColorPageStep);
    case ColorScroll::PageRight:
        return ClampColor(position + kColorPageStep);
    case ColorScroll::EndScroll:
        break;
    }
    return std::nullopt;
}

int ColorFieldValue(std::string text)
{
    FilterDigits(text, 1);
    // Read the leading digits without overflow: any number above 255 is 255.
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        // Capping at 256 keeps the next multiplication inside int. Example: "1234" reads 1, 12,
        // 123, then 256, and the clamp gives 255.
        value = std::min(value * 10 + (c - '0'), kColorMax + 1);
    }
    return ClampColor(value);
}

CgiRequest BuildGetColorRequest(std::string_view sessionId)
{
    return SessionCgiRequest(kCgiGetColor, sessionId);
}

CgiRequest BuildSetColorRequest(std::string_view sessionId, const ColorValues &device)
{
    CgiRequest request = SessionCgiRequest(kCgiSetColor, sessionId);
    // The parameters go out in the order CON, BRI, HUE.
    request.AddIntParam("CON", device.contrast);
    request.AddIntParam("BRI", device.brightness);
    request.AddIntParam("HUE", device.hue);
    return request;
}

} // namespace vexlo
