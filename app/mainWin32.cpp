#include "app/VeltrinAppWin32.h"
#include "res/DesktopLanguage.h"

#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int nArgs = 0;
    LPWSTR* ppArgs = CommandLineToArgvW(GetCommandLineW(), &nArgs);
    std::vector<std::wstring> arguments;
    for (int i = 1; i < nArgs; ++i) {
        arguments.emplace_back(ppArgs[i]);
    }
    LocalFree(ppArgs);

    SetResLanguage(GetUserLanguage()); // --lang may still change it
    CVeltrinApp app;
    if (!app.InitInstance(arguments)) {
        return app.GetExitCode();
    }
    return app.Run();
}
