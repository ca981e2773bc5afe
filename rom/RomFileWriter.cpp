#include "rom/RomFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

std::string ErrorText(int error) {
    return std::generic_category().message(error);
}

// A file the user marked read-only: no write bit for its owner.
bool IsReadOnlyFile(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

// The mode a plain creat(2) would give: 0666 less the process's umask.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

} // namespace

ssize_t CRomFileWriter::WriteSome(int fd, const std::uint8_t* pData, std::size_t nSize) {
    return ::write(fd, pData, nSize);
}

bool CRomFileWriter::WriteFile(const std::filesystem::path& path,
                               std::span<const std::uint8_t> bytes, std::string& strCause) {
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    std::string tempName =
        (dir / std::string(".").append(path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tempName.data());
    if (fd < 0) {
        strCause = ErrorText(errno);
        return false;
    }

    // Every failure from here on removes the temporary file and leaves the target alone.
    auto discard = [&](const std::string& strWhy) {
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(tempName.c_str());
        strCause = strWhy;
        return false;
    };

    std::size_t nDone = 0;
    while (nDone < bytes.size()) {
        const ssize_t n = WriteSome(fd, bytes.data() + nDone, bytes.size() - nDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write that stores nothing without an error means the disk is full.
            return discard(ErrorText(n < 0 ? errno : ENOSPC));
        }
        nDone += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd, NewFileMode()) != 0 || ::fsync(fd) != 0) {
        return discard(ErrorText(errno));
    }
    const int closeResult = ::close(fd);
    fd = -1;
    if (closeResult != 0) {
        return discard(ErrorText(errno));
    }
    // rename(2) would replace a read-only file, which the user means to keep.
    if (IsReadOnlyFile(path)) {
        return discard(ErrorText(EACCES) + " (read-only file)");
    }
    if (::rename(tempName.c_str(), path.c_str()) != 0) {
        return discard(ErrorText(errno));
    }
    return true;
}
