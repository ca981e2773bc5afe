/*
 * Lets ChooseLocaleLanguage pick the user's language, reading environment variables through
 * getenv.
 */
#include "res/DesktopLanguage.h"

#include <cstdlib>

UiLanguage GetUserLanguage() {
    return ChooseLocaleLanguage([](const char* pszName) { return std::getenv(pszName); });
}
