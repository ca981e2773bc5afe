#include "res/DesktopLanguage.h"

UiLanguage ChooseLocaleLanguage(const ReadLocaleVariable& getVariable) {
    for (const char* pszName : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* pszValue = getVariable(pszName);
        if (pszValue != nullptr && *pszValue != '\0') {
            return std::string_view(pszValue).starts_with("ja") ? UiLanguage::Japanese
                                                                : UiLanguage::English;
        }
    }
    return UiLanguage::English;
}

UiLanguage ChooseWindowsLanguage(unsigned nLangId) {
    // The primary language is the id's low ten bits; 0x11 is Japanese.
    constexpr unsigned PRIMARY_LANGUAGE_MASK = 0x3FF;
    constexpr unsigned LANGUAGE_JAPANESE = 0x11;
    return (nLangId & PRIMARY_LANGUAGE_MASK) == LANGUAGE_JAPANESE ? UiLanguage::Japanese
                                                                  : UiLanguage::English;
}

std::optional<UiLanguage> ParseLanguageOption(std::string_view strValue) {
    if (strValue == "ja") {
        return UiLanguage::Japanese;
    }
    if (strValue == "en") {
        return UiLanguage::English;
    }
    return std::nullopt;
}
