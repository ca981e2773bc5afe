#include "rom/RomFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Where an unnamed file is reached by a path, to give it a name with linkat(2).
constexpr const char* OPEN_FILES_FOLDER = "/proc/self/fd/";
// mkstemp(3)'s placeholder, replaced by six random letters or digits.
constexpr const char* RANDOM_PART = "XXXXXX";
// Tries at a free temporary name before giving up.
constexpr int NAME_ATTEMPTS_MAX = 100;

std::string ErrorText(int error) {
    return std::generic_category().message(error);
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
    const std::filesystem::path dir = path.parent_path();
    return dir.empty() ? std::filesystem::path(".") : dir;
}

// ".N88.ROM.XXXXXX" beside path: hidden, and named after the file it becomes.
std::string TemporaryNamePattern(const std::filesystem::path& path) {
    std::string strName = ".";
    strName.append(path.filename().string()).append(".").append(RANDOM_PART);
    return (FolderOf(path) / strName).string();
}

// The pattern with its placeholder replaced by random letters and digits.
std::string RandomName(std::string strPattern, std::mt19937& random) {
    static constexpr char LETTERS[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof LETTERS - 2);
    const std::size_t nPlaceholder = std::strlen(RANDOM_PART);
    for (std::size_t i = strPattern.size() - nPlaceholder; i < strPattern.size(); ++i) {
        strPattern[i] = LETTERS[pick(random)];
    }
    return strPattern;
}

// Gives the unnamed file fd a free temporary name beside path; false with errno set.
bool NameUnnamedFile(int fd, const std::filesystem::path& path, std::string& strTempName) {
    const std::string strSource = OPEN_FILES_FOLDER + std::to_string(fd);
    std::mt19937 random{std::random_device{}()};
    for (int i = 0; i < NAME_ATTEMPTS_MAX; ++i) {
        strTempName = RandomName(TemporaryNamePattern(path), random);
        if (::linkat(AT_FDCWD, strSource.c_str(), AT_FDCWD, strTempName.c_str(),
                     AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    strTempName.clear();
    return false;
}

// A file the user marked read-only: no write bit for its owner.
bool IsReadOnlyFile(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

// Something there that is not a plain file (a device, a FIFO, a socket; a
// link is followed): replacing it would turn /dev/null or a pipe into a file.
bool IsSpecialFile(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

constexpr const char* SPECIAL_FILE_TEXT = "not a plain file (a device or FIFO), left as it is";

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

int CRomFileWriter::OpenUnnamedFile(const std::filesystem::path& dir) {
    // Without /proc the file could never get its name.
    if (::access(OPEN_FILES_FOLDER, X_OK) != 0) {
        return -1;
    }
    return ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

int CRomFileWriter::CreateNamedFile(std::string& strPattern) {
    return ::mkstemp(strPattern.data());
}

bool CRomFileWriter::ProbeWrite(const std::filesystem::path& path, std::string& strCause) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        strCause = ErrorText(EISDIR);
        return false;
    }
    if (IsSpecialFile(path)) {
        strCause = SPECIAL_FILE_TEXT;
        return false;
    }
    std::string strProbe = TemporaryNamePattern(path);
    const int fd = ::mkstemp(strProbe.data());
    if (fd < 0) {
        strCause = ErrorText(errno);
        return false;
    }
    ::close(fd);
    ::unlink(strProbe.c_str());
    return true;
}

bool CRomFileWriter::WriteFile(const std::filesystem::path& path,
                               std::span<const std::uint8_t> bytes, std::string& strCause) {
    // Empty while the temporary file has no name.
    std::string strTempName;
    int fd = OpenUnnamedFile(FolderOf(path));
    if (fd < 0) {
        strTempName = TemporaryNamePattern(path);
        fd = CreateNamedFile(strTempName);
        if (fd < 0) {
            strCause = ErrorText(errno);
            return false;
        }
    }

    // Every failure from here on removes the temporary file and leaves the target alone.
    auto discard = [&](const std::string& strWhy) {
        if (fd >= 0) {
            ::close(fd);
        }
        if (!strTempName.empty()) {
            ::unlink(strTempName.c_str());
        }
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
    // rename(2) would replace a read-only file, which the user means to keep.
    if (IsReadOnlyFile(path)) {
        return discard(ErrorText(EACCES) + " (read-only file)");
    }
    if (IsSpecialFile(path)) {
        return discard(SPECIAL_FILE_TEXT);
    }
    // The file is complete: only now does it appear in the folder, for the
    // moment until the rename.
    if (strTempName.empty() && !NameUnnamedFile(fd, path, strTempName)) {
        return discard(ErrorText(errno));
    }
    const int closeResult = ::close(fd);
    fd = -1;
    if (closeResult != 0) {
        return discard(ErrorText(errno));
    }
    if (::rename(strTempName.c_str(), path.c_str()) != 0) {
        return discard(ErrorText(errno));
    }
    return true;
}
