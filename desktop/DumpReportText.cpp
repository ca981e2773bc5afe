/*
 * Turns an identified dump, and the outcome of writing a MAME set from it, into lines worded by
 * the string table. Helpers name areas and blocks and join lists; the describing functions above
 * them return one line or append to a vector handed down by the caller. Both public reports share
 * the wording of the machine line and of the missing files, so the two read alike. No state is
 * kept between calls: the fields of the report or result alone choose the words.
 */
#include "desktop/DumpReportText.h"

#include "res/Resource.h"
#include "res/StringTable.h"
#include "rom/Utf8Path.h"

#include <cstdio>

namespace {

// Each area label is padded or cut to this many characters. MATCH_INDENT adds 16 for what follows
// the label: 6 for "crc32 ", 8 for the checksum and 2 for the closing spaces, so the two must
// change together.
constexpr std::size_t LABEL_WIDTH = 8;
// Where the second and later matches of an area line up under the first.
const std::string MATCH_INDENT(LABEL_WIDTH + 16, ' ');
const std::string LIST_INDENT(2, ' ');

// The comma goes in only once some text is there, so two names give "a, b" and an empty list gives
// an empty string.
std::string JoinNames(const std::vector<std::string>& names) {
    std::string strText;
    for (const std::string& strName : names) {
        strText += (strText.empty() ? "" : ", ") + strName;
    }
    return strText;
}

// Upper case with leading zeros: 0x705 in 4 digits gives "0705". nDigits is a minimum, so a wider
// value is not cut to it.
std::string Hex(unsigned nValue, int nDigits) {
    char sz[16];
    std::snprintf(sz, sizeof sz, "%0*X", nDigits, nValue);
    return sz;
}

// "N (0100-0103)", or "IE2 (0400)" for a one-block area.
std::string NameArea(RomArea area) {
    // Block indexes start at 0, so an area of four blocks runs from index 0 to 3 and reads
    // "0100-0103". The count must be at least 1: 0 would wrap to 255 in the cast.
    const RomBlockCode nFirst = MakeBlockCode(area, 0);
    const RomBlockCode nLast =
        MakeBlockCode(area, static_cast<std::uint8_t>(GetAreaBlockCount(area) - 1));
    return std::string(GetAreaLabel(area)) + " (" + FormatBlockRange(nFirst, nLast) + ")";
}

// "KANJI1 (0705)".
std::string NameBlock(RomBlockCode nCode) {
    return std::string(GetAreaLabel(GetBlockArea(nCode))) + " (" + Hex(nCode, 4) + ")";
}

// Built from the inside out: sets, model, file, note. The first-2KB wording comes last because it
// wraps the whole phrase, note included. The carried disk ROM wording is given no file name.
std::string DescribeMatch(const CMatchGroup& group) {
    std::string strSets = JoinNames(group.sets);
    if (!group.strModel.empty()) {
        strSets += " (" + group.strModel + ")";
    }
    std::string strMatch = group.bCarriedDiskRom
                               ? FormatResString(IDS_MATCH_CARRIED_DISK, {strSets})
                               : FormatResString(IDS_MATCH_FILE, {strSets, group.strFile});
    if (!group.strNote.empty()) {
        strMatch += ", " + group.strNote;
    }
    return group.bFirst2Kb ? FormatResString(IDS_MATCH_FIRST_2KB, {strMatch}) : strMatch;
}

// The tests run from least to most known, and each early return leaves out what would mean
// nothing: an absent area shows no checksum, and a blank one is not looked up among the matches.
// Past the switch there is one line per match.
void DescribeArea(const CDumpReport& report, const CAreaReport& area,
                  std::vector<std::string>& lines) {
    std::string strLine = area.strLabel;
    // "KANJI1" gets two spaces here. A label of 8 characters or more would touch the "crc32" after
    // it.
    strLine.resize(LABEL_WIDTH, ' ');
    if (!area.bPresent) {
        lines.push_back(strLine + FormatResString(IDS_AREA_ABSENT));
        return;
    }
    strLine += "crc32 " + FormatCrc32(area.nCrc32) + "  ";
    if (area.bBlank) {
        lines.push_back(strLine + FormatResString(IDS_AREA_BLANK));
        return;
    }
    switch (area.nNoMatch) {
    case NoMatchKind::UnknownRom:
        lines.push_back(strLine + FormatResString(IDS_AREA_UNKNOWN));
        return;
    case NoMatchKind::SetListsNone:
        lines.push_back(
            strLine + FormatResString(IDS_AREA_NOT_IN_SET, {JoinNames(report.identity.machines)}));
        return;
    case NoMatchKind::None:
        break;
    }
    for (std::size_t i = 0; i < area.matches.size(); ++i) {
        lines.push_back((i == 0 ? strLine : MATCH_INDENT) + DescribeMatch(area.matches[i]));
    }
}

// The kind decides which fields of the warning are read: an area, a block, a byte value, a period
// or a second area. A kind without a case of its own is shown by the text it carries.
std::string DescribeWarning(const CDumpWarning& warning) {
    switch (warning.nKind) {
    case DumpWarningKind::SameByteArea:
        return FormatResString(IDS_WARN_SAME_BYTE,
                               {NameArea(warning.nArea), Hex(warning.nValue, 2)});
    case DumpWarningKind::SameByteBlock:
        return FormatResString(IDS_WARN_SAME_BYTE,
                               {NameBlock(warning.nBlock), Hex(warning.nValue, 2)});
    case DumpWarningKind::NoLevel2Kanji:
        return FormatResString(IDS_WARN_NO_LEVEL2_KANJI, {NameArea(warning.nArea)});
    case DumpWarningKind::Mirrored:
        return FormatResString(IDS_WARN_MIRRORED,
                               {NameArea(warning.nArea), std::to_string(warning.nPeriod)});
    case DumpWarningKind::IdenticalBanks:
    case DumpWarningKind::IdenticalBasics:
        return FormatResString(IDS_WARN_IDENTICAL,
                               {NameArea(warning.nArea), NameArea(warning.nOtherArea)});
    }
    return warning.strText;
}

std::string DescribeMissing(const CMameMissing& missing) {
    const std::string strName = missing.strFile + " (" + missing.strRegion + "): ";
    switch (missing.nKind) {
    // This line speaks of the machine rather than of one file, so strName is not used.
    case MameMissingKind::DiskUnitUnknown:
        return FormatResString(IDS_MAME_NO_DISK_UNIT, {missing.strMachine});
    case MameMissingKind::NoBlockGivesIt:
        return strName + FormatResString(IDS_MAME_NO_BLOCK);
    case MameMissingKind::AreaAbsent:
        return strName + GetAreaLabel(missing.nArea) + ": " + FormatResString(IDS_AREA_ABSENT);
    case MameMissingKind::AreaBlank:
        return strName + GetAreaLabel(missing.nArea) + ": " + FormatResString(IDS_AREA_BLANK);
    }
    return strName;
}

void DescribeMissingList(const std::vector<CMameMissing>& missing,
                         std::vector<std::string>& lines) {
    // Without this the heading would stand over an empty list.
    if (missing.empty()) {
        return;
    }
    lines.push_back(FormatResString(IDS_MAME_LACKS));
    for (const CMameMissing& entry : missing) {
        lines.push_back(LIST_INDENT + DescribeMissing(entry));
    }
}

} // namespace

