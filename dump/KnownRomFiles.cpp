#include "dump/KnownRomFiles.h"

#include "dump/TableFile.h"
#include "rom/Utf8Path.h"

namespace {

// A table of the user's own is a few kilobytes; the built-in one is far
// smaller than this. A huge file is refused, not read on.
constexpr std::size_t KNOWN_TABLE_MAX_BYTES = 1024 * 1024;

// The whole text of a table, at most KNOWN_TABLE_MAX_BYTES. A folder, a
// FIFO or device, a file the system cannot read or one too large is
// refused, with strError naming it and the cause.
bool ReadKnownTable(const std::filesystem::path& path, std::string& text, std::string& strError) {
    const std::string strName = PathToUtf8(path);
    std::string strCause;
    if (!ReadTableFile(path, KNOWN_TABLE_MAX_BYTES, text, strCause)) {
        strError = strName + ": cannot read: " + strCause;
        return false;
    }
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
