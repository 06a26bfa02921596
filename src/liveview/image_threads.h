// The compose and show threads of the live pipeline.
//
// Compose: takes each filled socket slot from the receive thread, keeps a copy
// of the picture, reads its size, lets the layout follow the picture size and
// the channel strip follow the stream, decodes it (or writes the black
// video-loss picture) and feeds the frame to the pre-alarm ring and the
// recorders. With a frame drawer among its outlets it draws the picture itself
// (CPictureComposer): the picture is decoded straight into the drawer's back
// buffer, and neither an image slot nor a show thread nor kernel command 2
// stands between the decode and the surface. Without one, it decodes into the
// image slot and hands it to the show thread. In the client the receive thread
// does this compose step itself (Jpeg_TCP_Get_And_Draw_Image_Thread), and the
// compose thread only gets a picture that came while no drawer was there.
//
// Show (idle beside a thread that draws): hands each decoded
// image to the kernel-message thread (kernel command 2, the frame drawer) and
// gives the image slot back when the drawer has set its finish event.
//
// Both end on their session stop event or their thread's stop; every wait
// watches both.
#pragma once

#include "liveview/jpeg_codec.h"
#include "liveview/rtph.h"

#include <cstdint>
#include <functional>
#include <stop_token>

namespace vexlo {

class CVideoSizeMode;
class CFramePacer;
class CFrameDrawer;

// The process's video-size mode and frame pacer.
extern CVideoSizeMode g_VideoSizeMode;
extern CFramePacer g_FramePacer;

// What the compose thread hands on besides the image. Either may be empty.
struct ComposeOutlets {
    // CChannelBar::SyncFromStream with the frame's stream mode; the channel
    // strip queues its UI work and returns at once.
    std::function<void(uint8_t streamMode)> syncFromStream;
    // FeedPreAlarmRing(jpeg, size, timeStamp, videoLoss, stop): the pre-alarm
    // ring and the recorders. Its lock waits end with `stop`.
    std::function<int(const uint8_t *jpeg, uint32_t size, uint32_t timeStamp, uint8_t videoLoss,
                      std::stop_token stop)>
        feedPreAlarmRing;
    // The frame drawer the composing thread draws with, asked for each picture;
    // it lives until the live threads have stopped. Empty, or null for a
    // picture: the picture goes through the image slot to the show thread and
    // kernel command 2.
    std::function<CFrameDrawer *()> drawer;
};

// The compose step of a thread that has a whole picture in hand and draws it
// itself: the size read first (the layout and the channel strip follow it),
// the picture decoded straight into the drawer's back buffer (or the black
// video-loss picture written there) and drawn, then fed to the pre-alarm ring
// and the recorders. One per thread, with its own decoder; the outlets live as
// long as it does.
class CPictureComposer {
public:
    explicit CPictureComposer(const ComposeOutlets &outlets) : m_outlets(outlets) {}

    // False, with nothing done, when the outlets give no drawer for this
    // picture; else the picture's whole compose step. `length` is the
    // picture's JPEG bytes at `jpeg` (0 for a video-loss frame). The lock
    // waits of the pre-alarm ring end with `stop`.
    bool ComposeAndDraw(const RTPH_Struct &record, const uint8_t *jpeg, uint32_t length, const std::stop_token &stop);

    CJpegDecoder &Decoder() { return m_decoder; }

private:
    const ComposeOutlets &m_outlets;
    CJpegDecoder m_decoder; // this thread's own handle, for the whole session
};

// The black picture of a video-loss frame: 640 wide when `imageSize` is 0, else
// 320; 228 high when `videoMode` is 0 (NTSC), else 276. Writes width x height
// black pixels in the image slot's form (4 bytes, 0, 0, 0, 0xFF) into
// `destination` and the size into `width` and `height`.
void WriteVideoLossBlank(uint8_t imageSize, uint8_t videoMode, uint8_t *destination, uint16_t &width,
                         uint16_t &height);

// The thread bodies (AppParts::composeThread, AppParts::showThread, bound to
// their outlets by the program's main).
void Jpeg_Compose_Image_Data_Thread(std::stop_token stop, const ComposeOutlets &outlets);
void Jpeg_Show_Image_Data_Thread(std::stop_token stop);

} // namespace vexlo
