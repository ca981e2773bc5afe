#pragma once
// The known good dumps of PC-8801 ROMs, as the MAME emulator lists them: one
// row per ROM file of a set, read from tab-separated text (the table built
// into the program, and tables of the user's own).

#include "rom/RomCatalog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The columns of a row, in order; the header line of a table names them so.
inline constexpr const char* KNOWN_ROM_HEADER =
    "machine\tmodel\tregion\tfile\toffset\tlength\tcrc32\tsha1\tnote";

struct CKnownRom {
    std::string strMachine; // the emulator's set name, e.g. "pc8801mk2sr"
    std::string strModel;
    std::string strRegion; // e.g. "n88rom"; a device's region has its tag before a colon
    std::string strFile;
    std::uint32_t nOffset = 0; // within the region
    std::uint32_t nLength = 0;
    std::uint32_t nCrc32 = 0;
    std::string strSha1; // 40 lower-case hexadecimal digits
    std::string strNote;
};

class CKnownRomTable {
public:
    // Adds the rows of a table's text. Lines starting with '#' and empty
    // lines are skipped, and so is the header line (and a UTF-8 byte-order
    // mark before all). The machine and file columns name a set folder and a
    // file in it, so each must be one plain name: no separator of either
    // system, no colon, no control character, not "." or "..", and of a sane
    // length. False, with strError "SOURCE:LINE: cause", at the first line
    // that is not a row; no row of that text is then added.
    bool AddText(std::string_view text, const std::string& strSource, std::string& strError);

    const std::vector<CKnownRom>& GetRows() const { return m_rows; }

private:
    std::vector<CKnownRom> m_rows;
};

// The text of rom/data/known-pc8801-roms.tsv, taken in at build time.
const char* GetBuiltInKnownRomText();

// The rows of the built-in text.
CKnownRomTable LoadBuiltInKnownRoms();

// The ROM area whose bytes a row describes; nothing for a ROM that no block
// gives (a character ROM, a dictionary).
std::optional<RomArea> GetKnownRomArea(const CKnownRom& row);

// A row of a device's own set (the disk unit's), rather than of a machine's.
bool IsDeviceSetRow(const CKnownRom& row);

// A row that says which disk unit ROM a machine carries; the file itself sits
// in the disk unit's set.
bool IsCarriedDiskRomRow(const CKnownRom& row);
