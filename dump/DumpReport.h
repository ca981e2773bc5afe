#pragma once
// What a dump is, as data for a front end to show: per ROM area its CRC32
// and the known dumps it matches, the machine, the areas no known dump
// explains, and the warnings of the sanity checks.

#include "rom/DumpSanity.h"
#include "rom/MameSet.h"
#include "rom/RomIdentify.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// CRC32 and SHA-1 as the table of known dumps lists them.
CRomHash HashRom(std::span<const std::uint8_t> bytes);

// One ROM file an area's bytes are: the same file of several sets together,
// and the machines that carry one disk ROM together.
struct CMatchGroup {
    bool bCarriedDiskRom = false; // the disk ROM the sets' machines carry
    bool bFirst2Kb = false;       // the file is the first 2 KB of the disk unit's area
    std::string strFile;          // empty for a carried disk ROM
    std::string strNote;          // the table's note on the file; empty for a carried disk ROM
    std::vector<std::string> sets;
    std::string strModel; // with one set, its machine's model; else empty
};

// Why a present area that is not blank matched nothing.
enum class NoMatchKind {
    None,         // it matched, or it is absent or blank
    UnknownRom,   // a machine lists a ROM there: a revision the table lacks, or a bad dump
    SetListsNone, // the machines the dump fits list no ROM there
};

struct CAreaReport {
    RomArea nArea = 0;
    std::string strLabel; // "N88", "KANJI1"
    bool bPresent = false;
    bool bBlank = false; // every byte the same: no ROM there
    std::uint32_t nCrc32 = 0;
    std::vector<CMatchGroup> matches; // in table order of their first row
    NoMatchKind nNoMatch = NoMatchKind::None;
};

struct CMachineName {
    std::string strSet;   // the MAME set's name
    std::string strModel; // as the table names it
};

struct CDumpReport {
    CDumpIdentity identity;
    std::vector<CAreaReport> areas; // all nine, in area order
    // The machines consistent with every area that matched; with several,
    // no ROM of the dump tells them apart.
    std::vector<CMachineName> machines;
    // With no machine: some area matched a machine's ROM, so the areas point
    // to different machines (else nothing matched a machine's).
    bool bAnyMachineMatch = false;
    std::vector<std::string> unknownAreas; // labels of the UnknownRom areas
    // The areas that are known dumps of machines no one machine joins, with
    // their sets, "N88 (alpha, beta), IE0 (beta)"; empty unless a mixed set.
    std::string strMixedSet;
    std::vector<CDumpWarning> warnings; // the sanity checks', in area order
    // With one machine: what its MAME set needs that this dump does not give.
    std::vector<CMameMissing> mameMissing;

    bool IsMixedSet() const { return !strMixedSet.empty(); }
    // The mixed set counts as one warning, beside the sanity checks'.
    int CountWarnings() const { return static_cast<int>(warnings.size()) + (IsMixedSet() ? 1 : 0); }
};

CDumpReport MakeDumpReport(const CVeltrinDoc& doc, const CKnownRomTable& table);
