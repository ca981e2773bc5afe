#pragma once
// The ROM contents of a virtual PC-8801, one byte vector per RomArea: the
// N88-BASIC and N-BASIC ROMs (32 KB each), the four banks of the fourth ROM
// and the disk unit's ROM (8 KB each), and the two kanji ROMs (128 KB each).
// An area is its blocks in index order, as the image files hold them.

#include "rom/RomBlockSource.h"
#include "rom/RomCatalog.h"
#include "rom/RomFileSet.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

class CPc88Roms : public CRomBlockSource {
public:
    // Synthetic content in every area (see MakeSyntheticBlock).
    CPc88Roms();

    // The bytes of area 0 to 8; 0 for any other area.
    static std::size_t GetAreaSize(RomArea area);

    // Empty for an area above 8.
    std::span<const std::uint8_t> GetArea(RomArea area) const;
    // False, with nothing changed, when the area is above 8 or bytes is not
    // exactly the area's size.
    bool SetArea(RomArea area, std::span<const std::uint8_t> bytes);

    // The 8 KB that a request for a valid code brings; empty for any other code.
    ByteVector GetBlock(RomBlockCode code) const;
    // The same bytes in place, as an image is built from them.
    std::span<const std::uint8_t> GetCompleteBlock(RomBlockCode code) const override;

private:
    std::array<ByteVector, ROM_AREA_COUNT> m_areas;
};

// A block that reveals itself in a hex dump: every 16-byte row starts with
// the area, the index and the row's offset in the block (high byte first),
// and goes on with 12 bytes that differ from row to row and block to block.
ByteVector MakeSyntheticBlock(RomBlockCode code);

// The image file of a type as the system writes it from these ROMs.
ByteVector BuildExpectedRomImage(const CPc88Roms& roms, RomFileType type);
