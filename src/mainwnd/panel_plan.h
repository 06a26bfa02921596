// The control panel for the current attached device, as plain data: which of
// the 68 panel buttons show, where, enabled or not, their tool tips, the fold
// buttons, whether the panel folds, the skins to load, the PTZ hot point's
// availability and the area to repaint. ComputePanelPlan runs on whichever
// thread asks (the UI thread, the re-login or the compose thread); the main
// window applies the plan on the UI thread.
//
// Also the window placement of the full-screen switch and of the panel:
// a layout rectangle centred on the work area.
//
// Plain data: no widgets.
#pragma once

#include "core/helpers.h"
#include "mainwnd/core/button_descriptor.h"

#include <QRect>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexlo {

// The buttons that unfold and fold the control panel.
inline constexpr int kControlUnfold = 8192;
inline constexpr int kControlFold = 8193;

// Who sees a panel button. Rule A (a type with the camera-tool panel): an
// admin-only button needs the class's rank 60, a high-user button rank 40.
// Rule B (every other type): an admin-only button needs user level 30, a
// high-user button rank 30. With the four classes both show admin-only buttons
// to the supervisor only and high-user buttons to supervisor and high user.
enum class PanelRule { A, B };
bool PanelButtonShown(uint16_t flags, PanelRule rule, uint16_t userLevel, uint8_t userClass);

// Why the panel is laid out. DeviceChange: the current device, the rights or
// the picture may have changed; a camera-tool panel found unfolded folds.
// ReLogin: the session's window is laid out again after a new login; every
// panel keeps its fold state, and the fold key that goes with it.
enum class PanelRoad { DeviceChange, ReLogin };

struct PanelPlanInputs {
    uint8_t videoMode = 0;       // m_byVideoMode: 0 NTSC, else PAL
    int32_t imageResolution = 0; // "Image Resolution": 0 VGA, 1 or 2 QVGA
    uint16_t layoutMode = 0;     // m_wLayoutMode
    uint8_t deviceType = 0;      // the current attached device's type
    const PanelDescriptors *descriptors = nullptr; // its descriptors; null: none
    bool cameraTools = false;    // the type has the camera-tool panel
    bool unfolded = false;       // m_bPanelUnfolded
    PanelRoad road = PanelRoad::DeviceChange;
    uint16_t userLevel = 0;      // w_UserLevel
    uint8_t userClass = 0;       // m_byUserClass
    bool toolTips = false;       // the main window is published (m_pMainDialog)
    bool channelDevice = false;  // the current entry is a channel device
    bool turbo = false;          // m_bTurbo
    bool retr = false;           // the R.E.T.R. flag
    bool presetMode = false;     // m_bPresetMode
    bool multiChannel = false;   // IsMultiChannelDevice
    ModelFamily family = ModelFamily::None;
    std::string firmware;        // str_FWVersion
    bool featureBit2 = false;    // HasDeviceFeature(2)
};

// What happens to one panel button.
struct PanelButtonStep {
    enum class Kind {
        Keep,  // untouched
        Hide,
        Place, // moved to `rect` (no repaint), then `visible` and `enabled`
        Move,  // moved to `rect` only: visibility and enabled state stay
    };
    Kind kind = Kind::Keep;
    QRect rect;
    bool visible = false;
    bool enabled = false;
};

struct PanelPlan {
    // The layout family whose panel faces are loaded; none for an image
    // resolution other than 0, 1 or 2.
    std::optional<uint8_t> skinFamily;
    // Tool tips by control id, in order (a later one for the same id wins).
    std::vector<std::pair<int, std::string>> toolTips;
    // The panel folds: m_bPanelUnfolded becomes false and the window is placed
    // on `window` (a layout rectangle, see CentredOnWorkArea).
    bool fold = false;
    std::optional<QRect> window;
    std::array<PanelButtonStep, kPanelButtonCount> panel{};
    bool showUnfoldButton = false; // 8192
    bool showFoldButton = false;   // 8193
    uint8_t hotPointMode = 1;      // m_byHotPointMode: 2 available, 1 not
    bool hidePtzControl = false;   // 8312 hidden on a multi-channel device
    QRect invalidate;              // repainted with erase
};

PanelPlan ComputePanelPlan(const PanelPlanInputs &in);

// The window's place for layout rectangle `r`: its size at
// x = (work width - r width) / 2, y = (work height - r height) / 2 in screen
// coordinates (integer halves of the work area's size; its origin is not added).
QRect CentredOnWorkArea(const QRect &r, const QRect &workArea);

} // namespace vexlo
