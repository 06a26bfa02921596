/*
 * Tests CVtxButton, an image button whose face follows the pointer, presses and its style flag:
 * push, hover, push-hover, states, states-hover or single. Each face is written to the temporary
 * folder as a solid 2 x 2 BMP of its own colour, and the button is shown at 2 x 2, so Pixel's read
 * of (0,0) tells which face is drawn. Pointer entry, moves and exits are sent as synthetic events
 * straight to the button. LoadButtonBitmap is expected to return 1 on success and 0 when a file
 * fails.
 */
#include "ui/vtx_button.h"

#include "support/qt_app.h"
#include "support/temp_dir.h"

#include <QEnterEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

using namespace vexlo;
using Face = CVtxButton::Face;

namespace {

// Each face is a 2 x 2 bitmap of its own colour, so one grabbed pixel tells
// which face the button shows.
const QColor kFlat(200, 0, 0), kFocus(0, 200, 0), kSelected(0, 0, 200);
// Indexed by state number, so state i shows kState[i] and its hover image kHover[i]. At most four
// states can be loaded. kState[3] also serves as the single-image face.
const QColor kState[] = {QColor(0, 200, 200), QColor(200, 0, 200), QColor(200, 200, 0), QColor(90, 90, 90)};
const QColor kHover[] = {QColor(250, 128, 0), QColor(0, 128, 250), QColor(128, 250, 0), QColor(30, 30, 30)};

class VtxButtonTest : public ::testing::Test {
protected:
    // Rewrites the file when a name is reused, so the same name can be loaded again with a new
    // colour. A failed save is recorded but does not stop the test.
    std::string Bmp(const std::string &name, const QColor &colour)
    {
        QImage image(2, 2, QImage::Format_RGB888);
        image.fill(colour);
        const std::string path = m_dir / name;
        EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
        return path;
    }
    // A shown 2 x 2 button with the three-image set.
    void LoadThree(CVtxButton &b, uint16_t style)
    {
        // An ASSERT inside a helper only leaves the helper; the calling test goes on after the
        // failure is recorded.
        ASSERT_EQ(b.LoadButtonBitmap(Bmp("flat.bmp", kFlat), Bmp("focus.bmp", kFocus), Bmp("sel.bmp", kSelected), style),
                  1);
    }
    void LoadStates(CVtxButton &b, uint16_t count, uint16_t style)
    {
        std::vector<StatePair> pairs;
        for (uint16_t i = 0; i < count; ++i)
            pairs.push_back({Bmp("s" + std::to_string(i) + ".bmp", kState[i]),
                             Bmp("h" + std::to_string(i) + ".bmp", kHover[i])});
        ASSERT_EQ(b.LoadButtonBitmap(count, pairs.data(), style), 1);
    }
    static void Show(CVtxButton &b)
    {
        b.resize(2, 2);
        b.show();
    }
    // grab() renders the widget offscreen. One pixel is enough because every face is a single
    // colour.
    static QColor Pixel(CVtxButton &b) { return QColor(b.grab().toImage().pixel(0, 0)); }
    // Local, window and screen positions are all `p`, which is enough for a button with no parent.
    static void Enter(CVtxButton &b, QPoint p = {0, 0})
    {
        QEnterEvent e(p, p, p);
        QCoreApplication::sendEvent(&b, &e);
    }
    // A move with no button held. It lets a test start tracking without an enter event.
    static void Move(CVtxButton &b, QPoint p)
    {
        QMouseEvent e(QEvent::MouseMove, p, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&b, &e);
    }
    static void Leave(CVtxButton &b)
    {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(&b, &e);
    }

