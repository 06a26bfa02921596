// A state object with the live pipeline's buffers, events and semaphores, as
// start-up and the init thread build them, installed as g_lpApp for one test.
#pragma once

#include "core/app_state.h"
#include "core/kernel_mailbox.h"

#include <cstring>
#include <memory>
#include <vector>

namespace vexlo::test {

// Owns the AppState and points g_lpApp at it for as long as it lives, so it cannot be copied and
// only the most recently built instance is the one the global sees.
class LiveState {
public:
    explicit LiveState(const char *productId = "K3T1")
    {
        m_app.m_strProductID = productId;
        // Two socket slots match m_wSocketBufferCount below, but the free-slot semaphore starts at
        // one of one and the filled-slot semaphore at none of one.
        m_app.m_pSocketBuffer = std::make_unique<uint8_t[]>(2 * kSocketSlotBytes);
        m_app.m_pComposeBuffer = std::make_unique<uint8_t[]>(kSocketSlotBytes);
        m_app.m_pImageBuffer = std::make_unique<uint8_t[]>(kImageSlotBytes);
        m_app.m_pFieldDoubleBuffer = std::make_unique<uint8_t[]>(kPictureBufferBytes);
        m_app.m_pGrabBuffer = std::make_unique<uint8_t[]>(kPictureBufferBytes);
        m_app.m_pFrameRecordRing = std::make_unique<uint8_t[]>(2 * kFrameRecordBytes);
        m_app.m_wSocketBufferCount = 2;
        m_app.m_wImageBufferCount = 1;
        m_app.h_SocketBufferSem = std::make_unique<Semaphore>(1, 1);
        m_app.h_SocketBufferRelSem = std::make_unique<Semaphore>(0, 1);
        m_app.h_JPEGImageBufferSem = std::make_unique<Semaphore>(1, 1);
        m_app.h_JPEGImageBufferRelSem = std::make_unique<Semaphore>(0, 1);
        m_app.h_GrabFrameSem = std::make_unique<Semaphore>(0, 1);
        // Only this event is built manual-reset; every other event here is auto-reset.
        m_app.h_EndofGetJpegImageEvent = std::make_unique<Event>(Event::Reset::Manual);
        m_app.h_StartToShowImageEvent = std::make_unique<Event>(Event::Reset::Auto);
        m_app.h_EndofShowImageEvent = std::make_unique<Event>(Event::Reset::Auto);
        m_app.h_FinishShowImageJobEvent = std::make_unique<Event>(Event::Reset::Auto);
        m_app.h_StartToGetJpegImageEvent = std::make_unique<Event>(Event::Reset::Auto);
        m_app.h_NotifyGetJPEGImageThreadResetEvent = std::make_unique<Event>(Event::Reset::Auto);
        m_app.h_FeedBackForNotifyResetEvent = std::make_unique<Event>(Event::Reset::Auto);
        m_app.h_Process_Reply_TerminateEvent = std::make_unique<Event>(Event::Reset::Auto);
        m_app.m_pKernelMailbox = std::make_unique<KernelMailbox>();
        // Installed last, so code that reads the global finds every buffer, semaphore and event
        // already in place; the destructor clears it again.
        g_lpApp = &m_app;
    }
    ~LiveState() { g_lpApp = nullptr; }
    LiveState(const LiveState &) = delete;
    LiveState &operator=(const LiveState &) = delete;

    AppState &App() { return m_app; }

    // The image ring with `count` slots, as start-up builds it.
    void UseImageSlots(uint16_t count)
    {
        // Buffer, count and both semaphores are replaced together so they agree: for a count of 3
        // the buffer is 3 * kImageSlotBytes, three slots start free and none filled.
        m_app.m_pImageBuffer = std::make_unique<uint8_t[]>(count * kImageSlotBytes);
        m_app.m_wImageBufferCount = count;
        m_app.h_JPEGImageBufferSem = std::make_unique<Semaphore>(count, count);
        m_app.h_JPEGImageBufferRelSem = std::make_unique<Semaphore>(0, count);
    }

    // Puts a bottom-up 3-byte picture into the image slot, in the slot's form
    // (4-byte pixels with 0xFF fourth, rows top-down), and hands it to the drawer.
    void ShowPicture(const std::vector<uint8_t> &picture, int width, int height)
    {
        // Only the first image slot is written. The caller must supply width * height * 3 picture
        // bytes and a slot that holds width * height * 4; neither size is checked.
        uint8_t *slot = m_app.m_pImageBuffer.get();
        for (int row = 0; row < height; ++row) {
            // Flips the rows: for width 2 and height 3, slot row 0 reads from source offset (3 - 1
            // - 0) * 2 * 3 = 12, which is the last source row.
            const uint8_t *from = picture.data() + static_cast<size_t>(height - 1 - row) * width * 3;
            uint8_t *to = slot + static_cast<size_t>(row) * width * 4;
            for (int x = 0; x < width; ++x) {
                std::memcpy(to + 4 * x, from + 3 * x, 3);
                to[4 * x + 3] = 0xFF;
            }
        }
        // The casts keep only the low 16 bits, so sizes above 65535 wrap.
        m_app.m_wShowWidth = static_cast<uint16_t>(width);
        m_app.m_wShowHeight = static_cast<uint16_t>(height);
        // The drawer's pointer is set only after the pixels and the size are in place.
        m_app.m_pShowImage = m_app.m_pImageBuffer.get();
    }

private:
    AppState m_app;
};

} // namespace vexlo::test
