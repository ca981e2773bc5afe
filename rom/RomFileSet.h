#pragma once
// The fifteen kinds of emulator ROM image file: names, sizes, the blocks each
// needs and how the image is laid out from them.

#include "rom/RomBlockSource.h"
#include "rom/RomCatalog.h"

using RomFileType = unsigned int;

inline constexpr RomFileType ROM_FILE_TYPE_COUNT = 15;

// "N88.ROM" ... "PC-8801.FON"; null for a type above 14.
const char* GetRomFileName(RomFileType type);

// The image's length in bytes; 0 for a type above 14.
int GetRomFileSize(RomFileType type);

// The blocks a type needs: requested for it, and complete before it is written.
int GetFileBlockCount(RomFileType type);
RomBlockCode GetFileBlockCode(RomFileType type, int index);

// Builds the image of a type from the source's blocks into image (replacing
// its contents). False, with image untouched, when a needed block is not complete.
bool BuildRomImage(const CRomBlockSource& source, RomFileType type, ByteVector& image);
