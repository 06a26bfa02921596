#include "liveview/frame_drawer.h"

#include "core/app_state.h"
#include "core/helpers.h"
#include "core/notifier.h"
#include "liveview/frame_header_parser.h"
#include "liveview/snapshot.h"
#include "platform/tick.h"
#include "platform/timings.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace vexlo {
namespace {

// A QImage's rows as the resizers count them: from the bottom scan line up.
Rows BottomUpRowsOf(QImage &image)
{
    const ptrdiff_t step = image.bytesPerLine();
    return {image.bits() + (image.height() - 1) * step, -step, PixelForm::Bgrx32};
}

std::string HeaderStatusText(const RTPH_Struct &record)
{
    const char *text = record.szText;
    const size_t length = strnlen(text, sizeof record.szText);
    if (length == 0)
        return {};
    return "HU: " + std::string(text, length);
}

std::string AlarmChannelText(uint16_t alarmData)
{
    if (alarmData == 0)
        return {};
    int bit = 0;
    while (!(alarmData & (1u << bit)))
        ++bit;
    return std::to_string(bit + 1);
}

} // namespace

namespace {

// The marker's pixels: put(column, row) for each, rows counted from the bottom.
template <typename Put> void ForEachMarkerPixel(int height, int x, int y, Put put)
{
    const int r = height - y; // bottom-up row of the centre
    // Horizontal bar and its corner ticks.
    for (int c = x - 8; c <= x + 8; ++c) {
        put(c, r - 1);
        put(c, r);
        put(c, r + 1);
        if (c <= x - 5 || c >= x + 5) {
            put(c, r - 8);
            put(c, r + 8);
        }
    }
    // Vertical bar and its corner ticks.
    for (int q = r - 8; q <= r + 8; ++q) {
        put(x - 1, q);
        put(x, q);
        put(x + 1, q);
        if (q <= r - 5 || q >= r + 5) {
            put(x - 8, q);
            put(x + 8, q);
        }
    }
}

// The marker drawn into a picture addressed as rows from the bottom, in its form.
void DrawMarker(Rows image, int width, int height, uint32_t colour, int x, int y)
{
    const int bytes = BytesPerPixel(image.form);
    ForEachMarkerPixel(height, x, y, [&](int column, int row) {
        if (column < 0 || column >= width || row < 0 || row >= height)
            return;
        uint8_t *p = image.rows + row * image.step + column * bytes;
        p[0] = static_cast<uint8_t>(colour);
        p[1] = static_cast<uint8_t>(colour >> 8);
        p[2] = static_cast<uint8_t>(colour >> 16);
    });
}

} // namespace

void DrawMarkerRGB24(uint8_t *image, int width, int height, uint32_t colour, int /*thickness*/, int x, int y,
                     int /*unused1*/, int /*unused2*/)
{
    DrawMarker({image, static_cast<ptrdiff_t>(width) * 3, PixelForm::Bgr24}, width, height, colour, x, y);
}

std::string FrameRateText(uint32_t shownFrames, uint32_t statusFrames, uint32_t elapsedMs)
{
    const int32_t difference = static_cast<int32_t>(shownFrames - statusFrames);
    const uint32_t frames = static_cast<uint32_t>(std::abs(static_cast<int64_t>(difference)));
    const float rate = static_cast<float>(frames) * 1000.0f / static_cast<float>(elapsedMs);
    char text[48];
    std::snprintf(text, sizeof text, "FR:%.2f fps ", static_cast<double>(rate));
    return text;
}

std::string DataRateText(uint64_t receivedBytes, uint32_t elapsedMs)
{
    const uint64_t kbps = (receivedBytes * 1000 / elapsedMs) * 8 / 1024;
    char text[48];
    std::snprintf(text, sizeof text, "DR:%" PRIu64 " kbps ", kbps);
    return text;
}

std::optional<StatusPeriod> ClaimStatusPeriod(AppState &app, uint32_t now)
{
    uint32_t last = app.m_dwStatusTick.load();
    int32_t elapsed = static_cast<int32_t>(now - last);
    if (elapsed < 0 || static_cast<uint32_t>(elapsed) < Ms(Timing::StatusInterval))
        return std::nullopt;
    // Whoever moves the tick on owns the period: the drawer after a picture, or
    // the status clock when none came.
    if (!app.m_dwStatusTick.compare_exchange_strong(last, now))
        return std::nullopt;
    const uint32_t shown = app.m_dwShownFrames.load();
    StatusPeriod period;
    period.frameRate = FrameRateText(shown, app.m_dwStatusFrames.exchange(shown), static_cast<uint32_t>(elapsed));
    // Read and cleared in one step, so no byte the receive thread adds in
    // between is lost.
    period.dataRate = DataRateText(app.m_dwReceivedBytes.exchange(0), static_cast<uint32_t>(elapsed));
    return period;
}

void CFrameDrawer::StatusClock()
{
    AppState &app = *g_lpApp;
    if (!app.m_bStreamRunning.load() || !m_pHost)
        return;
    if (std::optional<StatusPeriod> period = ClaimStatusPeriod(app, m_Tick()))
        m_pHost->SetStatusText(app.m_bVideoLoss.load() ? std::string("Video Loss!")
                                                       : period->frameRate + period->dataRate);
}

