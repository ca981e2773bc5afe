#pragma once
// The ROM files of one machine's set for the MAME emulator, laid out from a
// dump: the emulator's file names, the set folders they go into, and what the
// set needs that no block of the PC-8801 gives.

#include "rom/RomIdentify.h"

#include <filesystem>
#include <string>
#include <vector>

struct CMameFile {
    std::filesystem::path relPath; // "<set>/<file>"
    ByteVector bytes;
    bool bKnownDump = false; // the bytes are the ROM the table lists under this name
};

// Why a file of the set is not among those the dump gives.
enum class MameMissingKind {
    DiskUnitUnknown, // the table does not say which disk unit strMachine has
    NoBlockGivesIt,  // no block of the PC-8801 holds that ROM (the character font)
    AreaAbsent,      // nArea is not in this dump
    AreaBlank,       // nArea reads as a ROM that is not there
};

struct CMameMissing {
    MameMissingKind nKind = MameMissingKind::NoBlockGivesIt;
    std::string strFile;    // "font.rom"; empty for DiskUnitUnknown
    std::string strRegion;  // "cgrom"; empty for DiskUnitUnknown
    RomArea nArea = 0;      // AreaAbsent, AreaBlank
    std::string strMachine; // DiskUnitUnknown
};

// "font.rom (cgrom): no block of the PC-8801 gives it": the line in English.
std::string DescribeMameMissing(const CMameMissing& missing);

struct CMameSetPlan {
    std::string strMachine;
    std::vector<CMameFile> files;
    std::vector<CMameMissing> missing;
};

// Lays out the set of the one machine the identification names, or of
// strChosen (which must be one of those it names) when it names several.
// False, with strError giving the reason and naming the candidates, when no
// single machine can be chosen.
bool PlanMameSet(const CVeltrinDoc& doc, const CKnownRomTable& table, const CDumpIdentity& identity,
                 const std::string& strChosen, CMameSetPlan& plan, std::string& strError);
