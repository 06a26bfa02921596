#include "app/client_parts.h"
#include "core/notifier.h"
#include "core/vexlo_app.h"
#include "recording/recorders.h"
#include "recording/system_config.h"
#include "ui/client_font.h"
#include "ui/message_box_notifier.h"

#include <QApplication>

using namespace vexlo;

int main(int argc, char *argv[])
{
    // The application object comes first: message boxes can appear while the
    // start-up steps run.
    QApplication qtApp(argc, argv);
    ApplyClientFont();
    ApplyClientIcon();
    MessageBoxNotifier notifier;
    SetNotifier(&notifier);

    int exitCode = 0;
    {
        // Outlives the application object, whose shut-down stops the recorders.
        CLocalRecording recording(TheSystemConfig());
        CVexloApp theApp(MakeClientParts(recording));
        theApp.InitInstance(); // always false: the shut-down follows
        exitCode = theApp.ExitInstance();
    }
    SetNotifier(nullptr);
    return exitCode;
}
