// Paths on Windows: the final path of an open handle (GetFinalPathNameByHandleW)
// is where a name really leads, through symbolic links and junctions alike,
// and a link of wine's host shows only there, not as a reparse point. Names
// compare without case, as the file system does.
#include "rom/RealPath.h"

#include <windows.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::wstring_view LONG_PREFIX = L"\\\\?\\";
constexpr std::wstring_view LONG_UNC_PREFIX = L"\\\\?\\UNC\\";

// The final path of what path names, in the ordinary form ("C:\..." or
// "\\server\..."), or empty when it cannot be opened.
std::wstring GetFinalPath(const std::wstring& path) {
    const HANDLE hFile = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD nLength =
        ::GetFinalPathNameByHandleW(hFile, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (nLength >= buffer.size()) {
        buffer.resize(nLength + 1);
        nLength =
            ::GetFinalPathNameByHandleW(hFile, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    }
    ::CloseHandle(hFile);
    if (nLength == 0 || nLength >= buffer.size()) {
        return {};
    }
    std::wstring final(buffer.data(), nLength);
    if (final.starts_with(LONG_UNC_PREFIX)) {
        return L"\\\\" + final.substr(LONG_UNC_PREFIX.size());
    }
    if (final.starts_with(LONG_PREFIX)) {
        return final.substr(LONG_PREFIX.size());
    }
    return final;
}

std::wstring GetFullPath(const std::wstring& path) {
    const DWORD nLength = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (nLength == 0) {
        return {};
    }
    std::wstring full(nLength, L'\0');
    const DWORD nCopied = ::GetFullPathNameW(path.c_str(), nLength, full.data(), nullptr);
    if (nCopied == 0 || nCopied >= nLength) {
        return {};
    }
    full.resize(nCopied);
    return full;
}

} // namespace

fs::path ResolveLinks(const fs::path& path, std::error_code& error) {
    error.clear();
    // Absolute and normalised as the system takes it (a last name's trailing
    // dots and spaces dropped), so that names compare as they are created.
    const std::wstring full = GetFullPath(path.empty() ? L"." : path.native());
    if (full.empty()) {
        error = std::error_code(static_cast<int>(::GetLastError()), std::system_category());
        return {};
    }
    // The longest part that exists is resolved; the rest follows as it stands.
    fs::path existing(full);
    std::vector<fs::path> rest;
    for (;;) {
        const std::wstring final = GetFinalPath(existing.native());
        if (!final.empty()) {
            fs::path resolved(final);
            for (auto it = rest.rbegin(); it != rest.rend(); ++it) {
                resolved /= *it;
            }
            return resolved;
        }
        if (!existing.has_relative_path()) {
            error = std::make_error_code(std::errc::no_such_file_or_directory);
            return {};
        }
        rest.push_back(existing.filename());
        existing = existing.parent_path();
    }
}

namespace {

// The tag of the reparse point at path itself; 0 when there is none to read
// (wine shows a host link to a folder by the attribute alone).
DWORD GetReparseTag(const fs::path& path) {
    const HANDLE hFile = ::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        return 0;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const bool bRead =
        ::GetFileInformationByHandleEx(hFile, FileAttributeTagInfo, &tag, sizeof tag);
    ::CloseHandle(hFile);
    return bRead && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? tag.ReparseTag : 0;
}

} // namespace

bool IsFileLink(const fs::path& path) {
    const DWORD nAttributes = ::GetFileAttributesW(path.c_str());
    if (nAttributes == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    // A symbolic link, junction or mount point names another place; other
    // reparse points (a cloud file's placeholder, a deduplicated file) are
    // files of their own folder.
    if ((nAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        const DWORD nTag = GetReparseTag(path);
        if (nTag == 0 || IsReparseTagNameSurrogate(nTag)) {
            return true;
        }
    }
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(L".");
    std::error_code error;
    const fs::path resolved = ResolveLinks(path, error);
    const fs::path expected = error ? fs::path() : ResolveLinks(parent, error) / path.filename();
    return !error && !IsSameRealPath(resolved, expected);
}

bool IsSameRealPath(const fs::path& first, const fs::path& second) {
    const std::wstring& a = first.native();
    const std::wstring& b = second.native();
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}
