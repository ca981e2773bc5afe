#pragma once
// Prints what a dump is: per ROM area its CRC32 and the known dump it
// matches, then the machine, then the warnings of the sanity checks.

#include "cli/Console.h"
#include "dump/DumpReport.h"

// The identification on the console's output, the warnings as messages.
CDumpReport PrintDumpReport(const CVeltrinDoc& doc, const CKnownRomTable& table, CConsole& console);
