#pragma once
// Tells what a dump is: each ROM area's bytes against the table of known good
// dumps, and the machines consistent with every area that matched.

#include "rom/KnownRomTable.h"
#include "rom/VeltrinDoc.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

// The figures the table lists for a ROM.
struct CRomHash {
    std::uint32_t nCrc32 = 0;
    std::string strSha1; // 40 lower-case hexadecimal digits
    bool operator==(const CRomHash&) const = default;
};
// The core has no hashing of its own; the front end passes it in.
using RomHashFunction = std::function<CRomHash(std::span<const std::uint8_t>)>;

// The early disk units hold a 2 KB ROM in the first 2 KB of the block.
inline constexpr std::size_t SMALL_DISK_ROM_SIZE = 0x800;

struct CAreaIdentity {
    RomArea nArea = 0;
    bool bPresent = false; // every block of the area is complete
    CRomHash hash;         // of the whole area
    // Every byte has one value: what a machine without the ROM reads. Such
    // an area matches no row, not even a listed dump of one value (the table
    // lists an all-FFh level 2 kanji ROM), since any machine could give it.
    bool bBlank = false;
    // Rows whose ROM the area's bytes are (for the disk unit's ROM, also rows
    // of 2 KB that its first 2 KB are), in table order.
    std::vector<CKnownRom> matches;
};

struct CDumpIdentity {
    std::vector<CAreaIdentity> areas; // all nine, in area order
    // The machines' set names consistent with every area that matched, in
    // table order; empty when none is, or when nothing matched.
    std::vector<std::string> machines;
    // Some area matched a ROM of a machine's set (not only a device's).
    bool bAnyMachineMatch = false;
};

CDumpIdentity IdentifyDump(const CVeltrinDoc& doc, const CKnownRomTable& table,
                           const RomHashFunction& fnHash);

// Every machine's set name, in table order (the disk unit's sets are not machines).
std::vector<std::string> GetKnownMachines(const CKnownRomTable& table);
// The model of a machine's set as the table names it; empty if unknown.
std::string GetMachineModel(const CKnownRomTable& table, const std::string& strMachine);
// The machine's set lists a ROM for the area (its own, or the disk ROM it carries).
bool MachineHasArea(const CKnownRomTable& table, const std::string& strMachine, RomArea area);

// A present area that matched nothing although one of the remaining machines
// (or, with none left, any machine) lists a ROM for it: a bad dump, or a
// revision the table lacks.
bool IsUnknownRom(const CDumpIdentity& identity, const CAreaIdentity& area,
                  const CKnownRomTable& table);

// Areas that are known dumps of machines no one machine joins: a mixed set
// (blocks of two machines in one dump). Each such area's label and its
// machines' set names, e.g. "N88 (alpha, beta), IE0 (beta)"; empty when the
// areas agree on a machine, or when none matched a machine's ROM.
std::string DescribeMixedSet(const CDumpIdentity& identity);
