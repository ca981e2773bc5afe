// Paths on POSIX: any length the file system allows is taken as it is.
#include "cli/SystemPath.h"

std::filesystem::path ToSystemPath(const std::filesystem::path& path) {
    return path;
}
