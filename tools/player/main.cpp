// VideoPlayer: plays a recording of the client (.qzr) or a downloaded backup
// file (.dvr). Started as
//   VideoPlayer <file> [CONVERT=0 | DYNAMICLOAD=1]
// the file is always the first argument, whatever it holds. With DYNAMICLOAD=1
// the file is still being downloaded and the client's link socket is named by
// VEXLO_PLAYER_LINK. What it cannot play it says so and ends with status 1.
#include "player_window.h"

#include "ui/qt_text.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    if (argc < 2 || argv[1][0] == '\0')
        return Refuse("No file to play. Usage: VideoPlayer <file> [CONVERT=0 | DYNAMICLOAD=1]");
    vexlo::player::PlayerOptions options;
    options.file = argv[1];
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "DYNAMICLOAD=1") == 0)
            options.dynamicLoad = true;
    }
    if (options.dynamicLoad) {
        if (const char *link = std::getenv("VEXLO_PLAYER_LINK"))
            options.linkSocket = link;
    }
    vexlo::player::CPlayerWindow window(options);
    std::string error;
    if (!window.Open(error))
        return Refuse(error);
    window.show();
    window.Play();
    return app.exec();
}
