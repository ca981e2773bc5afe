#pragma once
// The shell's folder dialog on Windows, modal to its owner.

#include <windows.h>

#include <filesystem>
#include <string>

// The folder the user chose, opening at start if it is given; empty when
// the user cancelled.
std::filesystem::path AskFolderOfShell(HWND hOwner, const std::wstring& strCaption,
                                       const std::filesystem::path& start);
