#pragma once
// Text between the program's UTF-8 strings and the UTF-16 of the Windows
// API: every path and message crosses here, so that names in any script work.

#include <string>

std::wstring ToWide(const std::string& strUtf8);
std::string ToUtf8(const std::wstring& strWide);

// The system's text for a Win32 error (GetLastError), in UTF-8, without the
// final full stop.
std::string GetWin32ErrorText(unsigned long nError);
