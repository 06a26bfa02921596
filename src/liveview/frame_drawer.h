// The frame drawer. In the client it runs on the receive thread, which decodes
// each picture straight into the drawer's back buffer (DrawPicture; a compose
// thread given a drawer does the same); kernel
// command 2 on the kernel-message thread draws an image slot that a show thread
// handed over (DrawVideoFrame). The picture is in the 32-bit form the screen
// draws fastest (4-byte blue-green-red-0xFF pixels, rows top-down); the drawer
// doubles interlaced fields to full height in place (or hands a plain field to
// a sink that doubles it as it paints), scales to the work area in
// full-screen mode, marks the PTZ hot point,
// serves the frame grab and the snapshot request (the only places that make
// the 3-byte bottom-up form; a snapshot's file is made here and written on the
// drawer's snapshot writer thread, liveview/snapshot.h), writes the frame-rate
// and data-rate status every 2 seconds, and publishes the finished picture to
// the video surface as a value (an implicitly shared QImage). For kernel
// command 2 it then sets the finish event, so the show thread gives the image
// slot back. The UI thread only
// paints the latest published picture; it is never a stage the pipeline waits
// for.
#pragma once

#include "liveview/snapshot.h"
#include "platform/resize.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexlo {

class CFrameHeaderParser;
struct AppState;

// Windowed pictures are clipped to this size (the video area's largest layout).
inline constexpr int kVideoClipWidth = 720;
inline constexpr int kVideoClipHeight = 576;
// Colour of the hot-point marker (0x00RRGGBB).
inline constexpr uint32_t kHotPointMarkColour = 0xFF0000;

// One published picture: `image` top-down in QImage::Format_RGB32, drawn with
// its top-left corner at `target`'s and clipped to `target` (main window client
// coordinates). With `field`, `image` is an interlaced field that the sink
// shows doubled to twice its height, as FillDoubledRows doubles it.
struct VideoFrame {
    QImage image;
    QRect target;
    bool field = false;
};

// The video surface. Present runs on the drawer's thread and must not wait for
// the UI thread: it keeps the latest frame and asks for one repaint.
class IVideoSink {
public:
    virtual ~IVideoSink() = default;
    virtual void Present(VideoFrame frame) = 0;
    // Whether the sink takes fields and doubles them as it paints (the copy to
    // the screen then makes the rows between, and the drawer's thread skips
    // them). A sink that does not gets every picture at its drawn height.
    virtual bool DoublesFields() const { return false; }
};

// The main window as the drawer reaches it. Every call comes from the drawer's
// thread (the thread that composes the pictures: in the client the receive
// thread; or the kernel-message thread for kernel command 2) and returns
// without waiting for the UI thread.
class IFrameDrawerHost {
public:
    virtual ~IFrameDrawerHost() = default;
    virtual bool IsFullScreen() const = 0;        // m_bFullScreen
    virtual bool IsFullScreenPending() const = 0; // m_bFullScreenPending: the first full-screen frame
    // First full-screen frame: queues the window's change to the work area
    // (position, shape, top-most; title, panel, power, fold and control-panel
    // buttons, channel strip and function panel hidden) and clears the pending flag.
    virtual void EnterFullScreen() = 0;
    virtual QRect WorkArea() const = 0;    // m_rcWorkArea
    virtual QPoint VideoOrigin() const = 0; // top-left of rcVideo of the current layout row
    virtual void SetStatusText(const std::string &text) = 0;
    virtual void SetHeaderText(const std::string &text) = 0; // m_strHeaderText
    virtual void SetAlarmText(const std::string &text) = 0;  // m_strAlarmText
    virtual void PostShowInfoArea() = 0;                      // WM_SHOWINFOAREA (0, 0)
};

// The hot-point marker, drawn into a bottom-up 3-byte picture: a 17 x 17 cross
// of 3-pixel bars with corner ticks 4 pixels long, centred on column x and row
// height - y (bottom-up). `colour` is 0x00RRGGBB, written blue, green, red. Only
// pixels inside the picture are written. The thickness and the last two
// arguments are not used.
void DrawMarkerRGB24(uint8_t *image, int width, int height, uint32_t colour, int thickness, int x, int y,
                     int unused1, int unused2);

