#include "rom/RomIdentify.h"

#include "rom/AreaBytes.h"

#include <algorithm>
#include <optional>
#include <set>

namespace {

constexpr RomArea AREA_SUB = 6;

bool Contains(const std::vector<std::string>& names, const std::string& strName) {
    return std::find(names.begin(), names.end(), strName) != names.end();
}

CAreaIdentity IdentifyArea(const CVeltrinDoc& doc, RomArea area, const CKnownRomTable& table,
                           const RomHashFunction& fnHash) {
    CAreaIdentity identity;
    identity.nArea = area;
    const std::optional<ByteVector> bytes = GetAreaBytes(doc, area);
    if (!bytes) {
        return identity;
    }
    identity.bPresent = true;
    identity.hash = fnHash(*bytes);
    identity.bBlank = std::all_of(bytes->begin(), bytes->end(),
                                  [&](std::uint8_t b) { return b == bytes->front(); });
    if (identity.bBlank) {
        return identity;
    }
    std::optional<CRomHash> smallDiskHash;
    for (const CKnownRom& row : table.GetRows()) {
        if (GetKnownRomArea(row) != area) {
            continue;
        }
        const CRomHash known{row.nCrc32, row.strSha1};
        if (row.nLength == bytes->size()) {
            if (identity.hash == known) {
                identity.matches.push_back(row);
            }
        } else if (area == AREA_SUB && row.nLength == SMALL_DISK_ROM_SIZE) {
            if (!smallDiskHash) {
                smallDiskHash = fnHash(std::span(*bytes).first(SMALL_DISK_ROM_SIZE));
            }
            if (*smallDiskHash == known) {
                identity.matches.push_back(row);
            }
        }
    }
    return identity;
}

} // namespace

std::vector<std::string> GetKnownMachines(const CKnownRomTable& table) {
    std::vector<std::string> machines;
    for (const CKnownRom& row : table.GetRows()) {
        if (!IsDeviceSetRow(row) && !Contains(machines, row.strMachine)) {
            machines.push_back(row.strMachine);
        }
    }
    return machines;
}

std::string GetMachineModel(const CKnownRomTable& table, const std::string& strMachine) {
    for (const CKnownRom& row : table.GetRows()) {
        if (row.strMachine == strMachine && !IsDeviceSetRow(row)) {
            return row.strModel;
        }
    }
    return {};
}

bool MachineHasArea(const CKnownRomTable& table, const std::string& strMachine, RomArea area) {
    return std::any_of(table.GetRows().begin(), table.GetRows().end(), [&](const CKnownRom& row) {
        return row.strMachine == strMachine && !IsDeviceSetRow(row) && GetKnownRomArea(row) == area;
    });
}

CDumpIdentity IdentifyDump(const CVeltrinDoc& doc, const CKnownRomTable& table,
                           const RomHashFunction& fnHash) {
    CDumpIdentity identity;
    std::vector<std::string> candidates = GetKnownMachines(table);
    for (RomArea area = 0; area < ROM_AREA_COUNT; ++area) {
        CAreaIdentity areaIdentity = IdentifyArea(doc, area, table, fnHash);
        std::set<std::string> machines;
        for (const CKnownRom& row : areaIdentity.matches) {
            if (!IsDeviceSetRow(row)) {
                machines.insert(row.strMachine);
            }
        }
        // An area that matched only a device's set, or nothing, decides nothing.
        if (!machines.empty()) {
            identity.bAnyMachineMatch = true;
            std::erase_if(candidates,
                          [&](const std::string& strName) { return !machines.contains(strName); });
        }
        identity.areas.push_back(std::move(areaIdentity));
    }
    if (identity.bAnyMachineMatch) {
        identity.machines = std::move(candidates);
    }
    return identity;
}

bool IsUnknownRom(const CDumpIdentity& identity, const CAreaIdentity& area,
                  const CKnownRomTable& table) {
    if (!area.bPresent || area.bBlank || !area.matches.empty()) {
        return false;
    }
    const std::vector<std::string> machines =
        identity.machines.empty() ? GetKnownMachines(table) : identity.machines;
    return std::any_of(machines.begin(), machines.end(), [&](const std::string& strMachine) {
        return MachineHasArea(table, strMachine, area.nArea);
    });
}

std::string DescribeMixedSet(const CDumpIdentity& identity) {
    if (!identity.bAnyMachineMatch || !identity.machines.empty()) {
        return {};
    }
    std::string strText;
    for (const CAreaIdentity& area : identity.areas) {
        std::vector<std::string> machines;
        for (const CKnownRom& row : area.matches) {
            if (!IsDeviceSetRow(row) && !Contains(machines, row.strMachine)) {
                machines.push_back(row.strMachine);
            }
        }
        if (machines.empty()) {
            continue;
        }
        strText += std::string(strText.empty() ? "" : ", ") + GetAreaLabel(area.nArea) + " (";
        for (std::size_t i = 0; i < machines.size(); ++i) {
            strText += (i == 0 ? "" : ", ") + machines[i];
        }
        strText += ")";
    }
    return strText;
}
