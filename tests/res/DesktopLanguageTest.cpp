// The language the desktop application speaks: from the locale variables in
// their order of precedence, from a Windows language id, and from --lang.

#include "res/DesktopLanguage.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

struct CLocaleCase {
    const char* pszName;
    std::map<std::string, std::string> environment;
    UiLanguage nExpected;
};

TEST(DesktopLanguageTest, FollowsTheFirstLocaleVariableSet) {
    using enum UiLanguage;
    const CLocaleCase cases[] = {
        {"nothing set", {}, English},
        {"LANG Japanese", {{"LANG", "ja_JP.UTF-8"}}, Japanese},
        {"LANG bare ja", {{"LANG", "ja"}}, Japanese},
        {"LANG English", {{"LANG", "en_GB.UTF-8"}}, English},
        {"LANG German", {{"LANG", "de_DE.UTF-8"}}, English},
        {"LANG C", {{"LANG", "C"}}, English},
        {"LANG POSIX", {{"LANG", "POSIX"}}, English},
        {"LANG C.UTF-8", {{"LANG", "C.UTF-8"}}, English},
        {"LC_MESSAGES over LANG",
         {{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}},
         Japanese},
        {"LC_MESSAGES C over a Japanese LANG",
         {{"LC_MESSAGES", "C"}, {"LANG", "ja_JP.UTF-8"}},
         English},
        {"LC_ALL over both",
         {{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "ja_JP.UTF-8"}},
         English},
        {"LC_ALL Japanese over English ones",
         {{"LC_ALL", "ja_JP.eucJP"}, {"LC_MESSAGES", "C"}, {"LANG", "en_US.UTF-8"}},
         Japanese},
        {"an empty LC_ALL does not count", {{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}}, Japanese},
        {"an empty LC_MESSAGES does not count",
         {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ja_JP.UTF-8"}},
         Japanese},
        {"all empty", {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}}, English},
        {"another variable is not read", {{"LC_CTYPE", "ja_JP.UTF-8"}}, English},
    };
    for (const CLocaleCase& test : cases) {
        const auto getVariable = [&](const char* pszName) -> const char* {
            const auto it = test.environment.find(pszName);
            return it == test.environment.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(ChooseLocaleLanguage(getVariable), test.nExpected) << test.pszName;
    }
}

TEST(DesktopLanguageTest, FollowsTheWindowsLanguageId) {
    const struct {
        unsigned nLangId;
        UiLanguage nExpected;
    } cases[] = {
        {0x0411, UiLanguage::Japanese}, // ja-JP
        {0x0011, UiLanguage::Japanese}, // Japanese, no region
        {0x0409, UiLanguage::English},  // en-US
        {0x0809, UiLanguage::English},  // en-GB
        {0x0407, UiLanguage::English},  // de-DE
        {0x0412, UiLanguage::English},  // ko-KR, the id next to Japanese
        {0x0804, UiLanguage::English},  // zh-CN
    };
    for (const auto& test : cases) {
        EXPECT_EQ(ChooseWindowsLanguage(test.nLangId), test.nExpected) << std::hex << test.nLangId;
    }
}

TEST(DesktopLanguageTest, LangOptionTakesJaOrEnOnly) {
    EXPECT_EQ(ParseLanguageOption("ja"), UiLanguage::Japanese);
    EXPECT_EQ(ParseLanguageOption("en"), UiLanguage::English);
    for (const char* pszValue : {"", "JA", "japanese", "ja_JP", "en_US", "de", " en"}) {
        EXPECT_EQ(ParseLanguageOption(pszValue), std::nullopt) << pszValue;
    }
}

} // namespace
