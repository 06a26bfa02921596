// CChannelBar: the main window's channel strip. A multi-channel recorder gets
// one button per channel (with paging and two scroll buttons), the video server
// two buttons; the strip asks the device for a channel with /SetChannel.cgi and
// follows the channel each picture carries.
//
// CFunctionPanel: the row of function buttons (connect, resolution, quality,
// colour, snapshot, record, setup) by model and user class.
//
// Threads: Build, the scrolls and the commands run on the UI thread;
// SyncFromStream and Relayout also on the compose thread, SelectChannel also on
// the receive thread (the alarm's channel switch) and SetButtonStateByMask on
// the kernel-message and re-login threads. Their state is under a lock; what
// they do to the buttons goes through the view, which queues it to the UI
// thread and never waits for it.
#pragma once

#include "mainwnd/channel_strip.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace vexlo {

// The strip's buttons as the window holds them. Every call returns at once.
class IChannelStripView {
public:
    virtual ~IChannelStripView() = default;
    // Creates button j over `rect` with the entry's id, tool tip and two state
    // pairs (style VTXBS_STATES_HOVER), visible or not.
    virtual void CreateButton(int j, const ChannelStripEntry &entry, const StripRect &rect, bool visible) = 0;
    // Shows the buttons of `plan` at their places and hides the others.
    virtual void Place(const std::vector<StripPlacement> &plan) = 0;
    // Shows (true) or hides every created button.
    virtual void ShowAll(bool show) = 0;
    virtual void SetButtonState(int j, int state) = 0;
    // On the UI thread: "Selected Channel" := `channel`, then the control panel
    // follows the current attached device.
    virtual void FollowStream(uint8_t channel) = 0;
};

class CChannelBar {
public:
    // Creates and skins the strip for the logged-in product and clamps
    // "Selected Channel" to it. 1.
    int Build(IChannelStripView *view);
    // The window goes: the strip is disabled and no further call reaches the view.
    void Detach();

    int Relayout();
    int ScrollLeft();
    int ScrollRight();
    // Asks the device for channel `ch` (family A multi-channel or family B,
    // strip enabled, not the current channel; else 1 at once). 0 when the
    // command failed: message 4064 "Send command timeout". The current channel
    // follows the stream, not this call.
    int SelectChannel(uint8_t ch, std::stop_token stop = {});
    // The channel of a picture: "Selected Channel", the buttons' faces and the
    // current attached device follow it. Free when the channel is unchanged.
    int SyncFromStream(uint8_t ch);
    // Hides the strip (non-zero) or shows it again (0).
    int Show(int hide);

    // Channel commands 8410-8428: 8410-8426 refresh the slave list and ask for
    // channel 0-16, 8427 and 8428 scroll.
    void OnChannelCommand(int id, const std::function<int()> &refreshSlaveList);

    bool IsEnabled() const;
    uint8_t CurrentChannel() const;
    uint8_t FirstVisible() const;

private:
    // The state as one value, read under the lock.
    struct State {
        std::string product;
        bool enabled = false;
        uint8_t count = 0;
        uint8_t current = 0;
        uint8_t firstVisible = 0;
        IChannelStripView *view = nullptr;
    };
    State Get() const;
    int Scroll(bool right);

    mutable std::mutex m_mutex;
    State m_state;
};

// The process-wide strip.
CChannelBar &ChannelBar();

// The function panel's buttons as the window holds them.
class IFunctionPanelView {
public:
    virtual ~IFunctionPanelView() = default;
    virtual void CreateButton(int i, const FunctionButtonRow &row, const StripRect &rect, const std::string &toolTip) = 0;
    virtual void LoadFaces(int i, const FunctionFaces &faces) = 0;
    virtual void Place(int i, const StripRect &rect) = 0;
    virtual void ShowAll(bool show) = 0;
    virtual void SetButtonState(int i, int state) = 0;
};

class CFunctionPanel {
public:
    // 1 after creating the product's buttons; 0 for a product of no known model
    // (nothing created, count unchanged).
    int Build(const std::string &product, IFunctionPanelView *view);
    // The window goes: the panel is empty and no further call reaches the view.
    void Detach();
    // Faces by style and the user's rights. 1.
    int LoadBitmaps();
    // Right-aligned on the row rectangle of the current layout family. 1.
    int Move();
    // 1 shows, 0 hides, other values do nothing. 1.
    int Show(int show);
    // The first button whose state flag shares a bit with `mask` gets `state`. 1.
    int SetButtonStateByMask(uint32_t mask, uint8_t state);

    uint8_t Count() const;

private:
    mutable std::mutex m_mutex;
    uint8_t m_byCount = 0;
    std::vector<uint8_t> m_rows;
    IFunctionPanelView *m_view = nullptr;
};

CFunctionPanel &FunctionPanel();

} // namespace vexlo
