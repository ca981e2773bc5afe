// Devices and FIFOs on POSIX: stat(2) tells them apart, write(2) fills them.
#include "cli/DeviceFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

// Replacing the file would turn /dev/null into a plain file for root.
bool WriteInPlace(const std::filesystem::path& file, std::string_view text, std::string& strCause) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        strCause = std::generic_category().message(errno);
        return false;
    }
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            strCause = std::generic_category().message(n < 0 ? errno : EIO);
            ::close(fd);
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0) {
        strCause = std::generic_category().message(errno);
        return false;
    }
    return true;
}

bool IsSpecialFile(const std::filesystem::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}
