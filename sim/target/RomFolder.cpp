#include "sim/target/RomFolder.h"

#include "rom/RomFileSet.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <system_error>

namespace {

// The "M88" family's files are types 0 to 8, type n holding area n whole.
RomFileType GetAreaFileType(RomArea area) {
    return static_cast<RomFileType>(area);
}

std::string WrongSizeText(const std::filesystem::path& path, RomArea area, std::uintmax_t nSize) {
    return path.string() + ": " + std::to_string(nSize) + " bytes, but " +
           GetRomFileName(GetAreaFileType(area)) + " must hold " +
           std::to_string(CPc88Roms::GetAreaSize(area)) + " bytes";
}

// Reads an area's file, checking its size before reading: a wrong file, how
// ever large, costs a stat and no memory.
bool ReadAreaFile(const std::filesystem::path& path, RomArea area, ByteVector& bytes,
                  std::string& strError) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        strError = path.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        strError = path.string() + ": not a file";
        return false;
    }
    const std::size_t nSize = CPc88Roms::GetAreaSize(area);
    if (static_cast<std::uintmax_t>(st.st_size) != nSize) {
        strError = WrongSizeText(path, area, static_cast<std::uintmax_t>(st.st_size));
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        strError = path.string() + ": cannot be opened: " + std::strerror(errno);
        return false;
    }
    // One byte more than the area shows a file that grew since the stat.
    bytes.resize(nSize + 1);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (file.bad()) {
        strError = path.string() + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    if (bytes.size() != nSize) {
        strError = WrongSizeText(path, area, bytes.size());
        return false;
    }
    return true;
}

} // namespace

const char* GetRomFolderFileName(RomArea area) {
    return area < ROM_AREA_COUNT ? GetRomFileName(GetAreaFileType(area)) : nullptr;
}

bool LoadRomFolder(const std::filesystem::path& folder, CPc88Roms& roms,
                   std::vector<std::string>& loadedNames, std::string& strError) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        strError = folder.string() + ": " +
                   (ec ? ec.message() : std::string("not a folder of ROM image files"));
        return false;
    }
    CPc88Roms loaded = roms;
    std::vector<std::string> names;
    for (int area = 0; area < ROM_AREA_COUNT; ++area) {
        const auto nArea = static_cast<RomArea>(area);
        const std::filesystem::path path = folder / GetRomFolderFileName(nArea);
        if (!std::filesystem::exists(path, ec)) {
            continue;
        }
        ByteVector bytes;
        if (!ReadAreaFile(path, nArea, bytes, strError) || !loaded.SetArea(nArea, bytes)) {
            return false;
        }
        names.emplace_back(GetRomFolderFileName(nArea));
    }
    if (names.empty()) {
        strError = folder.string() + ": none of N88.ROM, N80.ROM, N88_0.ROM ... N88_3.ROM, " +
                   "DISK.ROM, KANJI1.ROM, KANJI2.ROM is there";
        return false;
    }
    roms = std::move(loaded);
    loadedNames = std::move(names);
    return true;
}
