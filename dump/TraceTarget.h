#pragma once
// A line trace empties its file when it opens: it must not be the blocks
// kept in the output folder or an image file a receive writes there.

#include "rom/RomFileSet.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>

struct CTraceClash {
    bool bJournal = false;  // the trace would be the folder's block journal
    RomFileType nImage = 0; // otherwise the image file it would be
};

// What trace would destroy among outDir's journal and the image files of
// fileTypes; nothing when it is none of them (or "-", standard output).
std::optional<CTraceClash> FindTraceClash(const std::filesystem::path& trace,
                                          const std::filesystem::path& outDir,
                                          std::span<const RomFileType> fileTypes);

// What a clash would destroy, in words for a message: the journal as "the
// file of the blocks kept in " strFolder, else "the image file " and its name.
std::string DescribeTraceClash(const CTraceClash& clash, const std::string& strFolder);
