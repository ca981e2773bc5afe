#pragma once
// The language the desktop application speaks: chosen once at start-up,
// before the first window, and read by every table of res/.

enum class UiLanguage {
    Japanese, // the application's own
    English,
};

void SetResLanguage(UiLanguage nLanguage);
UiLanguage GetResLanguage();

// Of a table's two texts, the one in nLanguage.
inline const char* ChooseText(UiLanguage nLanguage, const char* pszJapanese,
                              const char* pszEnglish) {
    return nLanguage == UiLanguage::Japanese ? pszJapanese : pszEnglish;
}