// Named machines come first, and the mixed set is considered only when there are none. Exactly one
// machine is also the condition under which CIdentifyContent offers to write a set.
std::string DescribeMachine(const CDumpReport& report) {
    if (report.machines.size() == 1) {
        return FormatResString(IDS_MACHINE_ONE,
                               {report.machines.front().strModel, report.machines.front().strSet});
    }
    if (!report.machines.empty()) {
        std::vector<std::string> names;
        for (const CMachineName& machine : report.machines) {
            names.push_back(machine.strModel + " (" + machine.strSet + ")");
        }
        return FormatResString(IDS_MACHINE_SEVERAL, {JoinNames(names)});
    }
    if (report.IsMixedSet()) {
        return FormatResString(IDS_MACHINE_MIXED, {report.strMixedSet});
    }
    return FormatResString(IDS_MACHINE_UNKNOWN);
}

// The machine line is added whatever the report holds, so the result has at least one line even
// for a report without areas.
std::vector<std::string> DescribeDumpReport(const CDumpReport& report) {
    std::vector<std::string> lines;
    for (const CAreaReport& area : report.areas) {
        DescribeArea(report, area, lines);
    }
    lines.push_back(DescribeMachine(report));
    for (const CDumpWarning& warning : report.warnings) {
        lines.push_back(DescribeWarning(warning));
    }
    DescribeMissingList(report.mameMissing, lines);
    return lines;
}

