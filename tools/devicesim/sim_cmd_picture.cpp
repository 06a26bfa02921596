/*
 * PictureState holds the colour strings, a zoom mode with two mirror flags, a 32-byte disk map
 * with a flag byte, and a count of playback searches, all under one mutex. The HTTP handlers
 * registered at the end forward to it. Zoom and Rotate update state under the lock, release it,
 * and then, on family C models only, push the combined camera byte to the stream through its
 * control text. The control port sets the colours, the disk map and the flag, and reads back the
 * camera state and the search count.
 */
#include "sim_device.h"

#include <charconv>
#include <sstream>

namespace devicesim {
namespace {

// A whole decimal number in [low, high].
bool ParseInt(std::string_view text, int low, int high, int &value)
{
    int v = 0;
    // The result is written to value only on success; empty text fails here as well.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || v < low || v > high)
        return false;
    value = v;
    return true;
}

HttpReply EmptyBadRequest()
{
    return HttpReply{400, "", "text/plain"};
}

} // namespace

PictureState::PictureState(const ModelProfile &profile) : m_bCameraSensor(profile.family == Family::C)
{
    // The map starts with bits 0 and 1 of byte 0 set, every other byte zero, and the flag byte
    // zero.
    m_byDiskMap[0] = 0x03; // MASTER1, SLAVE1
}

HttpReply PictureState::GetColor() const
{
    std::lock_guard lock(m_mutex);
    return HttpReply{200, "BRI=" + m_strBrightness + ";CON=" + m_strContrast + ";HUE=" + m_strHue + ";"};
}

HttpReply PictureState::SetColor(const HttpRequest &request)
{
    std::lock_guard lock(m_mutex);
    // BRI, CON and HUE are each optional, and absent ones keep their stored value; nothing is
    // checked, so the reply is always the default.
    if (const auto v = request.Param("BRI"))
        m_strBrightness = *v;
    if (const auto v = request.Param("CON"))
        m_strContrast = *v;
    if (const auto v = request.Param("HUE"))
        m_strHue = *v;
    return HttpReply{};
}

uint8_t PictureState::CameraModeByte() const
{
    std::lock_guard lock(m_mutex);
    // The zoom mode (0 to 5) is in the low bits, horizontal mirroring is 0x80 and vertical is
    // 0x40; mode 3 with horizontal mirroring gives 0x83, sent as "camera=131".
    return static_cast<uint8_t>(m_byZoomMode | (m_bHorizontal ? 0x80 : 0) | (m_bVertical ? 0x40 : 0));
}

void PictureState::PublishCameraMode(Device &device) const
{
    // This is called after the callers release m_mutex, because CameraModeByte locks it again and
    // std::mutex is not recursive.
    if (m_bCameraSensor)
        device.Stream().Control("camera=" + std::to_string(CameraModeByte()));
}

HttpReply PictureState::Zoom(Device &device, const HttpRequest &request)
{
    int mode = 0;
    if (!ParseInt(request.Param("MODE").value_or(""), 0, 5, mode))
        return EmptyBadRequest();
    {
        std::lock_guard lock(m_mutex);
        m_byZoomMode = static_cast<uint8_t>(mode);
    }
    PublishCameraMode(device);
    return HttpReply{};
}

HttpReply PictureState::Rotate(Device &device, const HttpRequest &request)
{
    int horizontal = 0, vertical = 0;
    // Both values must parse before anything changes, so HR=1 with VR missing answers 400 and
    // keeps both flags as they were.
    if (!ParseInt(request.Param("HR").value_or(""), 0, 1, horizontal) ||
        !ParseInt(request.Param("VR").value_or(""), 0, 1, vertical))
        return EmptyBadRequest();
    {
        std::lock_guard lock(m_mutex);
        m_bHorizontal = horizontal != 0;
        m_bVertical = vertical != 0;
    }
    PublishCameraMode(device);
    return HttpReply{};
}

HttpReply PictureState::DvrHdd() const
{
    std::lock_guard lock(m_mutex);
    // The body is 33 bytes: the 32 map bytes followed by the flag byte.
    std::string body(m_byDiskMap.begin(), m_byDiskMap.end());
    body.push_back(static_cast<char>(m_byDiskFlag));
    return HttpReply{200, body, "application/octet-stream"};
}

HttpReply PictureState::SearchPlayBack(const HttpRequest &request)
{
    std::lock_guard lock(m_mutex);
    // Every request counts, whatever its parameters; the stored target includes the query string.
    ++m_iSearches;
    m_strLastSearch = request.target;
    return HttpReply{};
}

std::string PictureState::Control(std::string_view words)
{
    std::istringstream in{std::string(words)};
    std::string word;
    in >> word;
    if (word == "color") {
        std::string pair;
        bool any = false;
        while (in >> pair) {
            const size_t eq = pair.find('=');
            // A pair without '=' stores an empty value, so "color bri" clears the brightness;
            // pairs before an unknown key stay applied.
            const std::string key = pair.substr(0, eq), value = eq == std::string::npos ? "" : pair.substr(eq + 1);
            std::lock_guard lock(m_mutex);
            if (key == "bri")
                m_strBrightness = value;
            else if (key == "con")
                m_strContrast = value;
            else if (key == "hue")
                m_strHue = value;
            else
                return "ERR color " + pair;
            any = true;
        }
        // "color" with no pairs returns the current colour body instead of OK.
        return any ? "OK" : GetColor().body;
    }
    if (word == "camera") {
        std::lock_guard lock(m_mutex);
        return std::to_string(m_byZoomMode) + " " + (m_bHorizontal ? "1" : "0") + " " + (m_bVertical ? "1" : "0");
    }
    if (word == "disks") {
        std::string list, flagWord;
        in >> list;
        std::array<uint8_t, 32> map{};
        // "-" clears every disk; disk n sets bit n%8 of byte n/8, so disk 10 sets 0x04 in byte 1,
        // and the range 0 to 255 fits the 32 bytes.
        if (list != "-") {
            std::istringstream items(list);
            std::string item;
            int disk = 0;
            while (std::getline(items, item, ','))
                if (ParseInt(item, 0, 255, disk))
                    map[static_cast<size_t>(disk / 8)] |= static_cast<uint8_t>(1u << (disk % 8));
                else
                    return "ERR disk " + item;
        }
        int flag = 0;
        // The flag word is optional and defaults to 0; when present it must read "flag=" followed
        // by 0 to 255.
        if (in >> flagWord && (flagWord.rfind("flag=", 0) != 0 || !ParseInt(flagWord.substr(5), 0, 255, flag)))
            return "ERR " + flagWord;
        std::lock_guard lock(m_mutex);
        // The map and the flag are replaced together, and only after every item has parsed.
        m_byDiskMap = map;
        m_byDiskFlag = static_cast<uint8_t>(flag);
        return "OK";
    }
    if (word == "searches") {
        std::lock_guard lock(m_mutex);
        return std::to_string(m_iSearches) + " " + m_strLastSearch;
    }
    return "ERR unknown picture command " + word;
}

void RegisterPictureCommands(Device &device)
{
    device.Register("/GetColor.cgi", [](Device &d, const HttpRequest &) { return d.Picture().GetColor(); });
    device.Register("/SetColor.cgi", [](Device &d, const HttpRequest &r) { return d.Picture().SetColor(r); });
    device.Register("/OV9653Zoom.cgi", [](Device &d, const HttpRequest &r) { return d.Picture().Zoom(d, r); });
    device.Register("/OV9653Rotate.cgi", [](Device &d, const HttpRequest &r) { return d.Picture().Rotate(d, r); });
    device.Register("/GetDvrHDD.cgi", [](Device &d, const HttpRequest &) { return d.Picture().DvrHdd(); });
    device.Register("/SearchPlayBack.cgi",
                    [](Device &d, const HttpRequest &r) { return d.Picture().SearchPlayBack(r); });
}

} // namespace devicesim
