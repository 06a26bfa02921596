// The device's picture and playback commands: the colour values
// (/GetColor.cgi answers what /SetColor.cgi last stored), the camera sensor's
// zoom and mirror (/OV9653Zoom.cgi, /OV9653Rotate.cgi; a family-C device then
// reports the mode byte in every later frame header), the disks
// (/GetDvrHDD.cgi, a 33-byte binary body) and the playback searches
// (/SearchPlayBack.cgi, counted and kept).
//
// Control port: "picture <words>":
//   color                        -> the /GetColor.cgi reply "BRI=b;CON=c;HUE=h;"
//   color bri=<v> con=<v> hue=<v> set any of the three (kept as text)
//   camera                       -> "<mode> <horizontal> <vertical>"
//   disks <i,j,...|-> [flag=<n>]  the disks /GetDvrHDD.cgi reports (-: none)
//   searches                     -> "<count> <target of the last one>"
#pragma once

#include "sim_http.h"
#include "sim_profiles.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace devicesim {

class Device;

class PictureState {
public:
    // Colour BRI=128, CON=96, HUE=128; camera mode 0 with both mirrors off;
    // disks MASTER1 and SLAVE1.
    explicit PictureState(const ModelProfile &profile);

    HttpReply GetColor() const;
    HttpReply SetColor(const HttpRequest &request);
    // Both 400 for a missing or malformed value; a family-C device's stream
    // carries the new mode byte from the next frame on.
    HttpReply Zoom(Device &device, const HttpRequest &request);
    HttpReply Rotate(Device &device, const HttpRequest &request);
    HttpReply DvrHdd() const;
    HttpReply SearchPlayBack(const HttpRequest &request);

    // The camera mode byte: bits 0-3 the zoom mode, 0x80 horizontal, 0x40 vertical mirror.
    uint8_t CameraModeByte() const;
    std::string Control(std::string_view words);

private:
    void PublishCameraMode(Device &device) const;

    const bool m_bCameraSensor; // family C
    mutable std::mutex m_mutex;
    std::string m_strBrightness = "128";
    std::string m_strContrast = "96";
    std::string m_strHue = "128";
    uint8_t m_byZoomMode = 0;
    bool m_bHorizontal = false;
    bool m_bVertical = false;
    std::array<uint8_t, 32> m_byDiskMap{};
    uint8_t m_byDiskFlag = 0;
    int m_iSearches = 0;
    std::string m_strLastSearch;
};

// /GetColor.cgi, /SetColor.cgi, /OV9653Zoom.cgi, /OV9653Rotate.cgi,
// /GetDvrHDD.cgi and /SearchPlayBack.cgi.
void RegisterPictureCommands(Device &device);

} // namespace devicesim
