#pragma once
// The form of a path that the system's file calls take at any length. On
// Windows a path of MAX_PATH (260) characters or more needs the "\\?\" form,
// which the C library and std::filesystem do not add by themselves, while
// the wide API calls of --out take it as it is. One file per system.

#include <filesystem>
#include <system_error>
#include <vector>

// path as the file calls should be given it; messages keep the user's form.
std::filesystem::path ToSystemPath(const std::filesystem::path& path);

// The names of the entries of folder dir (in the system's form), without "."
// and "..": std::filesystem's folder listing does not take the long form on
// Windows. False with error set when the folder cannot be read.
bool ListFolder(const std::filesystem::path& dir, std::vector<std::filesystem::path>& names,
                std::error_code& error);
