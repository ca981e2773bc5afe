// Paths on POSIX: any length the file system allows is taken as it is.
#include "dump/SystemPath.h"

std::filesystem::path ToSystemPath(const std::filesystem::path& path) {
    return path;
}

bool ListFolder(const std::filesystem::path& dir, std::vector<std::filesystem::path>& names,
                std::error_code& error) {
    names.clear();
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
         it.increment(error)) {
        names.push_back(it->path().filename());
    }
    return !error;
}
