#pragma once
// Takes the blocks back out of image files of the three families, so that a
// dump written earlier can be examined as the store held it.

#include "rom/RomFileSet.h"
#include "rom/VeltrinDoc.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The type whose file name (compared without regard to case) and size a file
// has; nothing for any other file.
std::optional<RomFileType> RecogniseImageFile(std::string_view strFileName, std::uintmax_t nSize);

// A whole block inside an image: its offset in the file.
struct CBlockPlacement {
    int nOffset;
    RomBlockCode nCode;
};

// Where each whole block lies in an image of type, in file order; a block
// may lie there twice. "PC88.FNT" and "PC-8801.FON" hold no whole block.
std::vector<CBlockPlacement> GetWholeBlockPlacements(RomFileType type);

// Stores into doc the blocks an image of type holds; the image has the
// type's size (an image of another size gives nothing). A block that doc
// already holds with other bytes (two files of one dump that disagree) is
// left as it was and its code returned.
std::vector<RomBlockCode> TakeBlocksFromImage(RomFileType type, std::span<const std::uint8_t> image,
                                              CVeltrinDoc& doc);