std::vector<std::string> DescribeMameSetResult(const CDumpReport& report,
                                               const CMameSetResult& result,
                                               const std::filesystem::path& dir) {
    // Nothing was written, so the machine line stands alone as the reason.
    if (result.nOutcome == MameSetOutcome::Refused) {
        return {DescribeMachine(report)};
    }
    const bool bFailed = result.nOutcome == MameSetOutcome::FileError;
    // A failure is headed as one, its error first, then what was written before it.
    std::vector<std::string> lines{
        FormatResString(bFailed ? IDS_MAME_NOT_WRITTEN : IDS_MAME_WRITTEN,
                        {result.strMachine + " (" + result.strModel + ")", PathToUtf8(dir)})};
    if (bFailed) {
        lines.push_back(
            FormatResString(IDS_MAME_FILE_ERROR, {PathToUtf8(result.failedPath), result.strCause}));
        if (!result.files.empty()) {
            lines.push_back(LoadResString(IDS_MAME_WRITTEN_BEFORE));
        }
    }
    // The path is made relative by comparing text, without touching the disk: "out/set/a.rom"
    // under "out" shows as "set/a.rom". After a failure these are the files finished before it.
    for (const CWrittenMameFile& file : result.files) {
        std::string strLine = LIST_INDENT + PathToUtf8(file.path.lexically_relative(dir)) +
                              "  crc32 " + FormatCrc32(file.digest.nCrc32);
        if (!file.bKnownDump) {
            strLine += "  " + FormatResString(IDS_AREA_UNKNOWN);
        }
        lines.push_back(strLine);
    }
    // After an error the list of missing files is left out, and the message keeps to the failure.
    if (!bFailed) {
        DescribeMissingList(result.missing, lines);
    }
    return lines;
}

// The ellipsis goes first, then one mnemonic in either style.
std::string StripButtonText(std::string strText) {
    if (strText.ends_with("...")) {
        strText.resize(strText.size() - 3);
    }
    const std::size_t nMnemonic = strText.find("(&");
    // The bound check keeps the look at the closing bracket inside the text. In "Save(&S)" the
    // "(&" is at 4 and the bracket at 7, so 4 characters go and "Save" is left. A "(&" not closed
    // this way loses only its ampersand below.
    if (nMnemonic != std::string::npos && nMnemonic + 3 < strText.size() &&
        strText[nMnemonic + 3] == ')') {
        strText.erase(nMnemonic, 4);
    } else if (const std::size_t nAmpersand = strText.find('&'); nAmpersand != std::string::npos) {
        strText.erase(nAmpersand, 1); // English marks the letter itself
    }
    return strText;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string strText;
    for (const std::string& strLine : lines) {
        // The break depends on the text so far, not on the index: an empty line at the start
        // vanishes, while one between others is kept.
        strText += (strText.empty() ? "" : "\n") + strLine;
    }
    return strText;
}
