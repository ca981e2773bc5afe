#pragma once
// The application's texts, by resource number, in UTF-8: each in Japanese and
// in English.

#include "res/ResLanguage.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

struct CResStringEntry {
    int nId;
    const char* pszJapanese;
    const char* pszEnglish;
};

// The whole table, in the order it is written.
std::span<const CResStringEntry> GetStringTable();

// The text of id in the language the application speaks (or in nLanguage),
// or null when the table has none. A command's text is its status-bar prompt
// and its tooltip, separated by "\n".
const char* LoadResString(int id);
const char* LoadResString(int id, UiLanguage nLanguage);

// The text of nId with %1, %2 ... replaced by args in order. A "%" that names
// no argument stays as it is, and an argument's own "%1" is not replaced again.
std::string FormatResString(int nId, std::initializer_list<std::string> args = {});

// A message that the core words in Japanese (a transfer's end, a port lost, a
// file not saved), in the language the application speaks; what follows its
// first line (a device's or a file's cause) stays as it is. Any other text
// comes back unchanged.
std::string LocalizeCoreMessage(const std::string& strText);
