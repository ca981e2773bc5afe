// CRomFileWriter on Windows: the temporary file is created beside the target
// through the wide API, written, flushed with FlushFileBuffers, and moved over
// the target with MoveFileExW (replace, write through). "Read-only" is the
// file's FILE_ATTRIBUTE_READONLY, which MoveFileExW would refuse anyway; it is
// looked at first so that the message says why.
#include "rom/RomFileWriter.h"

#include "win32/WinText.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <system_error>

namespace {

bool IsReadOnlyFile(const std::filesystem::path& path) {
    const DWORD nAttributes = ::GetFileAttributesW(path.c_str());
    return nAttributes != INVALID_FILE_ATTRIBUTES &&
           (nAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (nAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// A new file ".NAME.XXXXXXXX" beside path, open for writing; its handle,
// or INVALID_HANDLE_VALUE with the error in nError.
HANDLE CreateTemporaryFile(const std::filesystem::path& path, std::filesystem::path& temp,
                           DWORD& nError) {
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    DWORD nSeed = ::GetTickCount() ^ (::GetCurrentProcessId() << 16);
    for (int nTry = 0; nTry < 100; ++nTry) {
        nSeed = nSeed * 1103515245U + 12345U;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08lx", static_cast<unsigned long>(nSeed));
        temp = dir / (L"." + path.filename().wstring() + ToWide(suffix));
        const HANDLE hFile = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile != INVALID_HANDLE_VALUE) {
            return hFile;
        }
        nError = ::GetLastError();
        if (nError != ERROR_FILE_EXISTS && nError != ERROR_ALREADY_EXISTS) {
            return INVALID_HANDLE_VALUE;
        }
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

bool CRomFileWriter::ProbeWrite(const std::filesystem::path& path, std::string& strCause) {
    const DWORD nAttributes = ::GetFileAttributesW(path.c_str());
    if (nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        strCause = std::generic_category().message(EISDIR);
        return false;
    }
    std::filesystem::path temp;
    DWORD nError = 0;
    const HANDLE hFile = CreateTemporaryFile(path, temp, nError);
    if (hFile == INVALID_HANDLE_VALUE) {
        strCause = GetWin32ErrorText(nError);
        return false;
    }
    ::CloseHandle(hFile);
    ::DeleteFileW(temp.c_str());
    return true;
}

// Windows has no unnamed files: the writer always takes a named temporary file.
int CRomFileWriter::OpenUnnamedFile(const std::filesystem::path&) {
    return -1;
}

// The temporary file comes from CreateTemporaryFile (the wide API); this
// descriptor-based way is not taken on Windows.
int CRomFileWriter::CreateNamedFile(std::string&) {
    errno = ENOSYS;
    return -1;
}

ssize_t CRomFileWriter::WriteSome(int fd, const std::uint8_t* pData, std::size_t nSize) {
    return ::_write(fd, pData, static_cast<unsigned>(std::min<std::size_t>(nSize, 1U << 30)));
}

bool CRomFileWriter::WriteFile(const std::filesystem::path& path,
                               std::span<const std::uint8_t> bytes, std::string& strCause) {
    std::filesystem::path temp;
    DWORD nError = 0;
    const HANDLE hFile = CreateTemporaryFile(path, temp, nError);
    if (hFile == INVALID_HANDLE_VALUE) {
        strCause = GetWin32ErrorText(nError);
        return false;
    }
    // A descriptor over the handle, for WriteSome; closing it closes the handle.
    int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(hFile), _O_BINARY | _O_WRONLY);
    if (fd < 0) {
        ::CloseHandle(hFile);
        ::DeleteFileW(temp.c_str());
        strCause = std::generic_category().message(errno);
        return false;
    }

    // Every failure from here on removes the temporary file and leaves the target alone.
    auto discard = [&](const std::string& strWhy) {
        if (fd >= 0) {
            ::_close(fd);
        }
        ::DeleteFileW(temp.c_str());
        strCause = strWhy;
        return false;
    };

    std::size_t nDone = 0;
    while (nDone < bytes.size()) {
        const ssize_t n = WriteSome(fd, bytes.data() + nDone, bytes.size() - nDone);
        if (n <= 0) {
            // A write that stores nothing without an error means the disk is full.
            return discard(std::generic_category().message(n < 0 ? errno : ENOSPC));
        }
        nDone += static_cast<std::size_t>(n);
    }
    if (!::FlushFileBuffers(hFile)) {
        return discard(GetWin32ErrorText(::GetLastError()));
    }
    const int closeResult = ::_close(fd);
    fd = -1;
    if (closeResult != 0) {
        return discard(std::generic_category().message(errno));
    }
    if (IsReadOnlyFile(path)) {
        return discard(std::generic_category().message(EACCES) + " (read-only file)");
    }
    if (!::MoveFileExW(temp.c_str(), path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return discard(GetWin32ErrorText(::GetLastError()));
    }
    return true;
}
