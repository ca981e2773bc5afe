/*
 * Picks the user's language from the Windows display-language identifier.
 */
#include "res/DesktopLanguage.h"

#include <windows.h>

UiLanguage GetUserLanguage() {
    return ChooseWindowsLanguage(GetUserDefaultUILanguage());
}
