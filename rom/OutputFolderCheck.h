#pragma once
// Checks, before any block is requested, that the chosen image files can be
// written, so that a long receive does not end in a failure that could have
// been seen at its start.

#include "rom/RomFileSet.h"

#include <filesystem>
#include <string>
#include <vector>

// What a folder not there is said to be.
inline constexpr const char* MISSING_FOLDER_TEXT = "the folder does not exist";

// The folder exists, is a folder and can be written; no chosen file in it is
// read-only, no chosen name is taken by a folder, and each file can be
// created there under the longest name its writing uses. Without its owner's
// write bit a folder counts as read-only even for root, as a file does when
// it is replaced. False, with strError naming the folder or file and the cause.
bool CheckOutputFolder(const std::filesystem::path& dir, const std::vector<RomFileType>& fileTypes,
                       std::string& strError);
