#pragma once
// Which language the desktop application speaks: the user's, Japanese for a
// Japanese user and English for everyone else, unless --lang says otherwise.

#include "res/ResLanguage.h"

#include <functional>
#include <optional>
#include <string_view>

// A variable of the environment, or null when it is not set.
using ReadLocaleVariable = std::function<const char*(const char*)>;

// The language of the POSIX locale variables: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty decides, Japanese for a
// locale "ja..." and English for any other ("C", "POSIX", "en_GB.UTF-8") or
// for none.
UiLanguage ChooseLocaleLanguage(const ReadLocaleVariable& getVariable);

// The language of a Windows language id (GetUserDefaultUILanguage's):
// Japanese for any Japanese one, English otherwise.
UiLanguage ChooseWindowsLanguage(unsigned nLangId);

// The value of --lang: "ja" or "en", nothing for anything else.
std::optional<UiLanguage> ParseLanguageOption(std::string_view strValue);

// The user's language on this system (UserLanguage.cpp reads the locale
// variables, UserLanguageWin32.cpp asks Windows).
UiLanguage GetUserLanguage();
