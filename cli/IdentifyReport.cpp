#include "cli/IdentifyReport.h"

#include "dump/FileDigest.h"
#include "rom/DumpSanity.h"

#include <algorithm>
#include <ostream>

namespace {

constexpr RomArea AREA_SUB = 6;
constexpr std::size_t LABEL_WIDTH = 8;
// Where the second and later matches of an area line up under the first.
const std::string MATCH_INDENT(2 + LABEL_WIDTH + 16, ' ');

std::string JoinNames(const std::vector<std::string>& names) {
    std::string strText;
    for (const std::string& strName : names) {
        strText += (strText.empty() ? "" : ", ") + strName;
    }
    return strText;
}

// One line per ROM file the area matched; the same file of several sets
// (kanji1.rom) on one line, and the machines carrying a disk ROM on one.
std::vector<std::string> DescribeMatches(const CKnownRomTable& table, const CAreaIdentity& area) {
    struct CGroup {
        std::string strKey;
        std::string strText; // before the sets
        std::string strNote;
        std::vector<std::string> sets;
    };
    std::vector<CGroup> groups;
    for (const CKnownRom& row : area.matches) {
        const bool bCarried = IsCarriedDiskRomRow(row);
        const std::string strPart =
            area.nArea == AREA_SUB && row.nLength == SMALL_DISK_ROM_SIZE ? "first 2 KB: " : "";
        const std::string strKey = bCarried ? "\t" + strPart : row.strFile + "\t" + row.strNote;
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const CGroup& group) { return group.strKey == strKey; });
        if (it == groups.end()) {
            groups.push_back(
                {strKey,
                 strPart + (bCarried ? "the disk ROM carried by" : row.strFile + " of"),
                 bCarried ? std::string() : row.strNote,
                 {}});
            it = groups.end() - 1;
        }
        it->sets.push_back(row.strMachine);
    }
    std::vector<std::string> lines;
    for (const CGroup& group : groups) {
        std::string strLine = group.strText + " " + JoinNames(group.sets);
        const std::string strModel = GetMachineModel(table, group.sets.front());
        if (group.sets.size() == 1 && !strModel.empty()) {
            strLine += " (" + strModel + ")";
        }
        if (!group.strNote.empty()) {
            strLine += ", " + group.strNote;
        }
        lines.push_back(strLine);
    }
    return lines;
}

std::string DescribeUnmatched(const CKnownRomTable& table, const CDumpIdentity& identity,
                              const CAreaIdentity& area) {
    if (IsUnknownRom(identity, area, table)) {
        return "not a known dump";
    }
    return "not a known dump; the set of " + JoinNames(identity.machines) + " lists none";
}

void PrintMachine(const CKnownRomTable& table, const CDumpIdentity& identity, std::ostream& out) {
    std::vector<std::string> names;
    for (const std::string& strMachine : identity.machines) {
        names.push_back(GetMachineModel(table, strMachine) + " (MAME set " + strMachine + ")");
    }
    if (names.size() == 1) {
        out << "Machine: " << names.front() << "\n";
    } else if (!names.empty()) {
        out << "Machine: one of " << JoinNames(names) << "; no ROM of this dump tells them apart\n";
    } else if (identity.bAnyMachineMatch) {
        out << "Machine: no known machine has every ROM that matched; the areas point to "
               "different machines\n";
    } else {
        out << "Machine: unknown; no ROM of this dump matched a known machine's\n";
    }
}

} // namespace

CRomHash HashRom(std::span<const std::uint8_t> bytes) {
    return {Crc32Of(bytes), Sha1Of(bytes)};
}

CDumpReport PrintDumpReport(const CVeltrinDoc& doc, const CKnownRomTable& table,
                            CConsole& console) {
    CDumpReport report;
    report.identity = IdentifyDump(doc, table, HashRom);
    std::ostream& out = console.Out();
    std::vector<std::string> unknown;
    out << "ROM areas:\n";
    for (const CAreaIdentity& area : report.identity.areas) {
        std::string strLabel = GetAreaLabel(area.nArea);
        strLabel.resize(LABEL_WIDTH, ' ');
        out << "  " << strLabel;
        if (!area.bPresent) {
            out << "not in this dump\n";
            continue;
        }
        out << "crc32 " << FormatCrc32(area.hash.nCrc32) << "  ";
        if (area.bBlank) {
            out << "no ROM there (every byte the same), so no known dump\n";
            continue;
        }
        if (area.matches.empty()) {
            out << DescribeUnmatched(table, report.identity, area) << "\n";
            if (IsUnknownRom(report.identity, area, table)) {
                unknown.push_back(GetAreaLabel(area.nArea));
            }
            continue;
        }
        const std::vector<std::string> lines = DescribeMatches(table, area);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            out << (i == 0 ? "" : MATCH_INDENT) << lines[i] << "\n";
        }
    }
    PrintMachine(table, report.identity, out);
    if (!unknown.empty()) {
        out << JoinNames(unknown) << (unknown.size() == 1 ? " matches" : " match")
            << " no known dump: a revision the table lacks (add its row with --known FILE), "
               "or a bad dump (receive it again)\n";
    }
    out.flush();
    report.nUnknownRoms = static_cast<int>(unknown.size());
    if (const std::string strMixed = DescribeMixedSet(report.identity); !strMixed.empty()) {
        console.Message("warning: the areas are known dumps of different machines: " + strMixed +
                        ". A mixed set, not one machine's ROMs: blocks of two machines met in "
                        "one dump");
        ++report.nWarnings;
    }
    for (const CDumpWarning& warning : CheckDumpSanity(doc)) {
        console.Message("warning: " + warning.strText);
        ++report.nWarnings;
    }
    return report;
}
