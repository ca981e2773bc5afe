// CAppendFile on Windows: a handle from CreateFileW, WriteFile and
// FlushFileBuffers. Others may read, rename or remove the file while it is
// open, as on Linux. Every write goes to the end of the file as it is then
// (an offset of all ones, as FILE_APPEND_DATA does, while the handle keeps
// the right to cut the file), so that a second writer that slipped past the
// folder's lock never has its entries overwritten.
#include "rom/AppendFile.h"

#include "rom/RealPath.h"
#include "win32/WinText.h"

#include <windows.h>

#include <algorithm>

namespace {

HANDLE ToHandle(std::intptr_t nHandle) {
    return reinterpret_cast<HANDLE>(nHandle);
}

} // namespace

CAppendFile::~CAppendFile() {
    Close();
}

bool CAppendFile::Open(const std::filesystem::path& path, bool bCreate, std::string& strCause) {
    Close();
    const HANDLE hFile =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      bCreate ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        strCause = GetWin32ErrorText(::GetLastError());
        return false;
    }
    m_nHandle = reinterpret_cast<std::intptr_t>(hFile);
    // An existing file is written only as a file of its own folder, never
    // through a link or junction that could lead out of it (O_NOFOLLOW on POSIX).
    if (!bCreate && IsFileLink(path)) {
        Close();
        strCause = "a link, not a file of its folder";
        return false;
    }
    return true;
}

// Windows keeps no FIFO among files, and its file writes do not wait on a
// reader: only "-" and read-only files need a look here.
bool CAppendFile::OpenStream(const std::filesystem::path& path, std::string& strCause) {
    Close();
    if (path == "-") {
        HANDLE hOutput = INVALID_HANDLE_VALUE;
        if (!::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(STD_OUTPUT_HANDLE),
                               ::GetCurrentProcess(), &hOutput, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
            strCause = GetWin32ErrorText(::GetLastError());
            return false;
        }
        m_nHandle = reinterpret_cast<std::intptr_t>(hOutput);
        return true;
    }
    const DWORD nAttributes = ::GetFileAttributesW(path.c_str());
    if (nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        (nAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        strCause = GetWin32ErrorText(ERROR_ACCESS_DENIED) + " (read-only file)";
        return false;
    }
    return Open(path, true, strCause);
}

bool CAppendFile::IsOpen() const {
    return m_nHandle != -1;
}

bool CAppendFile::IsAt(const std::filesystem::path& path) const {
    FILE_STANDARD_INFO standard{};
    BY_HANDLE_FILE_INFORMATION opened{};
    if (!::GetFileInformationByHandleEx(ToHandle(m_nHandle), FileStandardInfo, &standard,
                                        sizeof standard) ||
        standard.DeletePending || !::GetFileInformationByHandle(ToHandle(m_nHandle), &opened)) {
        return false;
    }
    const HANDLE hNamed = ::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hNamed == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION named{};
    const bool bNamed = ::GetFileInformationByHandle(hNamed, &named);
    ::CloseHandle(hNamed);
    return bNamed && opened.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
           opened.nFileIndexHigh == named.nFileIndexHigh &&
           opened.nFileIndexLow == named.nFileIndexLow;
}

void CAppendFile::Close() {
    if (m_nHandle != -1) {
        ::CloseHandle(ToHandle(m_nHandle));
        m_nHandle = -1;
    }
}

bool CAppendFile::Truncate(std::uint64_t nSize, std::string& strCause) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(nSize);
    if (!::SetFilePointerEx(ToHandle(m_nHandle), position, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(ToHandle(m_nHandle))) {
        strCause = GetWin32ErrorText(::GetLastError());
        return false;
    }
    return true;
}

bool CAppendFile::Write(std::span<const std::uint8_t> bytes, std::string& strCause) {
    while (!bytes.empty()) {
        const DWORD nChunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
        DWORD nWritten = 0;
        OVERLAPPED atEnd{};
        atEnd.Offset = 0xFFFFFFFF;
        atEnd.OffsetHigh = 0xFFFFFFFF;
        if (!::WriteFile(ToHandle(m_nHandle), bytes.data(), nChunk, &nWritten, &atEnd)) {
            strCause = GetWin32ErrorText(::GetLastError());
            return false;
        }
        if (nWritten == 0) {
            strCause = GetWin32ErrorText(ERROR_DISK_FULL);
            return false;
        }
        bytes = bytes.subspan(nWritten);
    }
    return true;
}

bool CAppendFile::Flush(std::string& strCause) {
    if (!::FlushFileBuffers(ToHandle(m_nHandle))) {
        strCause = GetWin32ErrorText(::GetLastError());
        return false;
    }
    return true;
}
