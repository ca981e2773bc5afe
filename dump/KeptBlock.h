#pragma once
// A block the journal of an output folder holds, as the check that the line
// leads to the journal's machine compares it.

#include "base/ByteVector.h"
#include "rom/RomCatalog.h"

struct CKeptBlock {
    RomBlockCode nCode = NO_BLOCK_CODE;
    const ByteVector* pBytes = nullptr; // the journal's copy
};
