#pragma once
// Checks of a dump that need no table of known ROMs: signs that a ROM was not
// there, or that a bank or address line did not do what the loader asked.

#include "rom/VeltrinDoc.h"

#include <string>
#include <vector>

// What a finding is, for a front end that words it its own way.
enum class DumpWarningKind {
    SameByteArea,    // every byte of the area is nValue
    NoLevel2Kanji,   // KANJI2 all FFh: the machine has no level 2 kanji ROM
    SameByteBlock,   // every byte of block nBlock is nValue
    Mirrored,        // the area repeats every nPeriod bytes
    IdenticalBanks,  // the area (an IE bank) is the same as the earlier bank nOtherArea
    IdenticalBasics, // the N-BASIC area is the same as the N88-BASIC one (nOtherArea)
};

struct CDumpWarning {
    DumpWarningKind nKind = DumpWarningKind::SameByteArea;
    RomArea nArea = 0;
    RomArea nOtherArea = 0;              // IdenticalBanks, IdenticalBasics
    RomBlockCode nBlock = NO_BLOCK_CODE; // SameByteBlock
    std::uint8_t nValue = 0;             // SameByteArea, NoLevel2Kanji, SameByteBlock
    std::size_t nPeriod = 0;             // Mirrored, in bytes
    // Names the area and its blocks and says what the finding likely means.
    std::string strText;
};

// The findings in area order. Blocks that are not complete are passed over.
std::vector<CDumpWarning> CheckDumpSanity(const CVeltrinDoc& doc);

// "0703" or "0700-070F": how warnings name blocks.
std::string FormatBlockRange(RomBlockCode nFirst, RomBlockCode nLast);
