#include "mainwnd/video_surface.h"

#include <QPainter>

namespace vexlo {

VideoSurface::VideoSurface(QWidget *parent) : QWidget(parent)
{
    // The picture covers the whole surface: no background to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Hot-point clicks and the full-screen toggle are the main window's.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VideoSurface::Present(VideoFrame frame)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_bHasLatest)
            m_dwDroppedFrames.fetch_add(1);
        m_Latest = std::move(frame);
        m_bHasLatest = true;
    }
    // One queued wake-up at a time; it takes whatever is latest when it runs.
    if (!m_bUpdatePending.exchange(true))
        QMetaObject::invokeMethod(this, &VideoSurface::TakeLatest, Qt::QueuedConnection);
}

void VideoSurface::TakeLatest()
{
    m_bUpdatePending.store(false);
    {
        std::lock_guard lock(m_mutex);
        if (!m_bHasLatest)
            return;
        // Moved out, so the drawer gets the previous buffer back as soon as
        // the screen no longer shows it.
        m_Shown = std::move(m_Latest);
        m_Latest = {};
        m_bHasLatest = false;
    }
    if (geometry() != m_Shown.target)
        setGeometry(m_Shown.target);
    // Painted now, in this wake-up: a posted update request would cost the UI
    // thread another pass of its event loop for every picture.
    repaint();
}

void VideoSurface::paintEvent(QPaintEvent *)
{
    if (m_Shown.image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_Shown.image);
}

} // namespace vexlo