bool DrawsFieldDoubled(int width, int height, bool familyC)
{
    return width >= 640 && !familyC &&
           static_cast<uint64_t>(width) * 2 * static_cast<uint64_t>(height) * 3 <= kPictureBufferBytes;
}

CFrameDrawer::CFrameDrawer(CFrameHeaderParser &parser) : m_Parser(parser), m_Tick(TickCount) {}

QImage &CFrameDrawer::BackBuffer(int width, int height)
{
    for (size_t i = 0; i < m_BackBuffers.size(); ++i) {
        const size_t index = (m_iNextBackBuffer + i) % m_BackBuffers.size();
        QImage &buffer = m_BackBuffers[index];
        if (buffer.width() == width && buffer.height() == height && buffer.isDetached()) {
            // Held by no one else: the surface let it go (its release of the
            // share count comes after its last read, and our writes depend on
            // seeing that count).
            m_iNextBackBuffer = index + 1;
            return buffer;
        }
    }
    // A new size, or every buffer still held by the surface: the next one is
    // replaced (the surface keeps the old picture alive as long as it holds it).
    QImage &buffer = m_BackBuffers[m_iNextBackBuffer % m_BackBuffers.size()];
    buffer = QImage(width, height, QImage::Format_RGB32);
    ++m_iNextBackBuffer;
    return buffer;
}

int CFrameDrawer::DrawVideoFrame()
{
    AppState &app = *g_lpApp;
    const int w = app.m_wShowWidth;
    const int h = app.m_wShowHeight;
    const uint8_t *const slot = app.m_pShowImage;
    // The image slot holds the picture in the drawn form (4-byte pixels, rows
    // top-down); it is copied into the drawer's target as it stands.
    const int result = DrawPicture(slot ? w : 0, slot ? h : 0, [slot, w, h](uint8_t *topRow, ptrdiff_t step,
                                                                           const RowsFilled &) {
        CopyRows({slot + static_cast<ptrdiff_t>(h - 1) * w * 4, -static_cast<ptrdiff_t>(w) * 4, PixelForm::Bgrx32}, w,
                 h, {topRow + static_cast<ptrdiff_t>(h - 1) * step, -step, PixelForm::Bgrx32});
        return true;
    });
    if (result == 0)
        return 0;
    if (app.h_FinishShowImageJobEvent)
        app.h_FinishShowImageJobEvent->Set();
    return 1;
}

