// The top-level windows of the display the client runs on, as the window
// finder reads them. On X11 (Qt's xcb platform) they are the window manager's
// client list (_NET_CLIENT_LIST), or the root's children where no window
// manager keeps one; on any other platform (offscreen, wayland) there is no
// enumeration and the list is empty.
//
// Any thread; one WindowSystem is used by one thread at a time. Every read is
// a round trip to the X server, which answers at once while it is there; a
// server that has gone shows as no windows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo {

struct TopLevelWindow {
    uint64_t id = 0;
    uint64_t parent = 0;     // the window it stands for (WM_TRANSIENT_FOR); 0 none
    bool visible = false;    // mapped and viewable
    std::string className;   // WM_CLASS: its class part (the second text)
    std::string title;       // _NET_WM_NAME, else WM_NAME
    uint32_t processId = 0;  // _NET_WM_PID; 0 when the window does not say
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // Every top-level window, in the enumeration order (bottom of the stack first).
    virtual std::vector<TopLevelWindow> TopLevelWindows() = 0;
    // The title as the window has it now ("" for a window that is gone).
    virtual std::string TitleOf(uint64_t window) = 0;
};

// The window system of `qtPlatform` (Qt's platform name): "xcb" opens the X
// display `display` ("" = $DISPLAY); any other platform, or a display that
// cannot be opened, gives one that finds no window. Never null.
std::unique_ptr<WindowSystem> OpenWindowSystem(std::string_view qtPlatform, const std::string &display = {});

// The program file's name of process `processId` (/proc/<pid>/exe, else its
// command name); "" when the process is gone or not ours to read.
std::string ProcessModuleName(uint32_t processId);

} // namespace vexlo
