// A table file on Windows: CreateFileW, and only a file on a disk is read
// (GetFileType): a named pipe or a device (NUL, COM1) is refused, since
// reading one may wait for ever.
#include "dump/TableFile.h"

#include "win32/WinText.h"

#include <windows.h>

bool ReadTableFile(const std::filesystem::path& path, std::size_t nMaxBytes, std::string& text,
                   std::string& strCause) {
    const DWORD nAttributes = ::GetFileAttributesW(path.c_str());
    if (nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        strCause = "it is a folder, not a table";
        return false;
    }
    // Opening does not wait, not even for a pipe or a device; reading one might.
    const HANDLE hFile =
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        strCause = GetWin32ErrorText(::GetLastError());
        return false;
    }
    if (::GetFileType(hFile) != FILE_TYPE_DISK) {
        ::CloseHandle(hFile);
        strCause = "not a plain file (a pipe or device)";
        return false;
    }
    text.assign(nMaxBytes + 1, '\0');
    std::size_t nDone = 0;
    while (nDone < text.size()) {
        DWORD nRead = 0;
        if (!::ReadFile(hFile, text.data() + nDone, static_cast<DWORD>(text.size() - nDone), &nRead,
                        nullptr)) {
            strCause = GetWin32ErrorText(::GetLastError());
            ::CloseHandle(hFile);
            return false;
        }
        if (nRead == 0) {
            break;
        }
        nDone += nRead;
    }
    ::CloseHandle(hFile);
    text.resize(nDone);
    return true;
}
