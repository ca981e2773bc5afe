#pragma once
// Reads a dump back from image files of the three families, named one by one
// or found in folders, into a block store for identification.

#include "cli/Console.h"
#include "rom/VeltrinDoc.h"

#include <filesystem>
#include <string>
#include <vector>

// A named file must be an image file of the three families (its name and
// size tell which); in a folder, other files are passed over. Two files that
// give one block different bytes are warned of, the first kept. False, with
// strError naming the file or folder and the cause, when a path cannot be
// read, a named file is not an image file, or no image file was found.
bool LoadDumpImages(const std::vector<std::filesystem::path>& paths, CVeltrinDoc& doc,
                    CConsole& console, std::string& strError);
