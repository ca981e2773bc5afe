#include "app/AppCommandLine.h"
#include "app/VeltrinApp.h"
#include "res/DesktopLanguage.h"

int main(int argc, char** argv) {
    SetResLanguage(GetUserLanguage()); // --lang may still change it
    AnswerInfoOptions(argc, argv);     // before the QApplication, which needs a display
    CVeltrinApp app(argc, argv);
    if (!app.InitInstance(CVeltrinApp::arguments())) {
        return app.GetExitCode();
    }
    return CVeltrinApp::exec();
}
