#pragma once
// Checks of a dump that need no table of known ROMs: signs that a ROM was not
// there, or that a bank or address line did not do what the loader asked.

#include "rom/VeltrinDoc.h"

#include <string>
#include <vector>

struct CDumpWarning {
    RomArea nArea;
    // Names the area and its blocks and says what the finding likely means.
    std::string strText;
};

// The findings in area order. Blocks that are not complete are passed over.
std::vector<CDumpWarning> CheckDumpSanity(const CVeltrinDoc& doc);

// "0703" or "0700-070F": how warnings name blocks.
std::string FormatBlockRange(RomBlockCode nFirst, RomBlockCode nLast);
