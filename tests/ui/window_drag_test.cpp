#include "ui/window_drag.h"

#include "support/qt_app.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace vexlo;

namespace {

enum class Kind { Press, Move, Release };

// One mouse event, `dx`/`dy` away from the press point in units of the drag
// distance's quarters, so the cases hold for any platform distance.
struct Step {
    Kind kind;
    int quartersX = 0, quartersY = 0;
    Qt::MouseButton button = Qt::LeftButton; // pressed or let go
    Qt::MouseButtons held = Qt::LeftButton;  // held during the event
};

const QPoint kPressAt(500, 400); // global
const QPoint kWindowAt(300, 200);

void Send(WindowDrag &drag, QWidget &window, const Step &s)
{
    const int distance = QApplication::startDragDistance();
    // Four quarters are the whole distance; three stay under it.
    const QPoint at = kPressAt + QPoint(s.quartersX * distance / 4, s.quartersY * distance / 4);
    const QPointF local = at - window.pos();
    switch (s.kind) {
    case Kind::Press:
        drag.Press(window, QMouseEvent(QEvent::MouseButtonPress, local, at, s.button, s.held, Qt::NoModifier));
        break;
    case Kind::Move:
        drag.Move(window, QMouseEvent(QEvent::MouseMove, local, at, Qt::NoButton, s.held, Qt::NoModifier));
        break;
    case Kind::Release:
        drag.Release(QMouseEvent(QEvent::MouseButtonRelease, local, at, s.button, s.held, Qt::NoModifier));
        break;
    }
}

TEST(WindowDrag, TheSystemMoveStartsOnlyOnAMotionPastTheDragDistanceWithTheButtonHeld)
{
    ASSERT_GE(QApplication::startDragDistance(), 2);
    const Step press{Kind::Press};
    const Step release{Kind::Release, 0, 0, Qt::LeftButton, Qt::NoButton};
    const struct {
        const char *name;
        std::vector<Step> steps;
        int starts;
    } cases[] = {
        {"a quick click", {press, release}, 0},
        {"motion under the distance", {press, {Kind::Move, 3, 0}, {Kind::Move, 0, -3}, release}, 0},
        {"motion past the distance", {press, {Kind::Move, 3, 0}, {Kind::Move, 4, 0}, {Kind::Move, 8, 8}, release}, 1},
        {"diagonal past the distance", {press, {Kind::Move, -3, 3}}, 1},
        {"motion after the release",
         {press, release, {Kind::Move, 8, 0, Qt::NoButton, Qt::NoButton}, {Kind::Move, 8, 8}},
         0},
        {"motion whose button was let go unseen", {press, {Kind::Move, 8, 0, Qt::NoButton, Qt::NoButton}, {Kind::Move, 9, 0}},
         0},
        {"right button",
         {{Kind::Press, 0, 0, Qt::RightButton, Qt::RightButton}, {Kind::Move, 8, 0, Qt::NoButton, Qt::RightButton}},
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.move(kWindowAt);
        int starts = 0;
        WindowDrag drag([&](QWidget &w) {
            EXPECT_EQ(&w, &window);
            ++starts;
            return true;
        });
        for (const Step &s : c.steps)
            Send(drag, window, s);
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(window.pos(), kWindowAt); // the window system moves it, not we
    }
}

TEST(WindowDrag, WithoutASystemMoveTheWindowFollowsOnlyPastTheDragDistance)
{
    // A window that was never shown has no handle, so no system move.
    QWidget window;
    window.move(kWindowAt);
    WindowDrag drag;
    const int distance = QApplication::startDragDistance();
    Send(drag, window, {Kind::Press});
    Send(drag, window, {Kind::Move, 3, 0});
    EXPECT_EQ(window.pos(), kWindowAt) << "moved under the drag distance";
    Send(drag, window, {Kind::Move, 4, 4});
    // The point that was pressed stays under the pointer.
    EXPECT_EQ(window.pos(), kWindowAt + QPoint(distance, distance));
    Send(drag, window, {Kind::Release, 4, 4, Qt::LeftButton, Qt::NoButton});
    Send(drag, window, {Kind::Move, 8, 8, Qt::NoButton, Qt::NoButton});
    Send(drag, window, {Kind::Move, 8, 8});
    EXPECT_EQ(window.pos(), kWindowAt + QPoint(distance, distance)) << "moved after the release";
}

} // namespace
