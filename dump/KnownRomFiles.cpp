#include "dump/KnownRomFiles.h"

#include "rom/Utf8Path.h"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace {

// A table of the user's own is a few kilobytes; the built-in one is far
// smaller than this. /dev/zero or a huge file is refused, not read on.
constexpr std::size_t KNOWN_TABLE_MAX_BYTES = 1024 * 1024;

// The whole text of a table, at most KNOWN_TABLE_MAX_BYTES. A folder, a
// file the system cannot read (a read fails rather than throws) or one
// too large is refused, with strError naming it and the cause.
bool ReadKnownTable(const std::filesystem::path& path, std::string& text, std::string& strError) {
    const std::string strName = PathToUtf8(path);
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        strError = strName + ": cannot read: it is a folder, not a table";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        strError = strName + ": cannot read: " + std::generic_category().message(errno);
        return false;
    }
    text.assign(KNOWN_TABLE_MAX_BYTES + 1, '\0');
    errno = 0;
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (file.bad()) {
        strError =
            strName + ": cannot read: " + std::generic_category().message(errno != 0 ? errno : EIO);
        return false;
    }
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > KNOWN_TABLE_MAX_BYTES) {
        strError = strName + ": too large for a table of known dumps (over " +
                   std::to_string(KNOWN_TABLE_MAX_BYTES / 1024) + " KiB)";
        return false;
    }
    return true;
}

} // namespace

bool LoadKnownRoms(const std::vector<std::filesystem::path>& knownFiles, CKnownRomTable& table,
                   std::string& strError) {
    table = LoadBuiltInKnownRoms();
    for (const std::filesystem::path& path : knownFiles) {
        std::string strText;
        if (!ReadKnownTable(path, strText, strError) ||
            !table.AddText(strText, PathToUtf8(path), strError)) {
            return false;
        }
    }
    return true;
}
