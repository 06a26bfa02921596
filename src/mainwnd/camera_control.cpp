/*
 * Decodes the camera-mode byte from the frame header and builds the session CGI requests for the
 * zoom and mirror buttons.
 */
#include "mainwnd/camera_control.h"

#include "net/cgi_command.h"

namespace vexlo {

CameraMode DecodeCameraMode(uint64_t wParam)
{
    // Bits 4 and 5 are ignored: 0xC3 gives zoom 3 with both mirrors on.
    return CameraMode{static_cast<uint8_t>(wParam & 0x0F), (wParam & 0x80) != 0, (wParam & 0x40) != 0};
}

CgiRequest BuildZoomRequest(std::string_view sessionId, int mode)
{
    CgiRequest request = SessionCgiRequest(kCgiOV9653Zoom, sessionId);
    request.AddIntParam("MODE", mode);
    return request;
}

CgiRequest BuildHorizontalFlipRequest(std::string_view sessionId, const CameraMode &reported)
{
    CgiRequest request = SessionCgiRequest(kCgiOV9653Rotate, sessionId);
    // Only the pressed axis is inverted: a reported horizontal flip sends HR 0 and keeps VR as
    // reported.
    request.AddIntParam("HR", reported.horizontalFlip ? 0 : 1);
    request.AddIntParam("VR", reported.verticalFlip ? 1 : 0);
    return request;
}

CgiRequest BuildVerticalFlipRequest(std::string_view sessionId, const CameraMode &reported)
{
    CgiRequest request = SessionCgiRequest(kCgiOV9653Rotate, sessionId);
    request.AddIntParam("VR", reported.verticalFlip ? 0 : 1);
    request.AddIntParam("HR", reported.horizontalFlip ? 1 : 0);
    return request;
}

} // namespace vexlo
