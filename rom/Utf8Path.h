#pragma once
// Paths and UTF-8 text. The program's strings are UTF-8, but a path built
// from a std::string, and its string(), use the C library's narrow encoding:
// the same bytes on Linux, Latin-1 or the ANSI code page on Windows, where a
// Japanese folder name would be mangled or throw. These go through char8_t.

#include <filesystem>
#include <string>

std::filesystem::path PathFromUtf8(const std::string& strUtf8);
std::string PathToUtf8(const std::filesystem::path& path);