int CFrameDrawer::DrawPicture(int w, int h, const PictureFill &fill)
{
    AppState &app = *g_lpApp;
    if (!app.m_bStreamRunning.load())
        return 0;

    IFrameDrawerHost *const host = m_pHost;
    const bool hasPicture = w > 0 && h > 0;
    const bool fullScreen = host && host->IsFullScreen();
    const bool mark = !fullScreen && app.m_byHotPointMode.load() == 2 && app.m_wHotPointMarkFrames.load() > 0;
    int32_t grabRequest = app.m_bGrabFrame.load();
    const bool grab = grabRequest != 0;
    const bool snapshot = app.m_bSnapshotRequest.load() != 0;
    const bool fieldDoubled = hasPicture && DrawsFieldDoubled(w, h, IsModelFamilyC());
    const int drawnHeight = fieldDoubled ? 2 * h : h;
    // A plain windowed field goes to a sink that doubles it as it paints; one
    // that is marked, grabbed or saved, or scaled to full screen, is doubled
    // here, since those read the drawn picture.
    const bool sinkDoubles =
        fieldDoubled && !fullScreen && !mark && !grab && !snapshot && m_pSink && m_pSink->DoublesFields();
    const bool doubled = fieldDoubled && !sinkDoubles;

    // `drawn` is the picture as drawn (doubled, marked): windowed, the back
    // buffer itself; in full screen the doubled field that is scaled into it.
    // The picture is filled straight into it, a doubled field into its even
    // rows, which are then interpolated in place. A field the sink doubles
    // stands in the back buffer as it came. The 3-byte bottom-up form of the
    // frame grab and the snapshot is made from it only when one is asked for.
    Rows drawnRows{nullptr, 0, PixelForm::Bgrx32};
    QImage *image = nullptr;
    if (hasPicture && fullScreen) {
        m_FullScreenField.resize(static_cast<size_t>(w) * drawnHeight * 4);
        const ptrdiff_t step = static_cast<ptrdiff_t>(w) * 4;
        drawnRows = {m_FullScreenField.data() + (drawnHeight - 1) * step, -step, PixelForm::Bgrx32};
    } else if (hasPicture) {
        image = &BackBuffer(w, doubled ? drawnHeight : h);
        drawnRows = BottomUpRowsOf(*image);
    }
    if (hasPicture) {
        // Rows from the bottom with a negative step: the top row and a
        // positive step downwards, every second row for a field.
        const int rowSpacing = doubled ? 2 : 1;
        // A field's rows from the bottom stand from h - rowsEnd up; those from
        // `doubledFrom` up have their odd rows filled.
        int doubledFrom = h;
        const RowsFilled rowsFilled = [&](int rowsEnd) {
            const int from = h - std::clamp(rowsEnd, 0, h);
            if (doubled && from < doubledFrom) {
                FillDoubledRows(drawnRows, w, h, from, doubledFrom);
                doubledFrom = from;
            }
        };
        if (!fill(drawnRows.rows + static_cast<ptrdiff_t>(h - 1) * rowSpacing * drawnRows.step,
                  -rowSpacing * drawnRows.step, rowsFilled))
            return -1;
        if (doubled)
            FillDoubledRows(drawnRows, w, h, 0, doubledFrom);
    }
    const ConstRows drawn{drawnRows.rows, drawnRows.step, drawnRows.form};

    if (hasPicture && fullScreen) {
        if (host->IsFullScreenPending())
            host->EnterFullScreen();
        // The work area is read for every frame, so the buffer follows a
        // resolution or monitor change.
        const QRect area = host->WorkArea();
        if (area.width() > 0 && area.height() > 0) {
            QImage &screen = BackBuffer(area.width(), area.height());
            m_FullScreenScaler.Resize(drawn, w, drawnHeight, BottomUpRowsOf(screen), area.width(), area.height());
            if (m_pSink)
                m_pSink->Present({screen, QRect(0, 0, area.width(), area.height())});
        }
    } else if (hasPicture) {
        if (mark) {
            DrawMarker(drawnRows, w, drawnHeight, kHotPointMarkColour, app.m_wHotPointMark[0].load(),
                       app.m_wHotPointMark[1].load());
            app.m_wHotPointMarkFrames.fetch_sub(1);
        }
        // Read below only: the surface may be painting it meanwhile.
        const QPoint origin = host ? host->VideoOrigin() : QPoint(0, 0);
        if (m_pSink)
            m_pSink->Present({*image,
                              QRect(origin, QSize(std::min(w, kVideoClipWidth), std::min(drawnHeight, kVideoClipHeight))),
                              sinkDoubles});
    }

    // Frame grab for the motion-area editor: the picture as drawn, 3-byte rows bottom-up.
    if (grab && hasPicture && app.m_pGrabBuffer) {
        app.m_wGrabWidth = static_cast<uint16_t>(w);
        app.m_wGrabHeight = static_cast<uint16_t>(drawnHeight);
        CopyRows(drawn, w, drawnHeight, {app.m_pGrabBuffer.get(), static_cast<ptrdiff_t>(w) * 3, PixelForm::Bgr24});
        app.m_iGrabServed.store(grabRequest);
        app.m_bGrabFrame.compare_exchange_strong(grabRequest, 0); // a newer request stays
        if (app.h_GrabFrameSem)
            app.h_GrabFrameSem->Release(1);
    }

    if (snapshot) {
        // The snapshot's 3-byte bottom-up rows in the field-double buffer, which
        // the drawn form no longer uses; its file is made here from them and
        // written on the snapshot writer's thread, which shows the failure of
        // a write when it ends.
        uint8_t *const bgr = app.m_pFieldDoubleBuffer.get();
        std::optional<SnapshotFile> file;
        if (hasPicture && bgr) {
            CopyRows(drawn, w, drawnHeight, {bgr, static_cast<ptrdiff_t>(w) * 3, PixelForm::Bgr24});
            // The folder is copied under its lock (the setup sheet's APPLY may
            // store a new one meanwhile); the file is made and written without it.
            std::string folder;
            {
                std::lock_guard lock(LocalPathMutex());
                folder = app.m_Setting.m_strSnapshotPath;
            }
            file = MakeSnapshotFile(folder, bgr, w, drawnHeight, 1, std::time(nullptr));
        }
        if (!file) {
            ShowTextId(kSnapshotFailedText);
        } else {
            switch (m_SnapshotWriter.Queue(std::move(*file))) {
            case CSnapshotWriter::Queued::Taken:
                break;
            case CSnapshotWriter::Queued::Full: // earlier snapshots still wait: the folder is not at fault
                ShowTextId(kSnapshotDroppedText);
                break;
            case CSnapshotWriter::Queued::Stopped:
                ShowTextId(kSnapshotFailedText);
                break;
            }
        }
        app.m_bSnapshotRequest.store(0);
    }

    if (host)
        host->SetAlarmText(AlarmChannelText(m_Parser.m_wAlarmData.load()));

    // Status every 2 seconds. The tick of the last update is also set by the
    // receive thread at stream start, so a negative difference means "not yet".
    if (std::optional<StatusPeriod> period = ClaimStatusPeriod(app, m_Tick())) {
        m_strFrameRateText = std::move(period->frameRate);
        m_strDataRateText = std::move(period->dataRate);
        if (host) {
            if (IsModelFamilyA())
                host->PostShowInfoArea();
            host->SetHeaderText(HeaderStatusText(m_Parser.LastRecord()));
            host->SetStatusText(app.m_bVideoLoss.load() ? std::string("Video Loss!")
                                                        : m_strFrameRateText + m_strDataRateText);
        }
    }
    return 1;
}

} // namespace vexlo
