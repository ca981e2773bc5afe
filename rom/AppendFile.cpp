// CAppendFile on POSIX: a descriptor, write(2) and fsync(2). O_APPEND puts
// every write at the end of the file as it is then, so that a second writer
// that slipped past the folder's lock never has its entries overwritten.
#include "rom/AppendFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

std::string ErrorText(int nError) {
    return std::generic_category().message(nError);
}

constexpr const char* STANDARD_OUTPUT_NAME = "-";

// The standard output for a stream of our own. A pipe or terminal is opened
// afresh, so that not waiting on it leaves the shell's own descriptor as it
// was; a plain file (never waits) or a socket is shared as it is.
int OpenStandardOutput() {
    struct stat st {};
    if (::fstat(STDOUT_FILENO, &st) == 0 && !S_ISREG(st.st_mode)) {
        const int fd = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            return fd;
        }
    }
    return ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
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

bool CAppendFile::OpenStream(const std::filesystem::path& path, std::string& strCause) {
    Close();
    if (path == STANDARD_OUTPUT_NAME) {
        m_nHandle = OpenStandardOutput();
        if (m_nHandle < 0) {
            strCause = ErrorText(errno);
        }
        return m_nHandle >= 0;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
        strCause = ErrorText(EACCES) + " (read-only file)";
        return false;
    }
    // O_TRUNC empties a plain file and leaves a FIFO or device as it is.
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        strCause = errno == ENXIO ? "no program reads from it" : ErrorText(errno);
        return false;
    }
    // A plain file goes by its own rules: writes to it wait for the disk.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    m_nHandle = fd;
    return true;
}

bool CAppendFile::IsOpen() const {
    return m_nHandle >= 0;
}

bool CAppendFile::IsAt(const std::filesystem::path& path) const {
    struct stat opened {};
    struct stat named {};
    return ::fstat(static_cast<int>(m_nHandle), &opened) == 0 && opened.st_nlink > 0 &&
           ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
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
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            strCause = "its reader does not keep up";
            return false;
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
