/*
 * Maps panel and picture-button command ids to remote keys, builds the PTZ switch's RS485 bodies
 * and the CGI requests for the PTZ switch, R.E.T.R., resolution and quality, and picks the faces
 * the turbo toggle loads. Every function decides only from its arguments and fixed tables and
 * touches no widget or connection, so the window's handlers may call them in any order and apply
 * the results themselves.
 */
#include "mainwnd/panel_commands.h"

#include "net/cgi_command.h"
#include "ui/skin_manifest.h"
#include "ui/vtx_button.h"

namespace vexlo {

namespace {

// One row of the command table: the command id, the remote key it sends, and whether that key
// takes the turbo step.
struct KeyCommandRow {
    int id;
    uint16_t key;
    bool turbo;
};

// Commands beside the sixteen channel keys 8250-8265 (keys 0-15).
constexpr KeyCommandRow kKeyCommands[] = {
    {8322, 16, false}, {8321, 17, false}, {8271, 18, false}, {8272, 19, false}, {8273, 20, false},
    {8573, 20, false}, {8280, 21, false}, {8281, 22, false}, {8282, 23, false}, {8283, 24, false},
    {8284, 25, false}, {8285, 26, false}, {8286, 27, false}, {8287, 28, false}, {8288, 29, false},
    {8291, 30, true},  {8292, 31, true},  {8289, 32, true},  {8290, 33, true},  {8313, 34, false},
    {8314, 35, false}, {8323, 36, false}, {8324, 37, false}, {8325, 38, false}, {8326, 39, false},
    {8327, 40, false}, {8328, 41, false}, {8220, 42, false}, {8222, 43, false}, {8223, 44, false},
    {8224, 45, false}, {8225, 46, false}, {8226, 47, false}, {8227, 48, false}, {8228, 49, false},
    {8229, 50, false}, {8230, 51, false}, {8231, 52, false}, {8232, 53, false}, {8240, 54, true},
    {8241, 55, true},  {8242, 56, false}, {8243, 57, true},  {8244, 58, true},  {8350, 62, false},
    {8351, 63, false}, {8353, 64, false}, {8354, 65, false}, {8355, 66, false},
};

// Builds a three-face push-button load in which the hover image serves as both the focus and the
// selected face, so hovering and holding the button look alike.
FaceLoad HoverSelected(const char *flat, const char *hover)
{
    FaceLoad faces;
    faces.form = FaceLoad::Form::Three;
    faces.flat = flat;
    faces.focus = hover;
    faces.selected = hover;
    faces.style = VTXBS_PUSH;
    return faces;
}

} // namespace

std::optional<PanelKey> PanelKeyOfCommand(int id)
{
    // The sixteen channel keys map by offset and never take the turbo step: 8253 sends key 3.
    if (id >= 8250 && id <= 8265)
        return PanelKey{static_cast<uint16_t>(id - 8250), false};
    // Linear scan where the first row with the id wins; 8273 and 8573 both send key 20.
    for (const KeyCommandRow &row : kKeyCommands) {
        if (row.id == id)
            return PanelKey{row.key, row.turbo};
    }
    return std::nullopt;
}

bool MenuKeyWithheld(uint8_t userClass, ModelFamily family)
{
    // Class 0 keeps MENU, while class 1 and above lose it, but only on family A.
    return userClass >= 1 && family == ModelFamily::A;
}

bool PtzSwitchWithheld(uint8_t userClass, ModelFamily family)
{
    // One step looser than MENU: class 1 loses MENU yet keeps the PTZ switch.
    return userClass > 1 && family == ModelFamily::A;
}

PtzSwitchBody PtzBackBody()
{
    return PtzSwitchBody{{0x01, 0x10, 0x01, 0x32, 0x00}, 4};
}

std::optional<PtzSwitchBody> PtzSelectBody(int s)
{
    if (s < 1 || s > 16)
        return std::nullopt;
    // Worked: s = 3 gives 02 05 08 01 32 and s = 12 gives 02 06 07 01 32, with all five bytes
    // sent, against the four of the back body.
    const uint8_t a = s <= 9 ? 0x05 : 0x06;
    const uint8_t b = static_cast<uint8_t>(s <= 9 ? s + 5 : s - 5);
    return PtzSwitchBody{{0x02, a, b, 0x01, 0x32}, 5};
}

CgiRequest PtzSwitchRequest(std::string_view sessionId)
{
    CgiRequest request(kCgiRS485Cmd);
    request.AddParam("Control", "K9P2");
    request.AddParam("MASTER", "1");
    // An empty session id leaves the Cookie parameter out instead of sending it blank.
    if (!sessionId.empty())
        request.AddParam("Cookie", sessionId);
    return request;
}

FaceLoad TurboCommandFaces(int descriptor, uint8_t family, bool turbo)
{
    // The turbo set holds LEFT, UP, DOWN, RIGHT; the plain set also MENU,
    // between UP and DOWN.
    static constexpr int kPlainDirection[4] = {0, 1, 3, 4};
    // Masking to 0-3 keeps any family value inside the four rows of the direction tables.
    const int f = family & 3;
    int direction = -1;
    switch (descriptor) {
    case 54: direction = 0; break;
    case 55: direction = 1; break;
    case 57: direction = 2; break;
    case 58: direction = 3; break;
    // For zoom and focus the turbo table is indexed from 0 by descriptor - 30, the plain one by
    // the descriptor itself.
    case 30:
    case 31:
    case 32:
    case 33: {
        const skins::ButtonFaces &faces =
            turbo ? skins::kMainTurboZoomFocus[descriptor - 30] : skins::kPanelKeys[descriptor];
        return HoverSelected(faces.flat, faces.focus);
    }
    default:
        return {};
    }
    // Worked: descriptor 57 is direction 2; with turbo off it reads plain slot 3, stepping over
    // MENU's slot 2, and with turbo on it reads turbo slot 2.
    const skins::ButtonFaces &faces = turbo ? skins::kMainTurboDirections[f][direction]
                                            : skins::kPanelDirections[f][kPlainDirection[direction]];
    return HoverSelected(faces.flat, faces.focus);
}

CgiRequest SetRetrRequest(std::string_view sessionId, bool retrOn)
{
    CgiRequest request = SessionCgiRequest(kCgiSetRetr, sessionId);
    // The flag is inverted: a device reporting R.E.T.R. on is sent SET=0, one reporting it off
    // SET=1.
    request.AddParam("SET", retrOn ? "0" : "1");
    return request;
}

CgiRequest ResolutionRequest(std::string_view sessionId, int32_t resolution)
{
    CgiRequest request = SessionCgiRequest(kCgiSetresolution, sessionId);
    request.AddIntParam("RES", resolution);
    return request;
}

CgiRequest QualityRequest(std::string_view sessionId, int32_t quality)
{
    CgiRequest request = SessionCgiRequest(kCgiSetquality, sessionId);
    request.AddIntParam("QUA", quality);
    return request;
}

std::optional<int32_t> NextResolutionIndex(int32_t resolution)
{
    // Flips 0 and 1; quarter size 2 or any other value gives nullopt, so nothing is sent.
    if (resolution != 0 && resolution != 1)
        return std::nullopt;
    return 1 - resolution;
}

std::optional<int32_t> NextQualityIndex(int32_t quality)
{
    // Cycles 0, 1, 2 and back, so quality 2 moves to 0.
    if (quality < 0 || quality > 2)
        return std::nullopt;
    return (quality + 1) % 3;
}

} // namespace vexlo
