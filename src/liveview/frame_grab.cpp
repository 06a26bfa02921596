#include "liveview/frame_grab.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "liveview/frame_drawer.h"
#include "platform/sync.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vexlo {

namespace {

// Request numbers, process-wide, never 0.
int32_t NextRequestNumber()
{
    static std::atomic<int32_t> s_next{0};
    int32_t n = 0;
    do
        n = s_next.fetch_add(1) + 1;
    while (n == 0);
    return n;
}

} // namespace

std::optional<GrabbedPicture> AppFrameGrab::NextPicture(std::stop_token stop)
{
    if (!m_app.h_GrabFrameSem || !m_app.m_pGrabBuffer)
        return std::nullopt;
    int32_t request = NextRequestNumber();
    m_app.m_bGrabFrame.store(request);
    for (;;) {
        if (m_app.h_GrabFrameSem->Wait(kInfinite, stop) != WaitResult::Signalled) {
            // Withdrawn unless the drawer took it meanwhile (then its release is left over).
            m_app.m_bGrabFrame.compare_exchange_strong(request, 0);
            return std::nullopt;
        }
        if (m_app.m_iGrabServed.load() != request)
            continue; // left over from an earlier request
        GrabbedPicture picture;
        picture.width = m_app.m_wGrabWidth;
        picture.height = m_app.m_wGrabHeight;
        // The size comes from the decoder: never more than the buffer holds.
        const size_t bytes = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3;
        if (bytes == 0 || bytes > kPictureBufferBytes)
            return GrabbedPicture{};
        picture.bgr.assign(m_app.m_pGrabBuffer.get(), m_app.m_pGrabBuffer.get() + bytes);
        return picture;
    }
}

PictureSize AppFrameGrab::DrawnSize() const
{
    const int width = m_app.m_wImageWidth.load();
    const int height = m_app.m_wImageHeight.load();
    return {width, DrawsFieldDoubled(width, height, IsModelFamilyC()) ? 2 * height : height};
}

} // namespace vexlo
