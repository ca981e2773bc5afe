#pragma once
// Whatever holds the blocks an image file is built from: the document while
// receiving, or the virtual PC-8801's ROMs when a test wants the image the
// system should write.

#include "rom/RomCatalog.h"

#include <cstdint>
#include <span>

class CRomBlockSource {
public:
    virtual ~CRomBlockSource() = default;

    // The ROM_BLOCK_SIZE bytes of the block; empty while it is not complete.
    virtual std::span<const std::uint8_t> GetCompleteBlock(RomBlockCode code) const = 0;
};
