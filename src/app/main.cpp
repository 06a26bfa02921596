#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The application object comes first: message boxes can appear while the
    // start-up steps run.
    QApplication app(argc, argv);
    std::fprintf(stderr, "vexlo: start-up steps are not built yet; nothing to run\n");
    return 1;
}
