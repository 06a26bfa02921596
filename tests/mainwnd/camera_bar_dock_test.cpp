// Where family C's camera bar docks at the main window's frame.
#include "mainwnd/core/camera_bar_dock.h"

#include <gtest/gtest.h>

using namespace vexlo;

// Docked at the frame's top, on its left where the screen has room across for
// the whole bar, else on its right, else moved onto the screen; a top off the
// screen is moved onto it.
TEST(CameraBarDock, LeftWhereTheScreenHasRoomElseRight)
{
    struct Case {
        const char *name;
        QRect main, screen;
        QPoint expected;
    } const cases[] = {
        {"fits on the left", {300, 200, 722, 608}, {0, 0, 1280, 1024}, {257, 200}},
        {"just fits", {43, 0, 722, 608}, {0, 0, 1280, 1024}, {0, 0}},
        {"one pixel short on the left", {42, 0, 722, 608}, {0, 0, 1280, 1024}, {762, 0}},
        {"main window at the left edge", {0, 208, 722, 608}, {0, 0, 1280, 1024}, {720, 208}},
        {"small window at the origin", {0, 0, 370, 366}, {0, 0, 1280, 1024}, {368, 0}},
        {"at the origin above a work area under a top panel", {0, 0, 370, 366}, {0, 27, 1280, 997}, {368, 27}},
        {"work area with an origin", {10, 40, 370, 366}, {10, 30, 800, 600}, {378, 40}},
        {"main window past the screen's right edge", {1250, 100, 370, 366}, {0, 0, 1280, 1024}, {1207, 100}},
        {"no room on either side", {0, 0, 1270, 1024}, {0, 0, 1280, 1024}, {0, 0}},
        {"main window above and left of the screen", {-61, -38, 722, 776}, {0, 0, 600, 700}, {0, 0}},
        {"main window below the screen", {300, 900, 722, 608}, {0, 0, 1280, 1024}, {257, 724}},
        {"no screen known", {0, 0, 722, 608}, {}, {-43, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CameraBarTopLeft(c.main, QSize(45, 300), c.screen), c.expected);
    }
}
