// The video surface: a child of the main window that shows the latest picture
// the frame drawer published. The drawer's thread hands frames over by value
// and asks for at most one repaint at a time; the UI thread paints whatever is
// latest when it gets there, so a slow UI drops pictures instead of holding up
// the live pipeline. The surface follows the frame's target rectangle (the
// video area of the layout, or the whole window in full screen); mouse events
// pass through to the main window. Its owner shows it.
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

    // Pictures replaced before the UI thread took them.
    uint64_t DroppedFrames() const { return m_dwDroppedFrames.load(); }
    // The picture on screen (UI thread).
    const QImage &ShownImage() const { return m_Shown.image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // UI thread: takes the latest frame, follows its target, repaints.
    void TakeLatest();

    std::mutex m_mutex;
    VideoFrame m_Latest; // guarded by m_mutex
    bool m_bHasLatest = false;
    std::atomic<bool> m_bUpdatePending{false};
    std::atomic<uint64_t> m_dwDroppedFrames{0};
    VideoFrame m_Shown; // UI thread only
};

} // namespace vexlo
