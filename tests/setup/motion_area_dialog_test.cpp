// The motion-area editor offscreen after Setup: the dialog keeps its width and
// grows by the picture's height and 20 pixels, the picture stands centred
// across it with SELECT ALL and CLEAR ALL to its right, and a click on the
// picture marks the cell under it, counted from the picture's own corner.
#include "setup/motion_area_dialog.h"

#include "support/artifact_screenshot.h"
#include "support/qt_app.h"

#include <QPushButton>
#include <QTest>

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// A drawer that draws 640 x 228 fields doubled: one picture, then none until stopped.
class OnePictureSource final : public FrameGrabSource {
public:
    std::optional<GrabbedPicture> NextPicture(std::stop_token stop) override
    {
        std::unique_lock lock(m_Lock);
        if (!m_bGiven) {
            m_bGiven = true;
            GrabbedPicture picture{640, 456, std::vector<uint8_t>(size_t{640} * 456 * 3)};
            for (size_t i = 0; i < picture.bgr.size(); ++i)
                picture.bgr[i] = static_cast<uint8_t>(i / 3 % 640 / 3); // columns grading dark to light
            return picture;
        }
        std::condition_variable_any wake;
        wake.wait(lock, stop, [] { return false; });
        return std::nullopt;
    }
    PictureSize DrawnSize() const override { return {640, 456}; }

private:
    std::mutex m_Lock;
    bool m_bGiven = false;
};

} // namespace

TEST(MotionAreaEditor, SetupPlacesThePictureCentredAndAClickMarksTheCellUnderIt)
{
    OnePictureSource source;
    MotionAreaDialog editor(nullptr, false, 0, &source, 1.0f);
    editor.LoadControls();
    editor.show();
    const QSize before = editor.size();
    EXPECT_FALSE(editor.GridView()->isVisible());
    EXPECT_FALSE(editor.SelectAllButton()->isVisible());

    QTest::mouseClick(editor.SetupButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.FrameShown(); }, 10000));

    EXPECT_EQ(editor.size(), QSize(before.width(), before.height() + 228 + 20));
    const int left = (before.width() - 320) / 2;
    const QRect view(left, 60, 320, 228);
    EXPECT_EQ(editor.GridView()->geometry(), view);
    EXPECT_EQ(editor.SelectAllButton()->geometry(), QRect(left + 325, 60 + 28, 65, 60));
    EXPECT_EQ(editor.ClearAllButton()->geometry(), QRect(left + 325, 60 + 142, 65, 60));
    for (QWidget *w : {static_cast<QWidget *>(editor.GridView()), static_cast<QWidget *>(editor.SelectAllButton()),
                       static_cast<QWidget *>(editor.ClearAllButton())}) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(editor.rect().contains(w->geometry())) << w->geometry().x() << "," << w->geometry().y();
    }
    EXPECT_FALSE(editor.SelectAllButton()->geometry().intersects(view));
    EXPECT_FALSE(editor.ClearAllButton()->geometry().intersects(view));

    // Row 2, column 3 in dialog coordinates: bit value 0x08 of byte 5. The
    // press reaches the picture, the widget at that point of the dialog.
    const QPoint inCell(left + 3 * 20 + 5, 60 + 2 * 19 + 5);
    QWidget *target = editor.childAt(inCell);
    ASSERT_EQ(target, editor.GridView());
    const QPoint at = target->mapFrom(&editor, inCell);
    QTest::mouseMove(target, at);
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    MotionAreaMask expected{};
    expected[5] = 0x08;
    EXPECT_EQ(editor.m_byMask, expected);

    EXPECT_TRUE(SaveArtifactScreenshot(editor, "motion_area_editor_setup.png"));
    editor.reject();
    EXPECT_FALSE(editor.FrameThreadRunning());
}
