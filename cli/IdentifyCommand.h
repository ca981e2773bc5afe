#pragma once
// `veltrin-cli identify`, and the same report after a receive: what the dump
// is, whether it looks sound, and its set for the MAME emulator when asked.

#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "rom/KnownRomTable.h"
#include "rom/VeltrinDoc.h"

#include <filesystem>
#include <string>
#include <vector>

// The family name that asks receive for a MAME set.
inline constexpr const char* MAME_FAMILY = "MAME";

struct CIdentifyOptions {
    std::vector<std::filesystem::path> paths;      // identify: image files, or folders of them
    std::vector<std::filesystem::path> knownFiles; // rows added to the built-in table
    bool bStrict = false;                          // a warning or unknown ROM sets the status
    std::filesystem::path mameDir;                 // empty: no MAME set written
    std::string strMachine;                        // the MAME set's machine, among several
};

ExitCode RunIdentify(const CIdentifyOptions& options, CConsole& console);

// The report on the blocks doc holds, and the MAME set when mameDir is set.
ExitCode ReportDump(const CVeltrinDoc& doc, const CKnownRomTable& table,
                    const CIdentifyOptions& options, CConsole& console);
