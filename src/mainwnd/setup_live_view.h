// The live view as the setup sheet reaches it (the Detection page and its
// motion-area editor): the channel switch for an edited row, the video mode
// and the frame grab of the live frame drawer.
#pragma once

#include "liveview/frame_grab.h"
#include "net/live_view_link.h"

namespace vexlo {

struct AppState;

class SetupLiveView final : public LiveViewLink {
public:
    explicit SetupLiveView(AppState &app) : m_app(app), m_grab(app) {}
    // Only when the current attached device is a channel device of a DVR with
    // channels: the device's channel key, or the channel strip's selection
    // where the device is multi-channel and the strip has a current channel.
    void ShowChannelOfRow(int row) override;
    uint8_t VideoMode() const override;
    FrameGrabSource &Frames() override { return m_grab; }

private:
    AppState &m_app;
    AppFrameGrab m_grab;
};

} // namespace vexlo
