// Every text of the player's window fits its box (support/text_fit_walk.h),
// stopped, playing and paused on a recording; at the desktop scales 1, 1.5
// and 2 (tests/CMakeLists.txt).
#include "player_window.h"

#include "support/media_files.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "support/text_fit_walk.h"
#include "support/time_scale.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vexlo {
namespace {

TEST(TextFitPlayer, EveryTextOfThePlayerFitsItsBox)
{
    SCOPED_TRACE("scale " + test::TestScale().toStdString());
    test::TempDir dir;
    player::PlayerOptions options;
    options.file = test::WriteRecording(dir.Path(), 15);
    player::CPlayerWindow window(options);
    std::string error;
    ASSERT_TRUE(window.Open(error)) << error;
    test::ExpectTextFits(QStringLiteral("player, stopped"), window);
    test::ExpectTextFits(QStringLiteral("player, playing"), window, [&] {
        window.Play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.CurrentFrame() >= 7; }, test::kUntestedWaitMs));
    }, "player-playing");
    test::ExpectTextFits(QStringLiteral("player, paused"), window, [&] { window.Pause(); });
}

} // namespace
} // namespace vexlo
