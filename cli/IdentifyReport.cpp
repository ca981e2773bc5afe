#include "cli/IdentifyReport.h"

#include "dump/FileDigest.h"

#include <ostream>

namespace {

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

std::string DescribeMatch(const CMatchGroup& group) {
    std::string strLine = group.bFirst2Kb ? "first 2 KB: " : "";
    if (group.bCarriedDiskRom) {
        strLine += "the disk ROM carried by ";
    } else {
        strLine += group.strFile;
        strLine += " of ";
    }
    strLine += JoinNames(group.sets);
    if (!group.strModel.empty()) {
        strLine += " (" + group.strModel + ")";
    }
    if (!group.strNote.empty()) {
        strLine += ", " + group.strNote;
    }
    return strLine;
}

void PrintArea(const CDumpReport& report, const CAreaReport& area, std::ostream& out) {
    std::string strLabel = area.strLabel;
    strLabel.resize(LABEL_WIDTH, ' ');
    out << "  " << strLabel;
    if (!area.bPresent) {
        out << "not in this dump\n";
        return;
    }
    out << "crc32 " << FormatCrc32(area.nCrc32) << "  ";
    if (area.bBlank) {
        out << "no ROM there (every byte the same), so no known dump\n";
        return;
    }
    switch (area.nNoMatch) {
    case NoMatchKind::UnknownRom:
        out << "not a known dump\n";
        return;
    case NoMatchKind::SetListsNone:
        out << "not a known dump; the set of " << JoinNames(report.identity.machines)
            << " lists none\n";
        return;
    case NoMatchKind::None:
        break;
    }
    for (std::size_t i = 0; i < area.matches.size(); ++i) {
        out << (i == 0 ? "" : MATCH_INDENT) << DescribeMatch(area.matches[i]) << "\n";
    }
}

void PrintMachine(const CDumpReport& report, std::ostream& out) {
    std::vector<std::string> names;
    for (const CMachineName& machine : report.machines) {
        names.push_back(machine.strModel + " (MAME set " + machine.strSet + ")");
    }
    if (names.size() == 1) {
        out << "Machine: " << names.front() << "\n";
    } else if (!names.empty()) {
        out << "Machine: one of " << JoinNames(names) << "; no ROM of this dump tells them apart\n";
    } else if (report.bAnyMachineMatch) {
        out << "Machine: no known machine has every ROM that matched; the areas point to "
               "different machines\n";
    } else {
        out << "Machine: unknown; no ROM of this dump matched a known machine's\n";
    }
}

} // namespace

CDumpReport PrintDumpReport(const CVeltrinDoc& doc, const CKnownRomTable& table,
                            CConsole& console) {
    CDumpReport report = MakeDumpReport(doc, table);
    std::ostream& out = console.Out();
    out << "ROM areas:\n";
    for (const CAreaReport& area : report.areas) {
        PrintArea(report, area, out);
    }
    PrintMachine(report, out);
    if (!report.unknownAreas.empty()) {
        out << JoinNames(report.unknownAreas)
            << (report.unknownAreas.size() == 1 ? " matches" : " match")
            << " no known dump: a revision the table lacks (add its row with --known FILE), "
               "or a bad dump (receive it again)\n";
    }
    out.flush();
    if (report.IsMixedSet()) {
        console.Message(
            "warning: the areas are known dumps of different machines: " + report.strMixedSet +
            ". A mixed set, not one machine's ROMs: blocks of two machines met in "
            "one dump");
    }
    for (const CDumpWarning& warning : report.warnings) {
        console.Message("warning: " + warning.strText);
    }
    return report;
}