    test::TempDir m_dir;
};

TEST_F(VtxButtonTest, PushHoverFacesFollowPointerPressAndRelease)
{
    CVtxButton b;
    LoadThree(b, VTXBS_PUSH_HOVER);
    Show(b);
    QSignalSpy clicked(&b, &QAbstractButton::clicked);
    // Before any pointer event the flat face shows.
    EXPECT_EQ(Pixel(b), kFlat);
    Enter(b);
    EXPECT_TRUE(b.IsMouseTracking());
    EXPECT_EQ(Pixel(b), kFocus);
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_FALSE(b.IsUp());
    EXPECT_EQ(Pixel(b), kSelected);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_TRUE(b.IsUp());
    // After release the face is flat, not focus, although the pointer has not left.
    EXPECT_EQ(Pixel(b), kFlat);
    EXPECT_EQ(clicked.count(), 1);
    Leave(b);
    EXPECT_FALSE(b.IsMouseTracking());
    EXPECT_EQ(Pixel(b), kFlat);
    // Tracking starts again on the next entry.
    Move(b, QPoint(1, 0));
    // The move lands inside the button, so tracking starts again without an enter event.
    EXPECT_EQ(Pixel(b), kFocus);
}

TEST_F(VtxButtonTest, DisabledButtonShowsItsFaceAndIgnoresThePointer)
{
    CVtxButton b;
    LoadThree(b, VTXBS_PUSH_HOVER);
    Show(b);
    QSignalSpy clicked(&b, &QAbstractButton::clicked);
    // Disabling happens after the button is shown, so the face must change while the button is on
    // screen.
    b.setEnabled(false);
    EXPECT_EQ(Pixel(b), kFlat);
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_TRUE(b.IsUp());
    EXPECT_EQ(Pixel(b), kFlat);
    EXPECT_EQ(clicked.count(), 0);
    b.setEnabled(true);
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(Pixel(b), kSelected);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(VtxButtonTest, StyleRulesForPointerAndPress)
{
    struct Case {
        const char *name;
        uint16_t style;
        QColor afterEnter, whilePressed, afterRelease;
    } cases[] = {
        // A push button never reacts to the pointer entering or leaving.
        {"push", VTXBS_PUSH, kFlat, kSelected, kFlat},
        // A hover button never shows its selected face.
        {"hover", VTXBS_HOVER, kFocus, kFocus, kFocus},
        {"push hover", VTXBS_PUSH_HOVER, kFocus, kSelected, kFlat},
    };
    // A new button per case, so no tracking or press carries over from the last style.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CVtxButton b;
        LoadThree(b, c.style);
        Show(b);
        Enter(b);
        EXPECT_EQ(Pixel(b), c.afterEnter);
        QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(0, 0));
        EXPECT_EQ(Pixel(b), c.whilePressed);
        QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(0, 0));
        EXPECT_EQ(Pixel(b), c.afterRelease);
        Leave(b);
        EXPECT_EQ(Pixel(b), kFlat);
    }
}

TEST_F(VtxButtonTest, FirstMoveOutsideTheButtonStartsNoHover)
{
    // (2,0) and (0,2) are just past the 2 x 2 edge; (-1,0) is left of it.
    const QPoint outside[] = {{2, 0}, {0, 2}, {-1, 0}};
    for (const QPoint &p : outside) {
        SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
        CVtxButton b;
        LoadThree(b, VTXBS_HOVER);
        Show(b);
        Move(b, p);
        EXPECT_FALSE(b.IsMouseTracking());
        EXPECT_EQ(Pixel(b), kFlat);
        // Coordinates 0 and 1 are inside a width of 2, so (1,1) is the bottom-right pixel.
        Move(b, QPoint(1, 1)); // the last pixel inside
        EXPECT_TRUE(b.IsMouseTracking());
        EXPECT_EQ(Pixel(b), kFocus);
    }
}

TEST_F(VtxButtonTest, StatesAdvanceOnPressAndHoverShowsTheStatesHoverImage)
{
    CVtxButton b;
    LoadStates(b, 2, VTXBS_STATES);
    Show(b);
    EXPECT_EQ(Pixel(b), kState[0]);
    Enter(b);
    EXPECT_EQ(Pixel(b), kHover[0]);
    // Each click moves one state on and wraps: with two states, 0 goes to 1 and 1 goes back to 0.
    // The face after a click is the state image, not the hover one.
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_EQ(b.State(), 1);
    EXPECT_EQ(Pixel(b), kState[1]);
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_EQ(b.State(), 0);
    EXPECT_EQ(Pixel(b), kState[0]);
    Leave(b);
    // Leaving and entering again brings back the hover image of the current state.
    Enter(b);
    EXPECT_EQ(Pixel(b), kHover[0]);
}

TEST_F(VtxButtonTest, StatesHoverChangesOnlyThroughSetState)
{
    CVtxButton b;
    LoadStates(b, 3, VTXBS_STATES_HOVER);
    Show(b);
    // With VTXBS_STATES_HOVER a click leaves the state at 0, and SetState(2) returns 1.
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_EQ(b.State(), 0);
    EXPECT_EQ(b.SetState(2), 1);
    EXPECT_EQ(Pixel(b), kState[2]);
    Enter(b);
    EXPECT_EQ(Pixel(b), kHover[2]);
    Leave(b);
    EXPECT_EQ(Pixel(b), kState[2]);
}

