#pragma once
// `veltrin-cli write` and `veltrin-cli import`: image files made without the
// machine, from the blocks kept in an output folder's journal, or from
// captured transcripts and line traces whose blocks go into that journal.

#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "rom/FolderLock.h"
#include "rom/RomFileSet.h"

#include <filesystem>
#include <optional>
#include <vector>

// Takes the output folder's lock for the whole run: nothing when taken;
// otherwise the exit code after a message naming the folder (FolderInUse
// when another run holds it).
std::optional<ExitCode> LockOutputFolder(CFolderLock& lock, const std::filesystem::path& outDir,
                                         CConsole& console);

// Writes the chosen files into outDir from its journal alone, each file
// whose blocks are all there; names the missing blocks of the others
// (Transfer).
ExitCode WriteFromJournal(const std::filesystem::path& outDir,
                          const std::vector<RomFileType>& fileTypes, CConsole& console);

// Reads the blocks of each file (a transcript or a line trace), reports the
// blocks that failed by file and line (the first few, then how many more),
// keeps the good ones in outDir's journal and writes the chosen files as
// WriteFromJournal does. Two good copies of a block that differ, within the
// files or against the journal, are named by block and place, and nothing
// is kept or written (Transfer).
ExitCode ImportTranscripts(const std::vector<std::filesystem::path>& files,
                           const std::filesystem::path& outDir,
                           const std::vector<RomFileType>& fileTypes, CConsole& console);
