#pragma once
// ROM content for the virtual PC-8801 from a folder of image files named as
// the "M88" family names them, one file per RomArea: N88.ROM, N80.ROM,
// N88_0.ROM ... N88_3.ROM, DISK.ROM, KANJI1.ROM and KANJI2.ROM. A file that
// is not there leaves its area as it was (synthetic by default), so a folder
// with only the N88-BASIC ROM still serves every block.

#include "sim/machine/Pc88Roms.h"

#include <filesystem>
#include <string>
#include <vector>

// Replaces each area of roms whose file is in folder; loadedNames gets the
// names taken, in area order. False, with roms unchanged and strError naming
// the folder or the file and the cause, when the folder cannot be read, holds
// none of the nine files, or a file cannot be read or has the wrong size (a
// size known from the file system before anything is read).
bool LoadRomFolder(const std::filesystem::path& folder, CPc88Roms& roms,
                   std::vector<std::string>& loadedNames, std::string& strError);

// "N88.ROM" ... "KANJI2.ROM": the file of an area; null above area 8.
const char* GetRomFolderFileName(RomArea area);
