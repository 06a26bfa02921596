/*
 * Lays out and paints the sheet page frame. The two free functions split the frame window's rect
 * into a caption bar and a message area. The setters store a value and ask the window to repaint
 * the part it touches. PaintFrame runs from the paintEvent of the private FrameWidget and draws a
 * caption with a column-by-column gradient, then the message text. SheetPageFrameWnd owns its one
 * FrameWidget and replaces it on each CreateFrameWindow. Callers reach the window through
 * FrameWindow() and check it for null; the two painters assume a window exists whenever they have
 * something to draw.
 */
#include "ui/sheet_page_frame.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

namespace vexlo {

// Example: a client rect of (0,0) 200 x 100 with height 20 gives rows 0 to 19. A height of 0 gives
// bottom -1, which is an empty rect.
QRect FrameCaptionRect(const QRect &client, bool captionVisible, int height)
{
    if (!captionVisible)
        return {};
    QRect r = client;
    r.setBottom(client.top() + height - 1);
    return r;
}

// With the same client and height 20, the message starts at row 21, so row 20 belongs to neither
// part and shows the auto-filled background.
QRect FrameMessageRect(const QRect &client, bool captionVisible, int height)
{
    QRect r = client;
    if (captionVisible)
        r.setTop(client.top() + height + 1);
    return r;
}

void SheetPageFrame::SetCaptionVisible(bool visible)
{
    m_bCaptionVisible = visible;
    // A change of visibility also moves the message area's top, so the whole window is repainted
    // rather than one part.
    Invalidate(FrameWindow() ? FrameWindow()->rect() : QRect());
}

void SheetPageFrame::SetCaptionBarHeight(int height)
{
    m_iCaptionBarHeight = height;
    // The height moves the border between bar and message, so both parts change and the whole
    // window is repainted.
    Invalidate(FrameWindow() ? FrameWindow()->rect() : QRect());
}

void SheetPageFrame::SetCaptionText(const QString &text, const QIcon &icon)
{
    m_strCaption = text;
    m_CaptionIcon = icon;
    // Only the bar is repainted. CaptionRect is empty while the bar is hidden, so Invalidate skips
    // it then; the new text shows once the bar is shown.
    Invalidate(CaptionRect());
}

void SheetPageFrame::SetMessageText(const QString &text)
{
    m_strMessage = text;
    // While the bar is shown, the message rect excludes it. Otherwise it is the whole window.
    Invalidate(MessageRect());
}

void SheetPageFrame::SetMessageFormat(int alignment)
{
    m_iMessageFormat = alignment;
    Invalidate(MessageRect());
}

QRect SheetPageFrame::CaptionRect() const
{
    return FrameWindow() ? FrameCaptionRect(FrameWindow()->rect(), m_bCaptionVisible, m_iCaptionBarHeight) : QRect();
}

QRect SheetPageFrame::MessageRect() const
{
    return FrameWindow() ? FrameMessageRect(FrameWindow()->rect(), m_bCaptionVisible, m_iCaptionBarHeight) : QRect();
}

void SheetPageFrame::Invalidate(const QRect &rect) const
{
    // Nothing is scheduled when there is no window, or for an empty rect such as a hidden bar's.
    if (FrameWindow() && !rect.isEmpty())
        FrameWindow()->update(rect);
}

void SheetPageFrame::PaintFrame(QPainter &painter) const
{
    // The message is painted whether or not the bar is shown; PaintMessage itself returns early on
    // empty text.
    if (m_bCaptionVisible)
        PaintCaption(painter, CaptionRect());
    PaintMessage(painter, MessageRect());
}

void SheetPageFrame::PaintCaption(QPainter &painter, const QRect &rect) const
{
    // An empty rect also has width 0, which would be a divisor below. A missing window also
    // arrives here as an empty rect through CaptionRect.
    if (rect.isEmpty())
        return;
    // A gradient from the inactive caption colour to the background, one line
    // per column; each channel steps by (end - start) / width per column.
    const QPalette palette = FrameWindow()->palette();
    const QColor start = palette.color(QPalette::Inactive, QPalette::Highlight);
    const QColor end = palette.color(QPalette::Window);
    const int width = rect.width();
    // Example: a start red of 0, an end red of 240 and a width of 120 give dr = 2, so the column
    // at left + k gets red 2k, truncated by int().
    const double dr = double(end.red() - start.red()) / width;
    const double dg = double(end.green() - start.green()) / width;
    const double db = double(end.blue() - start.blue()) / width;
    double r = start.red(), g = start.green(), b = start.blue();
    // QRect::right() is inclusive, so the loop draws exactly width() one-pixel columns.
    for (int x = rect.left(); x <= rect.right(); ++x) {
        painter.setPen(QColor(int(r), int(g), int(b)));
        painter.drawLine(x, rect.top(), x, rect.bottom());
        r += dr;
        g += dg;
        b += db;
    }
    QRect text = rect;
    if (!m_CaptionIcon.isNull()) {
        // actualSize does not exceed the requested 16 x 16. The icon is centred vertically: with a
        // bar 20 high and an icon 16 high, it starts 2 rows below the top.
        const QSize size = m_CaptionIcon.actualSize(QSize(16, 16));
        m_CaptionIcon.paint(&painter, rect.left() + 3, rect.top() + (rect.height() - size.height()) / 2, size.width(),
                            size.height());
        // The text starts 3 pixels right of the icon's right edge; the 2 pixels below add a margin
        // with or without an icon.
        text.setLeft(text.left() + size.width() + 3);
    }
    text.setLeft(text.left() + 2);
    painter.setPen(palette.color(QPalette::HighlightedText));
    const QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    painter.setFont(font);
    // The caption is elided to the width left after the icon, so a long caption ends in an
    // ellipsis instead of running past the bar.
    const QString elided = QFontMetrics(font).elidedText(m_strCaption, Qt::ElideRight, text.width());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
}

void SheetPageFrame::PaintMessage(QPainter &painter, const QRect &rect) const
{
    // Empty text returns before the window's palette is read, so an empty message paints nothing
    // and needs no window.
    if (m_strMessage.isEmpty())
        return;
    painter.setPen(FrameWindow()->palette().color(QPalette::WindowText));
    painter.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    // m_iMessageFormat is passed straight to QPainter as alignment and text flags. By default it
    // centres a single line.
    painter.drawText(rect, m_iMessageFormat, m_strMessage);
}

namespace {

// The widget holds a reference to the frame, so the frame must outlive it. The SheetPageFrameWnd
// destructor deletes the widget first.
class FrameWidget final : public QWidget {
public:
    FrameWidget(const SheetPageFrame &frame, QWidget *parent) : QWidget(parent), m_Frame(frame)
    {
        setObjectName(QStringLiteral("Page Frame"));
        // Auto-fill paints the palette's window colour before paintEvent, which covers the row
        // between bar and message and any area left unpainted by an empty message.
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // All drawing goes through the frame's PaintFrame, so overrides of PaintCaption or
        // PaintMessage take effect here.
        m_Frame.PaintFrame(painter);
    }

private:
    const SheetPageFrame &m_Frame;
};

} // namespace

SheetPageFrameWnd::~SheetPageFrameWnd()
{
    // QPointer becomes null once the parent has already deleted the widget, so the delete then
    // does nothing.
    delete m_pWindow.data();
}

QWidget *SheetPageFrameWnd::CreateFrameWindow(const QRect &rect, QWidget *parent)
{
    // A second call replaces the window. The old one is deleted first so that only one FrameWidget
    // paints this frame.
    delete m_pWindow.data();
    m_pWindow = new FrameWidget(*this, parent);
    m_pWindow->setGeometry(rect);
    m_pWindow->show();
    return m_pWindow;
}

} // namespace vexlo
