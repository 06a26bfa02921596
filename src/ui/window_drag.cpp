#include "ui/window_drag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace vexlo {

bool WindowDrag::SystemMove(QWidget &window)
{
    QWindow *handle = window.windowHandle();
    return handle && handle->startSystemMove();
}

WindowDrag::WindowDrag(StartMove startMove) : m_startMove(std::move(startMove)) {}

bool WindowDrag::Press(QWidget &, const QMouseEvent &event)
{
    if (event.button() != Qt::LeftButton)
        return false;
    m_offset.reset();
    m_pressAt = event.globalPosition().toPoint();
    return true;
}

bool WindowDrag::Move(QWidget &window, const QMouseEvent &event)
{
    if (!(event.buttons() & Qt::LeftButton)) {
        // A release that never reached us (the window system took it) ends the drag.
        m_pressAt.reset();
        m_offset.reset();
        return false;
    }
    const QPoint at = event.globalPosition().toPoint();
    if (m_pressAt) {
        if ((at - *m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return true;
        const QPoint pressAt = *m_pressAt;
        m_pressAt.reset();
        // The window system now owns the pointer until the button is let go.
        if (m_startMove(window))
            return true;
        m_offset = pressAt - window.frameGeometry().topLeft();
    }
    if (!m_offset)
        return false;
    window.move(at - *m_offset);
    return true;
}

void WindowDrag::Release(const QMouseEvent &event)
{
    if (event.button() != Qt::LeftButton)
        return;
    m_pressAt.reset();
    m_offset.reset();
}

} // namespace vexlo
