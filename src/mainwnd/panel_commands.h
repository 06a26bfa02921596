// The control panel's and the picture buttons' commands as decisions over plain
// data: which remote key a command sends and whether it sends the turbo step,
// when the user's class withholds MENU and the PTZ switch, the PTZ switch's
// bodies, the faces the turbo command loads, and the requests of R.E.T.R.,
// resolution and quality with their next indices. The main window's handlers
// read the state, ask these, and apply the result to the widgets.
#pragma once

#include "core/helpers.h"
#include "mainwnd/main_layout.h"
#include "net/cgi_request.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vexlo {

// Message ids of the commands.
inline constexpr int kPanelMsgRecordFailed = 4018;     // "Create record file is failed..."
inline constexpr int kPanelMsgQualityFailed = 4011;    // "change image quality is failed !!"
inline constexpr int kPanelMsgNotConnected = 4034;     // "It couldn't connect to device"
inline constexpr int kPanelMsgSendTimeout = 4064;     // "Send command timeout"
inline constexpr int kPanelMsgSendFailed = 4065;       // "Send command to device is failed !!"
inline constexpr int kPanelMsgResolutionFailed = 4066; // "Send the change resolution command is failed"
inline constexpr int kPanelMsgConnectFirst = 4085;     // "You should connect the video server first"
inline constexpr int kPanelMsgNoProtocol = 4093;       // "It couldn't find this device command protocol"
inline constexpr int kPanelMsgBadPtzNumber = 4095;     // "PTZ number is not valid."

// Control ids the commands change.
inline constexpr int kControlRecord = 1005;
inline constexpr int kControlResolution = 1007;
inline constexpr int kControlQuality = 1008;
inline constexpr int kControlRetr = 8331;
inline constexpr int kControlTurbo = 8310;
inline constexpr int kControlPtz = 8312;
inline constexpr int kControlMenu = 8242;
inline constexpr int kControlActionPreset = 8356;

// The remote key of a key command: descriptor number k (CtrlFile.ini key
// k + 2), and whether it sends the turbo step while turbo is on (the direction,
// zoom and focus keys); every other key sends 1.
struct PanelKey {
    uint16_t key = 0;
    bool turbo = false;
};
// nullopt for an id that is no key command.
std::optional<PanelKey> PanelKeyOfCommand(int id);

// MENU sends nothing for a user class of 1 or more on a family-A device; the
// PTZ switch does nothing for a class above 1 there. Both are the panel's
// manners, not rights: the device enforces its own.
bool MenuKeyWithheld(uint8_t userClass, ModelFamily family);
bool PtzSwitchWithheld(uint8_t userClass, ModelFamily family);

// The PTZ switch's RS485 bodies: [L][data][value 01][0x32].
inline constexpr size_t kPtzSwitchBodyMax = 5;
struct PtzSwitchBody {
    std::array<uint8_t, kPtzSwitchBodyMax> bytes{};
    size_t length = 0;
};
// Back to the device itself: 01 10 01 32.
PtzSwitchBody PtzBackBody();
// PTZ number s: 02 05 s+5 01 32 for 1-9, 02 06 s-5 01 32 for 10-16; nullopt
// for any other number.
std::optional<PtzSwitchBody> PtzSelectBody(int s);
// "/RS485Cmd.cgi?Control=K9P2&MASTER=1" with "&Cookie=<sid>" when there is one.
CgiRequest PtzSwitchRequest(std::string_view sessionId);

// The faces the turbo command loads for panel descriptor `descriptor` (54, 55,
// 57, 58: the direction keys; 30-33: zoom and focus) in layout family
// `family`: the turbo or the plain set, each with its hover face as the focus
// and the selected face. Form None for any other descriptor.
FaceLoad TurboCommandFaces(int descriptor, uint8_t family, bool turbo);
inline constexpr std::array<int, 8> kTurboCommandKeys = {54, 55, 57, 58, 30, 31, 32, 33};

// "/SetRetr.cgi?Cookie=<sid>&SET=<0|1>": SET 0 while the device reports
// R.E.T.R. on, else 1.
CgiRequest SetRetrRequest(std::string_view sessionId, bool retrOn);
// "/Setresolution.cgi?Cookie=<sid>&RES=<r>" and "/Setquality.cgi?Cookie=<sid>&QUA=<q>".
CgiRequest ResolutionRequest(std::string_view sessionId, int32_t resolution);
CgiRequest QualityRequest(std::string_view sessionId, int32_t quality);

// The index the resolution and quality buttons move to: 1 - r for 0 and 1;
// (q + 1) % 3 for 0-2; nullopt where the command sends nothing (another
// "Image Resolution", such as the quarter size 2, or another quality).
std::optional<int32_t> NextResolutionIndex(int32_t resolution);
std::optional<int32_t> NextQualityIndex(int32_t quality);

} // namespace vexlo
