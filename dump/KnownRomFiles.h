#pragma once
// The table of known dumps both front ends identify with: the built-in rows
// and those of the files the user names (--known FILE).

#include "rom/KnownRomTable.h"

#include <filesystem>
#include <string>
#include <vector>

// The built-in table and the rows of knownFiles. False, with strError naming
// the file (and line) and the cause, when one cannot be read or parsed.
bool LoadKnownRoms(const std::vector<std::filesystem::path>& knownFiles, CKnownRomTable& table,
                   std::string& strError);
