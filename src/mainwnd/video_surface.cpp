#include "mainwnd/video_surface.h"

#include "platform/resize.h"

#include <QPaintEvent>
#include <QPainter>

namespace vexlo {
namespace {

// The field's rows counted from the bottom, as the doubling counts them.
ConstRows FieldRows(const QImage &field)
{
    const ptrdiff_t step = field.bytesPerLine();
    return {field.constBits() + (field.height() - 1) * step, -step, PixelForm::Bgrx32};
}

// The field doubled into the 32-bit rows at `bits` over `area`, target
// coordinates, the drawn picture's top-left corner standing at `at`: each row
// copied from its field row or made from the two around it, in one pass.
void WriteDoubled(const QImage &field, uint8_t *bits, qsizetype bytesPerLine, QPoint at, const QRegion &area)
{
    const int h = field.height();
    const ConstRows rows = FieldRows(field);
    for (const QRect &rect : area) {
        const size_t offset = static_cast<size_t>(rect.left() - at.x()) * 4;
        const size_t bytes = static_cast<size_t>(rect.width()) * 4;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            DoubledRow(rows, h, 2 * h - 1 - (y - at.y()), offset, bytes,
                       bits + static_cast<ptrdiff_t>(y) * bytesPerLine + static_cast<ptrdiff_t>(rect.left()) * 4);
    }
}

bool TakesOpaqueRgb32(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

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
    m_bDoubledFresh = false;
    if (geometry() != m_Shown.target)
        setGeometry(m_Shown.target);
    // Painted now, in this wake-up: a posted update request would cost the UI
    // thread another pass of its event loop for every picture.
    repaint();
}

const QImage &VideoSurface::Drawn() const
{
    if (!m_Shown.field || m_Shown.image.isNull())
        return m_Shown.image;
    if (!m_bDoubledFresh) {
        const QImage &field = m_Shown.image;
        const QSize size(field.width(), 2 * field.height());
        if (m_Doubled.size() != size)
            m_Doubled = QImage(size, QImage::Format_RGB32);
        // bits() gives a copy still held elsewhere its own buffer first.
        WriteDoubled(field, m_Doubled.bits(), m_Doubled.bytesPerLine(), QPoint(0, 0), m_Doubled.rect());
        m_bDoubledFresh = true;
    }
    return m_Doubled;
}

bool VideoSurface::PaintFieldDoubled(const QRegion &region)
{
    const QImage &field = m_Shown.image;
    if (sharedPainter() || field.format() != QImage::Format_RGB32)
        return false;
    QPoint offset;
    QPaintDevice *const device = redirected(&offset);
    if (!device || device->devType() != QInternal::Image)
        return false;
    const QImage &target = *static_cast<const QImage *>(device);
    if (!target.isDetached() || !TakesOpaqueRgb32(target.format()) || target.devicePixelRatio() != 1.0)
        return false;
    // The widget's point p stands at p - offset in the window's image. The
    // paint's region leaves out what lies under opaque widgets above.
    const QPoint at = -offset;
    const QRegion area =
        region.translated(at) & QRect(at, QSize(field.width(), 2 * field.height())) & target.rect();
    // Not shared: constBits() leaves the image as it is, and the writes are
    // the window's own.
    WriteDoubled(field, const_cast<uint8_t *>(target.constBits()), target.bytesPerLine(), at, area);
    return true;
}

void VideoSurface::paintEvent(QPaintEvent *event)
{
    if (m_Shown.image.isNull())
        return;
    // A field straight into the window's image, without a painter; anywhere
    // else (a grab, a scaled or shared window image) the doubled picture is
    // drawn.
    if (m_Shown.field && PaintFieldDoubled(event->region())) {
        ++m_dwDirectFieldPaints;
        return;
    }
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), Drawn());
}

} // namespace vexlo
