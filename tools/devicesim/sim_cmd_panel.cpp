// The device's picture settings and R.E.T.R. switch as the main window's
// commands change them: /Setresolution.cgi (RES 0 full, 1 half, 2 quarter)
// and /Setquality.cgi (QUA 0 best, 1, 2 smallest) change the pictures the live
// stream sends from its next frame on; /SetRetr.cgi (SET 0 or 1) sets the
// R.E.T.R. state that every later frame header reports. A missing or
// malformed value answers 400 and changes nothing.
#include "sim_device.h"

#include <charconv>
#include <optional>
#include <string>

namespace devicesim {

namespace {

// The request's `key` as a whole decimal number in [low, high].
std::optional<int> IntParam(const HttpRequest &request, const char *key, int low, int high)
{
    const std::optional<std::string> text = request.Param(key);
    if (!text || text->empty())
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// Applies `key`=`value` to the stream's settings.
HttpReply SetStream(Device &device, const HttpRequest &request, const char *param, const char *setting, int high)
{
    const std::optional<int> value = IntParam(request, param, 0, high);
    if (!value)
        return HttpReply{400, "", "text/plain"};
    device.Stream().Control(std::string(setting) + "=" + std::to_string(*value));
    return HttpReply{};
}

} // namespace

void RegisterPanelCommands(Device &device)
{
    const int largestResolution = device.Profile().family == Family::C ? 2 : 1;
    device.Register("/Setresolution.cgi", [largestResolution](Device &d, const HttpRequest &r) {
        return SetStream(d, r, "RES", "res", largestResolution);
    });
    device.Register("/Setquality.cgi",
                    [](Device &d, const HttpRequest &r) { return SetStream(d, r, "QUA", "quality", 2); });
    device.Register("/SetRetr.cgi", [](Device &d, const HttpRequest &r) { return SetStream(d, r, "SET", "retr", 1); });
}

} // namespace devicesim
