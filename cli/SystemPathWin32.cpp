// Paths on Windows: a long one is made absolute and given the "\\?\" form
// ("\\?\UNC\server\share\..." for a network path), in which Windows takes
// the name as it stands, so it is normalised first.
#include "cli/SystemPath.h"

#include <windows.h>

#include <string>

std::filesystem::path ToSystemPath(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    if (text.size() < MAX_PATH - 12 || text.starts_with(L"\\\\?\\")) {
        return path;
    }
    std::error_code error;
    const std::wstring full =
        std::filesystem::absolute(path, error).lexically_normal().make_preferred().native();
    if (error) {
        return path;
    }
    if (full.starts_with(L"\\\\")) {
        return std::filesystem::path(L"\\\\?\\UNC\\" + full.substr(2));
    }
    return std::filesystem::path(L"\\\\?\\" + full);
}
