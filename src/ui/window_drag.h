// Dragging a frameless window by its body: the window system's own move where
// it offers one, else the window follows the pointer until the button is let go.
#pragma once

#include <QPoint>

#include <optional>

class QMouseEvent;
class QWidget;

namespace vexlo {

class WindowDrag {
public:
    // A left-button press on the body starts a drag; true when the press was taken.
    bool Press(QWidget &window, const QMouseEvent &event);
    // Moves the window while the drag lasts; true when the move was taken.
    bool Move(QWidget &window, const QMouseEvent &event);
    void Release(const QMouseEvent &event);

private:
    std::optional<QPoint> m_offset; // pointer minus the window's top-left corner
};

} // namespace vexlo
