#pragma once
// Writes the MAME set of an identified dump into set folders under a folder,
// each file safely, and lists what the set still needs.

#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "rom/RomIdentify.h"

#include <filesystem>
#include <string>

// dir/<set>/<file> for each file the dump gives, listed with size, CRC32 and
// SHA-1. Refused (NotIdentified, nothing written) when no single machine can
// be chosen; File when a folder or file cannot be written.
ExitCode WriteMameSet(const CVeltrinDoc& doc, const CKnownRomTable& table,
                      const CDumpIdentity& identity, const std::filesystem::path& dir,
                      const std::string& strMachine, CConsole& console);
