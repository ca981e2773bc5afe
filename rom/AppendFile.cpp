// CAppendFile on POSIX: a descriptor, write(2) and fsync(2). O_APPEND puts
// every write at the end of the file as it is then, so that a second writer
// that slipped past the folder's lock never has its entries overwritten.
#include "rom/AppendFile.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace {

std::string ErrorText(int nError) {
    return std::generic_category().message(nError);
}

} // namespace

CAppendFile::~CAppendFile() {
    Close();
}

bool CAppendFile::Open(const std::filesystem::path& path, bool bCreate, std::string& strCause) {
    Close();
    const int nFlags = bCreate ? O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_CLOEXEC
                               : O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
    const int fd = ::open(path.c_str(), nFlags, 0666);
    if (fd < 0) {
        strCause = ErrorText(errno);
        return false;
    }
    m_nHandle = fd;
    return true;
}

bool CAppendFile::IsOpen() const {
    return m_nHandle >= 0;
}

void CAppendFile::Close() {
    if (m_nHandle >= 0) {
        ::close(static_cast<int>(m_nHandle));
        m_nHandle = -1;
    }
}

bool CAppendFile::Truncate(std::uint64_t nSize, std::string& strCause) {
    const int fd = static_cast<int>(m_nHandle);
    if (::ftruncate(fd, static_cast<off_t>(nSize)) != 0) {
        strCause = ErrorText(errno);
        return false;
    }
    return true;
}

bool CAppendFile::Write(std::span<const std::uint8_t> bytes, std::string& strCause) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(static_cast<int>(m_nHandle), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            strCause = ErrorText(n < 0 ? errno : ENOSPC);
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

bool CAppendFile::Flush(std::string& strCause) {
    if (::fsync(static_cast<int>(m_nHandle)) != 0) {
        strCause = ErrorText(errno);
        return false;
    }
    return true;
}
