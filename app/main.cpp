#include "app/VeltrinApp.h"
#include "res/DesktopLanguage.h"

int main(int argc, char** argv) {
    SetResLanguage(GetUserLanguage()); // --lang may still change it
    CVeltrinApp app(argc, argv);
    if (!app.InitInstance(CVeltrinApp::arguments())) {
        return app.GetExitCode();
    }
    return CVeltrinApp::exec();
}
