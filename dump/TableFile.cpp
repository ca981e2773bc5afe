// A table file on POSIX: opened without waiting (O_NONBLOCK: a FIFO with no
// writer opens at once), then looked at through the descriptor itself, so
// that only a plain file is ever read.
#include "dump/TableFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

bool ReadTableFile(const std::filesystem::path& path, std::size_t nMaxBytes, std::string& text,
                   std::string& strCause) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        strCause = std::generic_category().message(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int nError = errno;
        strCause = S_ISDIR(st.st_mode)   ? "it is a folder, not a table"
                   : S_ISREG(st.st_mode) ? std::generic_category().message(nError)
                                         : "not a plain file (a FIFO or device)";
        ::close(fd);
        return false;
    }
    text.assign(nMaxBytes + 1, '\0');
    std::size_t nDone = 0;
    while (nDone < text.size()) {
        const ssize_t n = ::read(fd, text.data() + nDone, text.size() - nDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            strCause = std::generic_category().message(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        nDone += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(nDone);
    return true;
}
