#include "ui/window_drag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace vexlo {

bool WindowDrag::Press(QWidget &window, const QMouseEvent &event)
{
    if (event.button() != Qt::LeftButton)
        return false;
    QWindow *handle = window.windowHandle();
    if (!handle || !handle->startSystemMove())
        m_offset = event.globalPosition().toPoint() - window.frameGeometry().topLeft();
    return true;
}

bool WindowDrag::Move(QWidget &window, const QMouseEvent &event)
{
    if (!m_offset || !(event.buttons() & Qt::LeftButton))
        return false;
    window.move(event.globalPosition().toPoint() - *m_offset);
    return true;
}

void WindowDrag::Release(const QMouseEvent &event)
{
    if (event.button() == Qt::LeftButton)
        m_offset.reset();
}

} // namespace vexlo
