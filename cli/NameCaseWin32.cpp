// Names on Windows: its file systems take n88.rom for N88.ROM, compared as
// CompareStringOrdinal does for file names.
#include "cli/NameCase.h"

#include "win32/WinText.h"

#include <windows.h>

bool IsSameName(std::string_view strGiven, std::string_view strName) {
    const std::wstring given = ToWide(std::string(strGiven));
    const std::wstring name = ToWide(std::string(strName));
    return ::CompareStringOrdinal(given.c_str(), static_cast<int>(given.size()), name.c_str(),
                                  static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}
