#include "liveview/image_threads.h"

#include "core/app_state.h"
#include "core/kernel_mailbox.h"
#include "liveview/frame_drawer.h"
#include "liveview/jpeg_codec.h"
#include "liveview/receive_thread.h"
#include "liveview/video_size_mode.h"
#include "platform/sync.h"

#include <algorithm>
#include <cstring>

namespace vexlo {

CVideoSizeMode g_VideoSizeMode;
CFramePacer g_FramePacer;

namespace {

// One row of the video-loss picture: `width` black pixels in the drawn form.
void WriteVideoLossBlankRow(uint8_t *row, int width)
{
    const uint32_t black = 0xFF000000u; // blue, green, red 0 and the opaque fourth byte
    for (uint8_t *p = row, *end = row + static_cast<size_t>(width) * 4; p != end; p += 4)
        std::memcpy(p, &black, 4);
}

void VideoLossSize(uint8_t imageSize, uint8_t videoMode, uint16_t &width, uint16_t &height)
{
    width = imageSize == 0 ? 640 : 320;
    height = videoMode == 0 ? 228 : 276;
}

} // namespace

void WriteVideoLossBlank(uint8_t imageSize, uint8_t videoMode, uint8_t *destination, uint16_t &width,
                         uint16_t &height)
{
    VideoLossSize(imageSize, videoMode, width, height);
    WriteVideoLossBlankRow(destination, width * height);
}

// One picture of a thread that draws: no image-slot wait, since this thread is
// the only one that writes or reads the drawer's buffers. The size is read
// first, so the layout follows it before the picture is drawn at the layout's
// place; then the picture is decoded straight into the drawer's back buffer.
bool CPictureComposer::ComposeAndDraw(const RTPH_Struct &record, const uint8_t *jpeg, uint32_t length,
                                      const std::stop_token &stop)
{
    CFrameDrawer *const drawer = m_outlets.drawer ? m_outlets.drawer() : nullptr;
    if (!drawer)
        return false;
    AppState &app = *g_lpApp;
    const bool videoLoss = record.bVideoLoss != 0;
    uint16_t width = app.m_wImageWidth.load();
    uint16_t height = app.m_wImageHeight.load();
    bool sized;
    if (!videoLoss) {
        app.m_bVideoLoss.store(0);
        sized = ReadJpegSize(m_decoder, jpeg, length, width, height) &&
                uint64_t{width} * uint64_t{height} * 4 <= kImageSlotBytes;
    } else {
        app.m_bVideoLoss.store(1);
        VideoLossSize(record.byImageSize, app.m_byVideoMode, width, height);
        sized = true;
    }
    app.m_wImageWidth.store(width);
    app.m_wImageHeight.store(height);

    // Also after a failed decode, with the size the decoder left.
    g_VideoSizeMode.Update(width, height);
    if (m_outlets.syncFromStream)
        m_outlets.syncFromStream(record.byStreamMode);
    if (!sized)
        return true; // skipped: nothing is shown or recorded

    // The picture into the rows the drawer gives: decoded, or the black blank.
    // The decode tells the drawer of each strip, so that a field is doubled
    // behind it while the strip is in the cache.
    const auto fill = [&](uint8_t *topRow, ptrdiff_t step, const CFrameDrawer::RowsFilled &rowsFilled) {
        if (!videoLoss)
            return DecodeJpegRows(m_decoder, jpeg, length, topRow, step, width, height, rowsFilled);
        for (int row = 0; row < height; ++row)
            WriteVideoLossBlankRow(topRow + row * step, width);
        return true;
    };
    // Counted as shown before the drawer's status work reads the count, and
    // only once the picture stands in its buffer.
    int drawn = drawer->DrawPicture(width, height,
                                    [&](uint8_t *topRow, ptrdiff_t step, const CFrameDrawer::RowsFilled &rowsFilled) {
                                        if (!fill(topRow, step, rowsFilled))
                                            return false;
                                        app.m_dwShownFrames.fetch_add(1);
                                        return true;
                                    });
    if (drawn == 0) // not drawn, the stream is stopping: decoded all the same, for the recorders
        drawn = fill(app.m_pImageBuffer.get(), ptrdiff_t{width} * 4, {}) ? 1 : -1;
    // A video-loss frame carries no picture: the recorders get no bytes.
    if (drawn == 1 && m_outlets.feedPreAlarmRing)
        m_outlets.feedPreAlarmRing(jpeg, length, record.dwTimeStamp, record.bVideoLoss, stop);
    return true;
}

void Jpeg_Compose_Image_Data_Thread(std::stop_token stop, const ComposeOutlets &outlets)
{
    AppState &app = *g_lpApp;
    CPictureComposer composer(outlets);
    CJpegDecoder &decoder = composer.Decoder();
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

        if (composer.ComposeAndDraw(record, compose, length, stop))
            continue;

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
