// CFolderLock on POSIX: flock(2) on the folder itself, so that no file is
// left in it. Descriptors are closed on exec: a child never holds the lock.
#include "rom/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

CFolderLock::~CFolderLock() {
    Unlock();
}

CFolderLock::Result CFolderLock::LockSystem(const std::filesystem::path& dir,
                                            std::string& strCause) {
    Unlock();
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        strCause = std::generic_category().message(errno);
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int nError = errno;
        ::close(fd);
        if (nError == EWOULDBLOCK) {
            return Result::InUse;
        }
        strCause = std::generic_category().message(nError);
        return Result::Failed;
    }
    m_nHandle = fd;
    return Result::Locked;
}

void CFolderLock::Unlock() {
    if (m_nHandle >= 0) {
        ::close(static_cast<int>(m_nHandle));
        m_nHandle = -1;
    }
}
