// CFolderLock on Windows: LockFileEx on a hidden file in the folder, since a
// folder's handle cannot be locked. The file stays; only the lock ends.
#include "rom/FolderLock.h"

#include "rom/RealPath.h"
#include "rom/Utf8Path.h"
#include "win32/WinText.h"

#include <windows.h>

namespace {

constexpr const wchar_t* LOCK_FILE_NAME = L".veltrin-lock";

} // namespace

CFolderLock::~CFolderLock() {
    Unlock();
}

CFolderLock::Result CFolderLock::LockSystem(const std::filesystem::path& dir,
                                            std::string& strCause) {
    Unlock();
    const std::filesystem::path file = dir / LOCK_FILE_NAME;
    const HANDLE hFile = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        strCause = GetWin32ErrorText(::GetLastError());
        return Result::Failed;
    }
    // A lock taken through a link would hold another folder's file.
    if (IsFileLink(file)) {
        ::CloseHandle(hFile);
        strCause = PathToUtf8(file.filename()) + " is a link, not a file of the folder";
        return Result::Failed;
    }
    OVERLAPPED whole{};
    if (!::LockFileEx(hFile, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      &whole)) {
        const DWORD nError = ::GetLastError();
        ::CloseHandle(hFile);
        if (nError == ERROR_LOCK_VIOLATION) {
            return Result::InUse;
        }
        strCause = GetWin32ErrorText(nError);
        return Result::Failed;
    }
    m_nHandle = reinterpret_cast<std::intptr_t>(hFile);
    return Result::Locked;
}

void CFolderLock::Unlock() {
    if (m_nHandle != -1) {
        ::CloseHandle(reinterpret_cast<HANDLE>(m_nHandle));
        m_nHandle = -1;
    }
}
