#pragma once
// The output folder a command writes into, made ready: created when it is
// not there yet (inside a folder that is), then checked for the chosen files.

#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "rom/RomFileSet.h"

#include <filesystem>
#include <optional>
#include <vector>

// Nothing when the files can be written into dir; otherwise File, with the
// cause said on the console. A folder it creates is said in a line.
std::optional<ExitCode> ReadyOutputFolder(const std::filesystem::path& dir,
                                          const std::vector<RomFileType>& fileTypes,
                                          CConsole& console);
