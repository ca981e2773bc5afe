#pragma once
// Prints what a dump is: per ROM area its CRC32 and the known dump it
// matches, then the machine, then the warnings of the sanity checks.

#include "cli/Console.h"
#include "rom/RomIdentify.h"

#include <span>

// CRC32 and SHA-1 as the table of known dumps lists them.
CRomHash HashRom(std::span<const std::uint8_t> bytes);

struct CDumpReport {
    CDumpIdentity identity;
    int nWarnings = 0;
    int nUnknownRoms = 0; // present areas that are not a known dump, see IsUnknownRom
};

// The identification on the console's output, the warnings as messages.
CDumpReport PrintDumpReport(const CVeltrinDoc& doc, const CKnownRomTable& table, CConsole& console);
