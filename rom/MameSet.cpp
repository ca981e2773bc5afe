/*
 * Plans the files of one machine's set from a dump that has already been identified. PlanMameSet
 * settles the machine, gathers its rows and one row for the disk unit, and hands each to MakeFile,
 * which gives either a file with its bytes or an entry for the missing list. Nothing is written to
 * disk here.
 */
#include "rom/MameSet.h"

#include "rom/AreaBytes.h"

#include <algorithm>
#include <optional>

namespace {

std::string JoinNames(const std::vector<std::string>& names) {
    std::string strText;
    for (const std::string& strName : names) {
        strText += (strText.empty() ? "" : ", ") + strName;
    }
    return strText;
}

bool IsOneValue(const ByteVector& bytes) {
    // front() is reached only from within the loop, so an empty vector gives true without reading
    // anything.
    return std::all_of(bytes.begin(), bytes.end(),
                       [&](std::uint8_t b) { return b == bytes.front(); });
}

// The disk unit's ROM: the row of the disk unit's set that the dump matched,
// else the one whose bytes the machine is listed as carrying.
std::optional<CKnownRom> FindDiskRomRow(const CKnownRomTable& table, const CDumpIdentity& identity,
                                        const std::string& strMachine) {
    // Area 6 is the disk ROM in GetKnownRomArea's numbering. A carried row can match here too, but
    // it is passed over because it does not name the disk unit's set.
    for (const CKnownRom& row : identity.areas[6].matches) {
        if (IsDeviceSetRow(row)) {
            return row;
        }
    }
    // With no device row matched, the digest links two rows: the machine's carried row gives a
    // SHA-1, and the device row with the same SHA-1 gives the set and file name. This follows the
    // table, not the bytes that were read.
    for (const CKnownRom& carried : table.GetRows()) {
        if (carried.strMachine != strMachine || !IsCarriedDiskRomRow(carried)) {
            continue;
        }
        for (const CKnownRom& row : table.GetRows()) {
            if (IsDeviceSetRow(row) && GetKnownRomArea(row) && row.strSha1 == carried.strSha1) {
                return row;
            }
        }
    }
    return std::nullopt;
}

// One file of the set from its area's bytes; false, with the entry for the
// missing list, when the dump does not give it.
bool MakeFile(const CVeltrinDoc& doc, const CDumpIdentity& identity, const CKnownRom& row,
              CMameFile& file, CMameMissing& missing) {
    // Filled in before any test, so that a failing return has only the kind and the area to add.
    missing.strFile = row.strFile;
    missing.strRegion = row.strRegion;
    const std::optional<RomArea> area = GetKnownRomArea(row);
    if (!area) {
        missing.nKind = MameMissingKind::NoBlockGivesIt;
        return false;
    }
    missing.nArea = *area;
    std::optional<ByteVector> bytes = GetAreaBytes(doc, *area);
    if (!bytes) {
        missing.nKind = MameMissingKind::AreaAbsent;
        return false;
    }
    // The entire area is tested before it is cut to the row's length, so a start of one repeated
    // value is accepted if later bytes differ.
    if (IsOneValue(*bytes)) {
        missing.nKind = MameMissingKind::AreaBlank;
        return false;
    }
    // For a 2 KiB row, 8 KiB of area bytes are cut to the first 2048. The minimum keeps a longer
    // row from padding the file with zeros.
    bytes->resize(std::min<std::size_t>(bytes->size(), row.nLength));
    const std::vector<CKnownRom>& matches = identity.areas[*area].matches;
    file.relPath = std::filesystem::path(row.strMachine) / row.strFile;
    // A file is laid out whether or not it matched. The flag is set only if this row's own digest
    // and length are among the area's matches; a match with a different ROM leaves it false.
    file.bKnownDump = std::any_of(matches.begin(), matches.end(), [&](const CKnownRom& match) {
        return match.strSha1 == row.strSha1 && match.nLength == row.nLength;
    });
    file.bytes = std::move(*bytes);
    return true;
}

// strChosen can only pick among the candidates: a name outside the list is refused even when a
// single machine fits.
bool ChooseMachine(const CDumpIdentity& identity, const std::string& strChosen,
                   std::string& strMachine, std::string& strError) {
    if (identity.machines.empty()) {
        strError = identity.bAnyMachineMatch
                       ? "no known machine has every ROM of this dump (the areas that matched "
                         "point to different machines)"
                       : "no ROM of this dump matched a known machine's";
        return false;
    }
    if (!strChosen.empty()) {
        if (std::find(identity.machines.begin(), identity.machines.end(), strChosen) ==
            identity.machines.end()) {
            strError = "--machine " + strChosen + " does not fit this dump; it fits " +
                       JoinNames(identity.machines);
            return false;
        }
        strMachine = strChosen;
        return true;
    }
    if (identity.machines.size() > 1) {
        strError = "the dump fits several machines: " + JoinNames(identity.machines) +
                   "; choose one with --machine NAME";
        return false;
    }
    strMachine = identity.machines.front();
    return true;
}

} // namespace

std::string DescribeMameMissing(const CMameMissing& missing) {
    const std::string strName = missing.strFile + " (" + missing.strRegion + ")";
    switch (missing.nKind) {
    case MameMissingKind::DiskUnitUnknown:
        return "the disk unit's ROM: the table does not say which disk unit " + missing.strMachine +
               " has";
    case MameMissingKind::NoBlockGivesIt:
        return strName + ": no block of the PC-8801 gives it";
    case MameMissingKind::AreaAbsent:
        return strName + ": " + GetAreaLabel(missing.nArea) + " is not in this dump";
    case MameMissingKind::AreaBlank:
        return strName + ": " + GetAreaLabel(missing.nArea) + " reads as a ROM that is not there";
    }
    return strName;
}

bool PlanMameSet(const CVeltrinDoc& doc, const CKnownRomTable& table, const CDumpIdentity& identity,
                 const std::string& strChosen, CMameSetPlan& plan, std::string& strError) {
    // Built apart and moved out at the end, so a refusal leaves the caller's plan as it was.
    CMameSetPlan result;
    if (!ChooseMachine(identity, strChosen, result.strMachine, strError)) {
        return false;
    }
    std::vector<CKnownRom> rows;
    for (const CKnownRom& row : table.GetRows()) {
        // The carried row is left out because its file belongs in the disk unit's folder; the row
        // found by FindDiskRomRow stands in for it.
        if (row.strMachine == result.strMachine && !IsDeviceSetRow(row) &&
            !IsCarriedDiskRomRow(row)) {
            rows.push_back(row);
        }
    }
    if (const std::optional<CKnownRom> diskRow =
            FindDiskRomRow(table, identity, result.strMachine)) {
        rows.push_back(*diskRow);
    } else {
        CMameMissing missing;
        missing.nKind = MameMissingKind::DiskUnitUnknown;
        missing.strMachine = result.strMachine;
        result.missing.push_back(std::move(missing));
    }
    for (const CKnownRom& row : rows) {
        CMameFile file;
        CMameMissing missing;
        if (MakeFile(doc, identity, row, file, missing)) {
            result.files.push_back(std::move(file));
        } else {
            result.missing.push_back(std::move(missing));
        }
    }
    plan = std::move(result);
    return true;
}
