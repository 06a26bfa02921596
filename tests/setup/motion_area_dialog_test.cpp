// The motion-area editor offscreen after Setup: the dialog keeps its width and
// grows by the picture's height and 20 pixels (further at a large scale, to
// hold the keys), the picture stands centred across it with SELECT ALL and
// CLEAR ALL to its right, and a click on the picture marks the cell under it,
// counted from the picture's own corner. Over a picture narrower than the view
// the view keeps its width and place, and every column of cells stays clear of
// the buttons.
#include "setup/motion_area_dialog.h"

#include "support/artifact_screenshot.h"
#include "support/qt_app.h"
#include "support/time_scale.h"

#include <QPushButton>
#include <QTest>

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// A drawer that draws one picture of the given size, then none until stopped.
class OnePictureSource final : public FrameGrabSource {
public:
    OnePictureSource(int width, int height) : m_Size{width, height} {}

    std::optional<GrabbedPicture> NextPicture(std::stop_token stop) override
    {
        std::unique_lock lock(m_Lock);
        if (!m_bGiven) {
            m_bGiven = true;
            const auto w = static_cast<size_t>(m_Size.width);
            GrabbedPicture picture{m_Size.width, m_Size.height,
                                   std::vector<uint8_t>(w * static_cast<size_t>(m_Size.height) * 3)};
            for (size_t i = 0; i < picture.bgr.size(); ++i)
                picture.bgr[i] = static_cast<uint8_t>(i / 3 % w * 213 / w); // columns grading dark to light
            return picture;
        }
        std::condition_variable_any wake;
        wake.wait(lock, stop, [] { return false; });
        return std::nullopt;
    }
    PictureSize DrawnSize() const override { return m_Size; }

private:
    const PictureSize m_Size;
    std::mutex m_Lock;
    bool m_bGiven = false;
};

// A click at a point of the dialog, sent to the widget there as a person's
// would be; that widget (null over the dialog itself).
QWidget *ClickAt(QWidget &dialog, QPoint inDialog)
{
    QWidget *target = dialog.childAt(inDialog);
    if (!target)
        return nullptr;
    const QPoint at = target->mapFrom(&dialog, inDialog);
    QTest::mouseMove(target, at);
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    return target;
}

} // namespace

TEST(MotionAreaEditor, SetupPlacesThePictureCentredAndAClickMarksTheCellUnderIt)
{
    OnePictureSource source(640, 456); // 640 x 228 fields doubled
    MotionAreaDialog editor(nullptr, false, 0, &source, 1.0f);
    editor.LoadControls();
    editor.show();
    const QSize before = editor.size();
    EXPECT_FALSE(editor.GridView()->isVisible());
    EXPECT_FALSE(editor.SelectAllButton()->isVisible());

    QTest::mouseClick(editor.SetupButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.FrameShown(); }, kUntestedWaitMs));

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
    EXPECT_EQ(ClickAt(editor, QPoint(left + 3 * 20 + 5, 60 + 2 * 19 + 5)), editor.GridView());
    MotionAreaMask expected{};
    expected[5] = 0x08;
    EXPECT_EQ(editor.m_byMask, expected);

    EXPECT_TRUE(SaveArtifactScreenshot(editor, "motion_area_editor_setup.png"));
    editor.reject();
    EXPECT_FALSE(editor.FrameThreadRunning());
}

TEST(MotionAreaEditor, OverANarrowPictureEveryColumnCanBeClicked)
{
    // A 176 x 144 stream is shown as it comes, stretched over the 320-wide
    // view; the buttons stand beside the view, not on its right-hand columns.
    OnePictureSource source(176, 144);
    MotionAreaDialog editor(nullptr, false, 0, &source, 1.0f);
    editor.LoadControls();
    editor.show();
    QTest::mouseClick(editor.SetupButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.FrameShown(); }, kUntestedWaitMs));

    const QRect view = editor.GridView()->geometry();
    EXPECT_EQ(view, QRect((editor.width() - 320) / 2, 60, 320, 228));
    for (QPushButton *key : {editor.SelectAllButton(), editor.ClearAllButton()}) {
        EXPECT_FALSE(key->geometry().intersects(view)) << key->geometry().x();
        EXPECT_TRUE(editor.rect().contains(key->geometry())) << key->geometry().x();
    }

    // A click in every cell of row 2, each sent to the widget at that point of
    // the dialog, marks the whole row: bytes 4 and 5.
    for (int column = 0; column < 16; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(ClickAt(editor, view.topLeft() + QPoint(column * 20 + 10, 2 * 19 + 9)), editor.GridView());
    }
    MotionAreaMask expected{};
    expected[4] = 0xFF;
    expected[5] = 0xFF;
    EXPECT_EQ(editor.m_byMask, expected);

    EXPECT_TRUE(SaveArtifactScreenshot(editor, "motion_area_editor_176.png"));
    editor.reject();
    EXPECT_FALSE(editor.FrameThreadRunning());
}

// Setup at every desktop scale of the placement table: the keys grow with the
// scale, the picture keeps its size in pixels, and the dialog holds them all.
// The short picture (352 x 240, halved to 120 high) stacks the keys; no
// picture yet takes the view's own size.
TEST(MotionAreaEditor, AtEveryScaleTheKeysStandInsideTheDialog)
{
    for (const float scale : {1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.5f, 3.0f})
        for (const uint8_t mode : {uint8_t{0}, uint8_t{1}})
            for (const PictureSize drawn : {PictureSize{0, 0}, PictureSize{640, 456}, PictureSize{352, 240}}) {
                SCOPED_TRACE(testing::Message() << "scale " << scale << ", mode " << int{mode} << ", "
                                                << drawn.width << " x " << drawn.height);
                OnePictureSource source(drawn.width, drawn.height);
                MotionAreaDialog editor(nullptr, false, mode, drawn.width > 0 ? &source : nullptr, scale);
                editor.OnSetup();
                const QRect dialog = editor.rect();
                const QRect view = editor.GridView()->geometry();
                EXPECT_TRUE(dialog.contains(view));
                for (QPushButton *key : {editor.SelectAllButton(), editor.ClearAllButton()}) {
                    const QRect r = key->geometry();
                    EXPECT_TRUE(dialog.contains(r)) << "key " << r.x() << "," << r.y() << " " << r.width() << " x "
                                                    << r.height() << " in a dialog of " << dialog.width() << " x "
                                                    << dialog.height();
                    EXPECT_FALSE(r.intersects(view));
                }
                EXPECT_FALSE(editor.SelectAllButton()->geometry().intersects(editor.ClearAllButton()->geometry()));
                editor.reject();
            }
}
