// Devices on Windows: NUL, CON, COMn and named pipes open as handles whose
// type is not FILE_TYPE_DISK; they are written through that handle.
#include "cli/DeviceFile.h"

#include "win32/WinText.h"

#include <windows.h>

#include <algorithm>

namespace {

HANDLE OpenForWriting(const std::filesystem::path& file) {
    return ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

bool IsSpecialFile(const std::filesystem::path& file) {
    const DWORD nAttributes = ::GetFileAttributesW(file.c_str());
    if (nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return true; // as on Linux: the write in place names the cause
    }
    // Only a name that opens can be a device; opening a plain file for
    // writing here changes nothing in it.
    const HANDLE hFile = OpenForWriting(file);
    if (hFile == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool bSpecial = ::GetFileType(hFile) != FILE_TYPE_DISK;
    ::CloseHandle(hFile);
    return bSpecial;
}

bool WriteInPlace(const std::filesystem::path& file, std::string_view text, std::string& strCause) {
    const HANDLE hFile = OpenForWriting(file);
    if (hFile == INVALID_HANDLE_VALUE) {
        strCause = GetWin32ErrorText(::GetLastError());
        return false;
    }
    while (!text.empty()) {
        const DWORD nChunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1U << 30));
        DWORD nWritten = 0;
        if (!::WriteFile(hFile, text.data(), nChunk, &nWritten, nullptr)) {
            strCause = GetWin32ErrorText(::GetLastError());
            ::CloseHandle(hFile);
            return false;
        }
        if (nWritten == 0) {
            strCause = GetWin32ErrorText(ERROR_WRITE_FAULT);
            ::CloseHandle(hFile);
            return false;
        }
        text.remove_prefix(nWritten);
    }
    ::CloseHandle(hFile);
    return true;
}
