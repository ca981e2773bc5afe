#pragma once
// Writes the MAME set of an identified dump into set folders under a folder,
// each file safely, and says what it wrote and what the set still needs.

#include "dump/FileDigest.h"
#include "rom/MameSet.h"
#include "rom/RomIdentify.h"

#include <filesystem>
#include <string>
#include <vector>

enum class MameSetOutcome {
    Written,   // every file the dump gives is written
    Refused,   // no single machine can be chosen; nothing written
    FileError, // a folder or file could not be written; the files before it are
};

struct CWrittenMameFile {
    std::filesystem::path path; // dir/<set>/<file>
    CFileDigest digest;
    bool bKnownDump = false; // else MAME will report a wrong checksum for it
};

struct CMameSetResult {
    MameSetOutcome nOutcome = MameSetOutcome::Written;
    std::string strMachine;              // the set's name; empty when Refused
    std::string strModel;                // the machine's model as the table names it
    std::vector<CWrittenMameFile> files; // in the order written
    // What the set needs and this dump does not give.
    std::vector<CMameMissing> missing;
    // Refused: why, naming the machines it could be.
    std::string strRefusal;
    // FileError: the file that could not be written, and why (the system's
    // error text, or the folder it would have left).
    std::filesystem::path failedPath;
    std::string strCause;
};

// dir/<set>/<file> for each file the dump gives, strMachine choosing among
// several machines the identification names.
CMameSetResult WriteMameSet(const CVeltrinDoc& doc, const CKnownRomTable& table,
                            const CDumpIdentity& identity, const std::filesystem::path& dir,
                            const std::string& strMachine);
