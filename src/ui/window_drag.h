// Dragging a frameless window by its body. A press only arms the drag: the
// window system's own move starts on the first motion with the left button
// held past the platform's drag distance, as desktop programs do. Starting it
// on the press would hand the window manager a button that a quick click has
// already let go, and the window would then stick to the pointer until the
// next click. Where the system offers no move, the window follows the pointer
// until the button is let go.
//
// UI thread only. The owner forwards its press, move and release events.
#pragma once

#include <QPoint>

#include <functional>
#include <optional>

class QMouseEvent;
class QWidget;

namespace vexlo {

class WindowDrag {
public:
    // Asks the window system to move `window` with the pointer; false when it
    // cannot (then the window follows the pointer itself).
    using StartMove = std::function<bool(QWidget &window)>;
    // The window system's move of the window's handle.
    static bool SystemMove(QWidget &window);

    explicit WindowDrag(StartMove startMove = SystemMove);

    // A left-button press on the body arms a drag; true when the press was taken.
    bool Press(QWidget &window, const QMouseEvent &event);
    // Starts the move past the drag distance and moves the window while it
    // follows the pointer; true when the motion was taken.
    bool Move(QWidget &window, const QMouseEvent &event);
    void Release(const QMouseEvent &event);

private:
    StartMove m_startMove;
    std::optional<QPoint> m_pressAt; // global pointer position of an armed press
    std::optional<QPoint> m_offset;  // pointer minus the window's top-left corner, while it follows
};

} // namespace vexlo
