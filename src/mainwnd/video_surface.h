// The video surface: a child of the main window that shows the latest picture
// the frame drawer published. The drawer's thread hands frames over by value
// and asks for at most one repaint at a time; the UI thread paints whatever is
// latest when it gets there, so a slow UI drops pictures instead of holding up
// the live pipeline. An interlaced field is doubled as it is copied into the
// window's image, in the one pass that copy makes anyway. The surface follows
// the frame's target rectangle (the video area of the layout, or the whole
// window in full screen); mouse events pass through to the main window. Its
// owner shows it.
#pragma once

#include "liveview/frame_drawer.h"

#include <QWidget>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vexlo {

class VideoSurface final : public QWidget, public IVideoSink {
    Q_OBJECT

public:
    explicit VideoSurface(QWidget *parent = nullptr);

    // Any thread; returns at once.
    void Present(VideoFrame frame) override;

    // Fields come as they are decoded; the paint doubles them.
    bool DoublesFields() const override { return true; }

    // Pictures replaced before the UI thread took them.
    uint64_t DroppedFrames() const { return m_dwDroppedFrames.load(); }
    // The picture on screen as drawn, a field doubled (UI thread).
    QImage ShownImage() const { return Drawn(); }
    // Paints that doubled a field straight into the window's image (UI thread).
    uint64_t DirectFieldPaints() const { return m_dwDirectFieldPaints; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // UI thread: takes the latest frame, follows its target, repaints.
    void TakeLatest();
    // The shown picture at its drawn height: a field is doubled into a copy
    // kept until the next frame.
    const QImage &Drawn() const;
    // Doubles the shown field straight into the window's image over `region`
    // (this widget's coordinates), each row copied from its field row or made
    // from the two around it, in one pass. False, with nothing written, where
    // this paint does not go to a plain 32-bit image of the window, one pixel
    // per pixel.
    bool PaintFieldDoubled(const QRegion &region);

    std::mutex m_mutex;
    VideoFrame m_Latest; // guarded by m_mutex
    bool m_bHasLatest = false;
    std::atomic<bool> m_bUpdatePending{false};
    std::atomic<uint64_t> m_dwDroppedFrames{0};
    VideoFrame m_Shown; // UI thread only
    mutable QImage m_Doubled;          // m_Shown's field doubled, when asked for
    mutable bool m_bDoubledFresh = false;
    uint64_t m_dwDirectFieldPaints = 0;
};

} // namespace vexlo
