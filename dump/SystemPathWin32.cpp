// Paths on Windows: a long one is made absolute and given the "\\?\" form
// ("\\?\UNC\server\share\..." for a network path), in which Windows takes
// the name as it stands, so it is normalised first.
#include "dump/SystemPath.h"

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

namespace {

// Callers word the failure in the generic (errno) texts, as std::filesystem's.
std::error_code ToGenericError(DWORD nError) {
    switch (nError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
        return std::make_error_code(std::errc::permission_denied);
    default:
        return std::make_error_code(std::errc::io_error);
    }
}

} // namespace

bool ListFolder(const std::filesystem::path& dir, std::vector<std::filesystem::path>& names,
                std::error_code& error) {
    names.clear();
    const std::wstring pattern = (dir / L"*").native();
    WIN32_FIND_DATAW entry{};
    const HANDLE hFind = ::FindFirstFileW(pattern.c_str(), &entry);
    if (hFind == INVALID_HANDLE_VALUE) {
        error = ToGenericError(::GetLastError());
        return false;
    }
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") {
            names.emplace_back(name);
        }
    } while (::FindNextFileW(hFind, &entry));
    const DWORD nError = ::GetLastError();
    ::FindClose(hFind);
    if (nError != ERROR_NO_MORE_FILES) {
        error = ToGenericError(nError);
        return false;
    }
    return true;
}
