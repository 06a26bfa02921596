#include "liveview/image_threads.h"

#include "core/app_state.h"
#include "core/kernel_mailbox.h"
#include "liveview/jpeg_codec.h"
#include "liveview/receive_thread.h"
#include "liveview/video_size_mode.h"
#include "platform/sync.h"

#include <algorithm>
#include <cstring>

namespace vexlo {

CVideoSizeMode g_VideoSizeMode;
CFramePacer g_FramePacer;

void WriteVideoLossBlank(uint8_t imageSize, uint8_t videoMode, uint8_t *destination, uint16_t &width,
                         uint16_t &height)
{
    width = imageSize == 0 ? 640 : 320;
    height = videoMode == 0 ? 228 : 276;
    const uint32_t black = 0xFF000000u; // blue, green, red 0 and the opaque fourth byte
    uint8_t *const end = destination + static_cast<size_t>(width) * height * 4;
    for (uint8_t *p = destination; p != end; p += 4)
        std::memcpy(p, &black, 4);
}

void Jpeg_Compose_Image_Data_Thread(std::stop_token stop, const ComposeOutlets &outlets)
{
    AppState &app = *g_lpApp;
    CJpegDecoder decoder; // this thread's own handle, for the whole session
    for (;;) {
        // The session's stop event is listed first, so it is seen even while a
        // filled slot is waiting.
        const WaitAnyResult filled =
            WaitAny({app.h_EndofGetJpegImageEvent.get(), app.h_SocketBufferRelSem.get()}, kInfinite, stop);
        if (filled.result != WaitResult::Signalled || filled.index != 1)
            return;

        const RTPH_Struct record = LoadFrameRecord(app, app.m_wSocketReadIndex);
        const bool videoLoss = record.bVideoLoss != 0;
        // The framer never stores more than a slot; the bound keeps the copy
        // inside both buffers whatever the record says.
        const uint32_t length =
            videoLoss ? 0 : std::min<uint32_t>(record.dwFrameLength, kSocketSlotBytes);
        uint8_t *const compose = app.m_pComposeBuffer.get();
        const uint8_t *const socketSlot =
            app.m_pSocketBuffer.get() + size_t{app.m_wSocketReadIndex} * kSocketSlotBytes;
        if (!videoLoss)
            std::memcpy(compose, socketSlot, length);
        app.m_wSocketReadIndex =
            static_cast<uint16_t>((app.m_wSocketReadIndex + 1) % app.m_wSocketBufferCount);
        // The picture and its record are this thread's own now: the socket slot
        // goes back at once, so the receive thread frames the next picture while
        // this one waits for an image slot and decodes.
        app.h_SocketBufferSem->Release(1);

        const WaitAnyResult free =
            WaitAny({app.h_EndofGetJpegImageEvent.get(), app.h_JPEGImageBufferSem.get()}, kInfinite, stop);
        if (free.result != WaitResult::Signalled || free.index != 1)
            return;

        uint8_t *const image = app.m_pImageBuffer.get() + size_t{app.m_wImageIndex} * kImageSlotBytes;
        uint16_t width = app.m_wImageWidth.load();
        uint16_t height = app.m_wImageHeight.load();
        int decoded;
        if (!videoLoss) {
            app.m_bVideoLoss.store(0);
            decoded = DecodeJpegBuffer(decoder, compose, length, image, kImageSlotBytes, width, height);
        } else {
            app.m_bVideoLoss.store(1);
            WriteVideoLossBlank(record.byImageSize, app.m_byVideoMode, image, width, height);
            decoded = 1;
        }
        app.m_wImageWidth.store(width);
        app.m_wImageHeight.store(height);
        app.m_wSlotWidth[app.m_wImageIndex] = width;
        app.m_wSlotHeight[app.m_wImageIndex] = height;

        // Also after a failed decode, with the size the decoder left.
        g_VideoSizeMode.Update(width, height);
        if (outlets.syncFromStream)
            outlets.syncFromStream(record.byStreamMode);

        if (decoded) {
            // A video-loss frame carries no picture: the recorders get no bytes.
            if (outlets.feedPreAlarmRing)
                outlets.feedPreAlarmRing(compose, length, record.dwTimeStamp, record.bVideoLoss, stop);
            app.m_wImageIndex = static_cast<uint16_t>((app.m_wImageIndex + 1) % app.m_wImageBufferCount);
            app.h_JPEGImageBufferRelSem->Release(1);
        } else {
            // Skipped: the image slot goes back, nothing is shown or recorded.
            app.h_JPEGImageBufferSem->Release(1);
        }
    }
}

void Jpeg_Show_Image_Data_Thread(std::stop_token stop)
{
    AppState &app = *g_lpApp;
    if (app.h_StartToShowImageEvent->Wait(kInfinite, stop) != WaitResult::Signalled)
        return;
    uint16_t showIndex = 0;
    for (;;) {
        g_FramePacer.WaitTick(); // never paces: every image is shown at once

        const WaitAnyResult decoded =
            WaitAny({app.h_EndofShowImageEvent.get(), app.h_JPEGImageBufferRelSem.get()}, kInfinite, stop);
        if (decoded.result != WaitResult::Signalled || decoded.index != 1)
            return;
        app.m_dwShownFrames.fetch_add(1);
        app.m_pShowImage = app.m_pImageBuffer.get() + size_t{showIndex} * kImageSlotBytes;
        app.m_wShowWidth = app.m_wSlotWidth[showIndex];
        app.m_wShowHeight = app.m_wSlotHeight[showIndex];
        showIndex = static_cast<uint16_t>((showIndex + 1) % app.m_wImageBufferCount);

        // Kernel command 2: the frame drawer runs on the kernel-message thread.
        if (app.m_pKernelMailbox->Post(Draw_Image_Message, {}, stop) != PostResult::Posted)
            return;

        // The drawer sets no finish event while the stream is not running; the
        // thread then waits here until the session stops.
        const WaitAnyResult finished =
            WaitAny({app.h_EndofShowImageEvent.get(), app.h_FinishShowImageJobEvent.get()}, kInfinite, stop);
        if (finished.result != WaitResult::Signalled || finished.index != 1)
            return;
        app.h_JPEGImageBufferSem->Release(1);
    }
}

} // namespace vexlo
