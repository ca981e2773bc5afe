#pragma once
// Reads a dump back from image files of the three families, named one by one
// or found in folders, into a block store for identification.

#include "rom/VeltrinDoc.h"

#include <filesystem>
#include <string>
#include <vector>

// A block that a file gives with bytes other than a file read before it,
// whose bytes are kept.
struct CImageConflict {
    std::filesystem::path path; // the later file, as the user gave it
    RomBlockCode nCode = NO_BLOCK_CODE;
};

// A named file must be an image file of the three families (its name and
// size tell which); in a folder, other files are passed over. Each block two
// files give different bytes is added to conflicts, in reading order, the
// first file's bytes kept. False, with strError naming the file or folder and
// the cause, when a path cannot be read, a named file is not an image file,
// or no image file was found.
bool LoadDumpImages(const std::vector<std::filesystem::path>& paths, CVeltrinDoc& doc,
                    std::vector<CImageConflict>& conflicts, std::string& strError);
