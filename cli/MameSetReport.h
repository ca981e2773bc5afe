#pragma once
// The CLI's account of a MAME set written from a dump.

#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "dump/MameSetWriter.h"

#include <filesystem>

// The files written with size, CRC32 and SHA-1, and what the set still
// needs; a refusal (NotIdentified) or a file that could not be written
// (File) as a message.
ExitCode ReportMameSet(const CMameSetResult& result, const std::filesystem::path& dir,
                       CConsole& console);
