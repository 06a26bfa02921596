// The frame grab over the state object's hand-off with the frame drawer
// (AppState: m_bGrabFrame, m_iGrabServed, m_pGrabBuffer, m_wGrabWidth x
// m_wGrabHeight, h_GrabFrameSem). Each request carries a number of its own, so
// a release left over from an earlier request (an editor closed while the
// drawer was serving it) is passed over and its buffer is never read while the
// drawer may be writing it.
#pragma once

#include "net/live_view_link.h"

namespace vexlo {

struct AppState;

class AppFrameGrab final : public FrameGrabSource {
public:
    explicit AppFrameGrab(AppState &app) : m_app(app) {}
    // One requester at a time (the motion-area editor's frame thread).
    std::optional<GrabbedPicture> NextPicture(std::stop_token stop) override;
    PictureSize DrawnSize() const override;

private:
    AppState &m_app;
};

} // namespace vexlo
