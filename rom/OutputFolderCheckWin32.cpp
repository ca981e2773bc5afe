// The output folder's checks on Windows: "read-only" is the file attribute
// FILE_ATTRIBUTE_READONLY; a folder's own read-only attribute means nothing
// to Windows (Explorer uses it for customised folders), so whether it takes
// new files is tried with a file that deletes itself.
#include "rom/OutputFolderCheck.h"

#include "rom/RomFileWriter.h"
#include "rom/Utf8Path.h"
#include "win32/WinText.h"

#include <windows.h>

bool CheckOutputFolder(const std::filesystem::path& dir, const std::vector<RomFileType>& fileTypes,
                       std::string& strError) {
    const std::string strDir = PathToUtf8(dir);
    const DWORD nAttributes = ::GetFileAttributesW(dir.c_str());
    if (nAttributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD nError = ::GetLastError();
        strError = strDir + ": " +
                   (nError == ERROR_FILE_NOT_FOUND || nError == ERROR_PATH_NOT_FOUND
                        ? std::string(MISSING_FOLDER_TEXT)
                        : GetWin32ErrorText(nError));
        return false;
    }
    if ((nAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        strError = strDir + ": not a folder";
        return false;
    }
    const std::filesystem::path probe =
        dir / (".veltrin-" + std::to_string(::GetCurrentProcessId()));
    const HANDLE hProbe =
        ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (hProbe == INVALID_HANDLE_VALUE) {
        strError = strDir + ": cannot write into it: " + GetWin32ErrorText(::GetLastError());
        return false;
    }
    ::CloseHandle(hProbe);
    for (const RomFileType type : fileTypes) {
        const std::filesystem::path file = dir / GetRomFileName(type);
        const DWORD nFileAttributes = ::GetFileAttributesW(file.c_str());
        if (nFileAttributes != INVALID_FILE_ATTRIBUTES &&
            (nFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            (nFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
            strError = PathToUtf8(file) + ": cannot write: read-only file";
            return false;
        }
        // A folder under the file's name, or a path the system finds too long.
        std::string strCause;
        if (!CRomFileWriter::ProbeWrite(file, strCause)) {
            strError = PathToUtf8(file) + ": cannot write: " + strCause;
            return false;
        }
    }
    return true;
}
