#pragma once
// The application's texts, by resource number, in UTF-8.

#include <initializer_list>
#include <string>

// The text of id, or null when the table has none. A command's text is its
// status-bar prompt and its tooltip, separated by "\n".
const char* LoadResString(int id);

// The text of nId with %1, %2 ... replaced by args in order. A "%" that names
// no argument stays as it is, and an argument's own "%1" is not replaced again.
std::string FormatResString(int nId, std::initializer_list<std::string> args = {});
