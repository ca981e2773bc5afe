/*
 * Passes the locking to LockSystem and turns its outcome into a message that opens with the
 * folder's path; when the lock is taken, strError stays as it came.
 */
#include "rom/FolderLock.h"

#include "rom/Utf8Path.h"

CFolderLock::Result CFolderLock::Lock(const std::filesystem::path& dir, std::string& strError) {
    std::string strCause;
    const Result nResult = LockSystem(dir, strCause);
    if (nResult == Result::InUse) {
        strError = PathToUtf8(dir) +
                   ": in use by another run (a receive, write or import into this folder); "
                   "let it end, or choose another folder";
    } else if (nResult == Result::Failed) {
        strError = PathToUtf8(dir) + ": cannot lock the folder: " + strCause;
    }
    return nResult;
}
