// The camera control bar's decisions as plain functions: the camera-mode byte
// the device reports in its frame headers, and the zoom and mirror requests.
#pragma once

#include "net/cgi_request.h"

#include <cstdint>
#include <string_view>

namespace vexlo {

inline constexpr int kCameraZoomModes = 6; // 0 full frame, 1-5 the quarter frames

// The mode byte: bits 0-3 the zoom mode, bit 7 the horizontal mirror, bit 6
// the vertical mirror. A mode of 6-15 names no button.
struct CameraMode {
    uint8_t zoomMode = 0;
    bool horizontalFlip = false;
    bool verticalFlip = false;
    bool operator==(const CameraMode &) const = default;
};
CameraMode DecodeCameraMode(uint64_t wParam);

// "Cookie" (when not empty), then "MODE" = mode.
CgiRequest BuildZoomRequest(std::string_view sessionId, int mode);
// The horizontal mirror button: "HR" = the inverted horizontal flip, then "VR"
// = the vertical flip as it is.
CgiRequest BuildHorizontalFlipRequest(std::string_view sessionId, const CameraMode &reported);
// The vertical mirror button: "VR" = the inverted vertical flip first, then
// "HR" = the horizontal flip as it is.
CgiRequest BuildVerticalFlipRequest(std::string_view sessionId, const CameraMode &reported);

} // namespace vexlo
