// VideoPlayer: plays a recording of the client (.qzr) or a downloaded backup
// file (.dvr). Started as
//   VideoPlayer <file> [CONVERT=0 | DYNAMICLOAD=1]
// the file is always the first argument, whatever it holds; started without
// one it lets the user choose the file (a cancel ends it quietly). With
// DYNAMICLOAD=1 the file is still being downloaded and the client's link socket
// is named by VEXLO_PLAYER_LINK. What it cannot play it says so and ends with
// status 1.
#include "player_start.h"
#include "player_window.h"

#include "platform/paths.h"
#include "ui/qt_text.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace {

int Refuse(const std::string &text)
{
    std::fprintf(stderr, "VideoPlayer: %s\n", text.c_str());
    // Nobody could press OK on the offscreen platform.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        QMessageBox::critical(nullptr, QStringLiteral("VideoPlayer"), vexlo::ToQString(text));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    using namespace vexlo::player;
    DialogFileChooser chooser;
    PlayerStart start = DecidePlayerStart(std::vector<std::string>(argv + 1, argv + argc), chooser,
        vexlo::ProgramFolder());
    if (start.action == StartAction::End)
        return 0;
    if (start.action == StartAction::Refuse)
        return Refuse(start.error);
    PlayerOptions &options = start.options;
    if (options.dynamicLoad) {
        if (const char *link = std::getenv("VEXLO_PLAYER_LINK"))
            options.linkSocket = link;
    }
    CPlayerWindow window(options);
    std::string error;
    if (!window.Open(error))
        return Refuse(error);
    window.show();
    window.Play();
    return app.exec();
}
