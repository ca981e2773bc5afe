/*
 * Turns the identification of a dump into data ready to show. IdentifyDump runs first, and the
 * area reports, the machine names, the mixed set and the MAME plan all draw on its one result,
 * while the sanity warnings come from the document itself. Each area's matching table rows are
 * folded into groups, and an area without a match gets a reason that depends on the whole
 * identity.
 */
#include "dump/DumpReport.h"

#include "dump/FileDigest.h"
#include "rom/MameSet.h"

#include <algorithm>

namespace {

constexpr RomArea AREA_SUB = 6;

// The same file of several sets (kanji1.rom) in one group, and the
// machines carrying a disk ROM in one.
std::vector<CMatchGroup> GroupMatches(const CKnownRomTable& table, const CAreaIdentity& area) {
    std::vector<CMatchGroup> groups;
    for (const CKnownRom& row : area.matches) {
        const bool bCarried = IsCarriedDiskRomRow(row);
        const bool bFirst2Kb = area.nArea == AREA_SUB && row.nLength == SMALL_DISK_ROM_SIZE;
        // Two kinds of key: carried disk ROMs are told apart only by the 2 KB flag, other rows by
        // file and note. Rows for kanji1.rom with the same note from sets alpha and beta thus give
        // one group with both sets, while a differing note starts a second group.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const CMatchGroup& group) {
            return bCarried ? group.bCarriedDiskRom && group.bFirst2Kb == bFirst2Kb
                            : !group.bCarriedDiskRom && group.strFile == row.strFile &&
                                  group.strNote == row.strNote;
        });
        if (it == groups.end()) {
            CMatchGroup group;
            group.bCarriedDiskRom = bCarried;
            group.bFirst2Kb = bFirst2Kb;
            if (!bCarried) {
                group.strFile = row.strFile;
                group.strNote = row.strNote;
            }
            groups.push_back(std::move(group));
            // push_back may have moved the vector's storage, so the iterator is taken anew before
            // it is used.
            it = groups.end() - 1;
        }
        it->sets.push_back(row.strMachine);
    }
    // The model is looked up only after all rows are placed, since a group with one set may still
    // gain another until then.
    for (CMatchGroup& group : groups) {
        if (group.sets.size() == 1) {
            group.strModel = GetMachineModel(table, group.sets.front());
        }
    }
    return groups;
}

CAreaReport MakeAreaReport(const CKnownRomTable& table, const CDumpIdentity& identity,
                           const CAreaIdentity& area) {
    CAreaReport report;
    report.nArea = area.nArea;
    report.strLabel = GetAreaLabel(area.nArea);
    report.bPresent = area.bPresent;
    report.bBlank = area.bBlank;
    report.nCrc32 = area.hash.nCrc32;
    report.matches = GroupMatches(table, area);
    // The whole identity is passed along because the reason for a missing match depends on the
    // machines the dump points to, not on this area alone.
    if (area.bPresent && !area.bBlank && area.matches.empty()) {
        report.nNoMatch = IsUnknownRom(identity, area, table) ? NoMatchKind::UnknownRom
                                                              : NoMatchKind::SetListsNone;
    }
    return report;
}

} // namespace

// Given to IdentifyDump as its hash function, which leaves the identification itself free of any
// hashing library.
CRomHash HashRom(std::span<const std::uint8_t> bytes) {
    return {Crc32Of(bytes), Sha1Of(bytes)};
}

CDumpReport MakeDumpReport(const CVeltrinDoc& doc, const CKnownRomTable& table) {
    CDumpReport report;
    report.identity = IdentifyDump(doc, table, HashRom);
    for (const CAreaIdentity& area : report.identity.areas) {
        report.areas.push_back(MakeAreaReport(table, report.identity, area));
        // back() is the report just added, so the labels are collected in area order.
        if (report.areas.back().nNoMatch == NoMatchKind::UnknownRom) {
            report.unknownAreas.push_back(report.areas.back().strLabel);
        }
    }
    for (const std::string& strMachine : report.identity.machines) {
        report.machines.push_back({strMachine, GetMachineModel(table, strMachine)});
    }
    report.bAnyMachineMatch = report.identity.bAnyMachineMatch;
    report.strMixedSet = DescribeMixedSet(report.identity);
    report.warnings = CheckDumpSanity(doc);
    CMameSetPlan plan;
    std::string strError; // with one machine there is no choice to refuse
    // With no machine or several, the && keeps the plan from being tried and mameMissing stays
    // empty; an empty list therefore means a complete set only when there is exactly one machine
    // and the plan succeeded.
    if (report.identity.machines.size() == 1 &&
        PlanMameSet(doc, table, report.identity, {}, plan, strError)) {
        report.mameMissing = std::move(plan.missing);
    }
    return report;
}