TEST_F(VtxButtonTest, SetStateResults)
{
    struct Case {
        const char *name;
        // With n = -1, four states give 3 from state 0 and 1 from state 2. Single and three-image
        // buttons give -1 whether asked or set. A state out of range, such as 5 of 2, returns 1
        // and leaves the state where it was.
        int form; // 0 single, 3 three-image, else that many states
        uint16_t startState;
        int n;
        int result;
        uint16_t stateAfter;
        Face faceAfter;
    } cases[] = {
        {"4 states ask", 4, 0, -1, 3, 0, Face::State},
        {"4 states ask from 2", 4, 2, -1, 1, 2, Face::State},
        {"single ask", 0, 0, -1, -1, 0, Face::State},
        {"three ask", 3, 0, -1, -1, 0, Face::Flat},
        {"2 states out of range", 2, 1, 5, 1, 1, Face::State},
        {"three set 0", 3, 0, 0, -1, 0, Face::Flat},
        {"single set 0", 0, 0, 0, -1, 0, Face::State},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CVtxButton b;
        if (c.form == 0)
            ASSERT_EQ(b.LoadButtonBitmap(Bmp("one.bmp", kFlat), VTXBS_SINGLE), 1);
        else if (c.form == 3)
            LoadThree(b, VTXBS_PUSH_HOVER);
        else
            LoadStates(b, static_cast<uint16_t>(c.form), VTXBS_STATES_HOVER);
        Show(b);
        // State 0 is the start, so SetState is only called for a non-zero start.
        if (c.startState)
            b.SetState(c.startState);
        EXPECT_EQ(b.SetState(c.n), c.result);
        EXPECT_EQ(b.State(), c.stateAfter);
        EXPECT_EQ(b.ShownFace(), c.faceAfter);
    }
}

TEST_F(VtxButtonTest, SetStateFromAWorkerIsDrawnByTheUiThread)
{
    CVtxButton b;
    LoadStates(b, 2, VTXBS_STATES_HOVER);
    Show(b);
    Enter(b);
    EXPECT_EQ(Pixel(b), kHover[0]);
    int result = 0;
    // join() returns before any repaint, so State() is checked at once; the drawing is only
    // checked after processEvents.
    std::thread worker([&] { result = b.SetState(1); });
    worker.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(b.State(), 1);
    QCoreApplication::processEvents();
    // The face goes from hover to the state image, although the pointer has not left.
    EXPECT_EQ(b.ShownFace(), Face::State);
    EXPECT_EQ(Pixel(b), kState[1]);
}

TEST_F(VtxButtonTest, FailedLoadsKeepStyleAndDrawNothingMissing)
{
    const std::string missing = m_dir / "missing.bmp";
    {
        SCOPED_TRACE("three-image set, second file missing");
        CVtxButton b;
        ASSERT_EQ(b.LoadButtonBitmap(Bmp("one.bmp", kState[3]), VTXBS_SINGLE), 1);
        // The second file is missing, so the load fails and the style set by the earlier single
        // load is kept.
        EXPECT_EQ(b.LoadButtonBitmap(Bmp("flat.bmp", kFlat), missing, Bmp("sel.bmp", kSelected), VTXBS_PUSH), 0);
        EXPECT_EQ(b.Style(), VTXBS_SINGLE);
        // The flat face was loaded: a push style loaded later shows it.
        EXPECT_EQ(b.LoadButtonBitmap(Bmp("flat.bmp", kFlat), Bmp("f.bmp", kFocus), Bmp("s.bmp", kSelected), VTXBS_PUSH),
                  1);
    }
    {
        SCOPED_TRACE("states reloaded with fewer images");
        CVtxButton b;
        LoadStates(b, 4, VTXBS_STATES_HOVER);
        b.SetState(3);
        // Reloading with two images after state 3 brings the state back to 0, and state 0's image
        // is drawn.
        LoadStates(b, 2, VTXBS_STATES_HOVER);
        EXPECT_EQ(b.State(), 0);
        Show(b);
        EXPECT_EQ(Pixel(b), kState[0]);
    }
    {
        SCOPED_TRACE("no state images");
        CVtxButton b;
        LoadThree(b, VTXBS_STATES); // style of a state button, but no state images
        // With no state images, NextState stays at 0 and does not wrap or step.
        EXPECT_EQ(b.NextState(), 0);
        EXPECT_EQ(b.State(), 0);
    }
    {
        SCOPED_TRACE("a face never loaded leaves the background");
        QWidget owner;
        // The owner fills its background with the palette's Window colour. That colour shows where
        // the child button draws nothing.
        owner.setAutoFillBackground(true);
        QPalette pal;
        pal.setColor(QPalette::Window, QColor(10, 20, 30));
        owner.setPalette(pal);
        owner.resize(2, 2);
        auto *b = new CVtxButton(&owner);
        b->setGeometry(0, 0, 2, 2);
        LoadThree(*b, VTXBS_PUSH_HOVER);
        // A reload whose second file fails keeps the style with only the flat face.
        EXPECT_EQ(b->LoadButtonBitmap(Bmp("flat.bmp", kFlat), missing, Bmp("sel.bmp", kSelected), VTXBS_PUSH_HOVER), 0);
        owner.show();
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(0, 0)); // selected face: never loaded
        // The owner is grabbed, not the button, so the pixel shows what lies under a face that was
        // never loaded.
        EXPECT_EQ(QColor(owner.grab().toImage().pixel(0, 0)), QColor(10, 20, 30));
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(0, 0));
        EXPECT_EQ(QColor(owner.grab().toImage().pixel(0, 0)), kFlat);
    }
}

} // namespace