// "FR:%.2f fps " of |shown - atLastStatus| frames over `elapsedMs`.
std::string FrameRateText(uint32_t shownFrames, uint32_t statusFrames, uint32_t elapsedMs);
// "DR:%lu kbps " of (bytes x 1000 / elapsedMs) x 8 / 1024, in 64 bits.
std::string DataRateText(uint64_t receivedBytes, uint32_t elapsedMs);

// The frame-rate and data-rate texts of one status period.
struct StatusPeriod {
    std::string frameRate;
    std::string dataRate;
};
// Once a status period has passed since m_dwStatusTick, takes it (moves the
// tick to `now`, the frame count and the received bytes on) and gives its
// texts; nothing while the period lasts or when another thread took it first.
std::optional<StatusPeriod> ClaimStatusPeriod(AppState &app, uint32_t now);

// Whether a w x h picture is drawn field-doubled: 640 columns or more, not a
// family-C device, and the doubled picture fits the field-double buffer
// (a picture that does not is drawn undoubled).
bool DrawsFieldDoubled(int width, int height, bool familyC);

class CFrameDrawer {
public:
    explicit CFrameDrawer(CFrameHeaderParser &parser);
    CFrameDrawer(const CFrameDrawer &) = delete;
    CFrameDrawer &operator=(const CFrameDrawer &) = delete;

    // Set by the main window before the stream starts; cleared after the live
    // threads have stopped.
    void SetHost(IFrameDrawerHost *host) { m_pHost = host; }
    void SetVideoSink(IVideoSink *sink) { m_pSink = sink; }
    // The millisecond tick (tests); the default is TickCount().
    void SetTickSource(std::function<uint32_t()> tick) { m_Tick = std::move(tick); }

    // Kernel-message thread, kernel command 2: draws the picture of
    // g_lpApp->m_pShowImage at m_wShowWidth by m_wShowHeight, then sets the
    // finish event. Returns 0 at once (nothing drawn, no finish event) while
    // the stream is not running, else 1.
    int DrawVideoFrame();

    // Told by a fill, as it goes, that the picture's rows from the top down to
    // `rowsEnd` (exclusive) stand in the target. A fill may tell it after each
    // strip it writes, or never.
    using RowsFilled = std::function<void(int rowsEnd)>;
    // Writes a w x h picture (4-byte pixels) into the drawer's target: its top
    // row at `topRow`, each next row `step` bytes further on. False when there
    // is no picture after all (a decode that failed): nothing is drawn.
    using PictureFill = std::function<bool(uint8_t *topRow, ptrdiff_t step, const RowsFilled &rowsFilled)>;
    // The drawer's whole work for one w x h picture, on the thread that has the
    // picture (in the client the receive thread, which decodes straight into
    // the buffer that is painted): `fill` writes it into the back buffer, or a doubled field
    // into its even rows; the rows between are filled behind the strips the
    // fill tells of, while those are in the cache, and the rest after it.
    // Returns 0 at once while the stream is not running
    // (`fill` is not called), -1 when `fill` failed (nothing drawn, grabbed,
    // saved or counted), else 1. A size of 0 draws no picture but still does
    // the status work. DrawPicture and DrawVideoFrame own the back buffers:
    // one thread at a time calls them (in the client, the receive thread).
    int DrawPicture(int w, int h, const PictureFill &fill);
    // The main window's status clock (UI thread, several times a status
    // period): when no picture came for a whole status period, the status line
    // shows that period's rates, a frame rate of 0.
    void StatusClock();

    // The thread that writes the snapshots; stopped when the drawer goes
    // (after the threads that draw have stopped).
    CSnapshotWriter &SnapshotWriter() { return m_SnapshotWriter; }

private:
    // A back buffer of the given size that the surface no longer holds.
    QImage &BackBuffer(int width, int height);

    CFrameHeaderParser &m_Parser;
    IFrameDrawerHost *m_pHost = nullptr;
    IVideoSink *m_pSink = nullptr;
    std::function<uint32_t()> m_Tick;
    NearestScaler m_FullScreenScaler;
    std::vector<uint8_t> m_FullScreenField; // the doubled field scaled in full screen (4-byte, bottom-up)
    // Three buffers: one on screen, one possibly still being painted, one to fill.
    std::array<QImage, 3> m_BackBuffers;
    size_t m_iNextBackBuffer = 0;
    std::string m_strFrameRateText; // kept from one status update to the next
    std::string m_strDataRateText;
    CSnapshotWriter m_SnapshotWriter; // needs none of the above; stopped first
};

} // namespace vexlo
