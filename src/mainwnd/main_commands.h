// The main window's commands by control id: which handler each id reaches.
// Plain data: no widgets.
#pragma once

#include <cstdint>

namespace vexlo {

enum class MainCommand : uint8_t {
    Unknown,        // no handler: the id is ignored
    Nothing,        // 1001, 1198 (the cancel operation) and 8203 (application info)
    Login,          // 1002: connect and disconnect
    SystemConfig,   // 1006: the device setup sheet
    Colour,         // 999: the colour pop-up
    Snapshot,       // 1004
    Record,         // 1005
    Resolution,     // 1007
    Quality,        // 1008
    FitScreen,      // 32773: menu FULL SCREEN
    Unfold,         // 8192: the camera-tool panel
    Fold,           // 8193
    Minimize,       // 8200
    FullScreen,     // 8201
    Close,          // 8202
    Channel,        // 8410-8426: channel 0 to 16
    ChannelLeft,    // 8427
    ChannelRight,   // 8428
    DvrKey,         // 8220, 8222-8232, 8240-8244
    PanelKey,       // 8250-8265, 8271-8273 and 8573, 8280-8292, 8313, 8314, 8321-8328, 8350, 8351, 8353-8355
    Turbo,          // 8310
    PtzControl,     // 8312
    ActionPreset,   // 8356
    Power,          // 8311
    PlaybackSearch, // 8319
    Retr,           // 8331 and menu 32781
    HotPoint,       // 8352 and menu 32782
};

MainCommand CommandOfId(int id);
// The handler's name, for the debug trace.
const char *CommandName(MainCommand command);

} // namespace vexlo
