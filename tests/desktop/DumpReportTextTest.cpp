// The desktop application's words for a dump's report and its MAME set:
// each kind of finding named with its area or block from the figures, the
// machine in each of its four cases, and the MAME set's outcomes.

#include "desktop/DumpReportText.h"
#include "res/ResLanguage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

// A report of nine absent areas and no machine, for each case to fill in.
CDumpReport EmptyReport() {
    CDumpReport report;
    for (RomArea area = 0; area < ROM_AREA_COUNT; ++area) {
        // The areas are appended in number order, so report.areas[nArea] is area nArea; Present
        // indexes the list on that ground.
        CAreaReport& entry = report.areas.emplace_back();
        entry.nArea = area;
        entry.strLabel = GetAreaLabel(area);
    }
    return report;
}

// Builds one finding with every field given, whether or not its kind uses them all. With
// NO_BLOCK_CODE the finding is about a whole area and the cases expect the area's span, as in "N
// (0100-0103)"; a block code such as 0x0705 is expected alone, as in "KANJI1 (0705)".
CDumpWarning Warning(DumpWarningKind nKind, RomArea nArea, RomArea nOtherArea, RomBlockCode nBlock,
                     std::uint8_t nValue, std::size_t nPeriod) {
    CDumpWarning warning;
    warning.nKind = nKind;
    warning.nArea = nArea;
    warning.nOtherArea = nOtherArea;
    warning.nBlock = nBlock;
    warning.nValue = nValue;
    warning.nPeriod = nPeriod;
    return warning;
}

// With strModel empty the expected line has no brackets after the set names, and with strNote
// empty nothing after the file. The flags for a carried disk ROM and for a match of the first 2 KB
// keep their defaults; a test that needs one sets it on the returned group.
CMatchGroup Match(std::string strFile, std::vector<std::string> sets, std::string strModel = {},
                  std::string strNote = {}) {
    CMatchGroup group;
    group.strFile = std::move(strFile);
    group.sets = std::move(sets);
    group.strModel = std::move(strModel);
    group.strNote = std::move(strNote);
    return group;
}

// Area nArea of report as present, with its CRC32.
CAreaReport& Present(CDumpReport& report, RomArea nArea, std::uint32_t nCrc32 = 0) {
    // The reference points into report.areas, so it holds only while no area is added; callers use
    // it at once to set matches, nNoMatch or bBlank.
    CAreaReport& area = report.areas[nArea];
    area.bPresent = true;
    area.nCrc32 = nCrc32;
    return area;
}

// Every entry has the same file, region and machine, so the expected lines differ by kind and area
// alone. The area shows in the lines for AreaAbsent and AreaBlank, where 1 reads "N"; the machine
// shows in the DiskUnitUnknown line, which names neither file nor region.
CMameMissing Missing(MameMissingKind nKind, RomArea nArea = 0) {
    CMameMissing missing;
    missing.nKind = nKind;
    missing.strFile = "n80.rom";
    missing.strRegion = "n80rom";
    missing.nArea = nArea;
    missing.strMachine = "alpha";
    return missing;
}

// One warning and the whole line expected for it; a line that merely contains pszLine does not
// match.
struct CWarningCase {
    const char* pszName;
    CDumpWarning warning;
    const char* pszLine;
};

// A span runs from an area's first block to its last: area 0 gives 0000-0003, while area 4 has a
// single block and gives 0400 alone. The byte is expected as two hex digits, so 0x00 reads 00h.
// The second area matters to the two kinds that compare areas, and the period to Mirrored, where
// 16384 is half of the 32768 bytes in area 0.
const CWarningCase WARNING_CASES[] = {
    {"area of one byte", Warning(DumpWarningKind::SameByteArea, 1, 0, NO_BLOCK_CODE, 0xFF, 0),
     "警告: N (0100-0103) は全バイト FFh でおさる。ROMがないか、バンクが切り替わってないでおさる"},
    {"one-block area of one byte",
     Warning(DumpWarningKind::SameByteArea, 4, 0, NO_BLOCK_CODE, 0x00, 0),
     "警告: IE2 (0400) は全バイト 00h でおさる。ROMがないか、バンクが切り替わってないでおさる"},
    {"block of one byte", Warning(DumpWarningKind::SameByteBlock, 7, 0, 0x0705, 0x5A, 0),
     "警告: KANJI1 (0705) は全バイト 5Ah でおさる。ROMがないか、バンクが切り替わってないでおさる"},
    {"no level 2 kanji", Warning(DumpWarningKind::NoLevel2Kanji, 8, 0, NO_BLOCK_CODE, 0xFF, 0),
     "警告: KANJI2 (0800-080F) は全バイト "
     "FFh。第2水準漢字ROMのない機種で、KANJI2.ROMは使えないでおさる"},
    {"mirrored halves", Warning(DumpWarningKind::Mirrored, 0, 0, NO_BLOCK_CODE, 0, 16384),
     "警告: N88 (0000-0003) は "
     "16384バイトごとに同じ内容でおさる。小さいROMの写しか、アドレス線の不良でおさる"},
    {"identical banks", Warning(DumpWarningKind::IdenticalBanks, 4, 2, NO_BLOCK_CODE, 0, 0),
     "警告: IE2 (0400) が IE0 (0200) と同じでおさる。切り替えが効いてないでおさる"},
    {"identical BASICs", Warning(DumpWarningKind::IdenticalBasics, 1, 0, NO_BLOCK_CODE, 0, 0),
     "警告: N (0100-0103) が N88 (0000-0003) と同じでおさる。切り替えが効いてないでおさる"},
};

} // namespace

TEST(DumpReportTextTest, EachWarningNamesItsAreaOrBlockAndTheByte) {
    for (const CWarningCase& c : WARNING_CASES) {
        // A fresh report for each case, so that the line of an earlier warning cannot satisfy a
        // later one.
        CDumpReport report = EmptyReport();
        report.warnings.push_back(c.warning);
        EXPECT_THAT(DescribeDumpReport(report), Contains(std::string(c.pszLine))) << c.pszName;
    }
}

// ElementsAre fixes the number and the order of the lines, so an area without data must still give
// its own line. A second match goes on a line of its own, indented by 24 columns: 8 for the padded
// label, 14 for "crc32 " with its eight digits, and 2 spaces.
TEST(DumpReportTextTest, AreasSayTheirMatchesOrWhyThereIsNone) {
    CDumpReport report = EmptyReport();
    // The set name alpha is expected twice beyond the matches: in the line of IE0, whose ROM that
    // set does not list, and in the machine line, which also gives the model.
    report.identity.machines = {"alpha"};
    report.machines = {{"alpha", "Alpha PC"}};
    Present(report, 0, 0x1a2b3c4d).matches = {
        Match("n88.rom", {"alpha"}, "Alpha PC", "version 1.0"),
        Match("n88.rom", {"beta", "gamma"})};
    // Two different reasons for having no match: the ROM is in no table, or the set of the machine
    // found has no such ROM. No CRC32 is given here, so both lines print 00000000.
    Present(report, 1).nNoMatch = NoMatchKind::UnknownRom;
    Present(report, 2).nNoMatch = NoMatchKind::SetListsNone;
    // No file name is given because the line for a carried disk ROM names only the sets that carry
    // it.
    CMatchGroup carried = Match("", {"alpha", "beta"});
    carried.bCarriedDiskRom = true;
    CMatchGroup first2Kb = Match("disk.rom", {"olddisk"});
    first2Kb.bFirst2Kb = true;
    // The short value 0xcafe shows that the CRC32 is padded with zeros to eight digits.
    Present(report, 6, 0xcafe).matches = {carried, first2Kb};
    // A blank area counts as present: its CRC32 is printed, but the reason given is that no ROM is
    // there, not that the dump is unknown.
    Present(report, 8).bBlank = true;
    EXPECT_THAT(
        DescribeDumpReport(report),
        ElementsAre(
            "N88     crc32 1a2b3c4d  alpha (Alpha PC) の n88.rom, version 1.0",
            "                        beta, gamma の n88.rom",
            "N       crc32 00000000  既知のダンプと一致しないでおさる(表にない版か、読み損ない)",
            "IE0     crc32 00000000  既知のダンプと一致しないでおさる(alpha "
            "のセットにはないROM)",
            "IE1     このダンプにはないでおさる", "IE2     このダンプにはないでおさる",
            "IE3     このダンプにはないでおさる",
            "SUB     crc32 0000cafe  alpha, beta が積むディスクROM",
            "                        先頭2KBが olddisk の disk.rom",
            "KANJI1  このダンプにはないでおさる",
            "KANJI2  crc32 00000000  ROMがないでおさる(全バイト同じ値)",
            "機種: Alpha PC (MAMEセット alpha)"));
}

// The same report in English: the figures land where English puts them.
TEST(DumpReportTextTest, AreasInEnglish) {
    CDumpReport report = EmptyReport();
    report.identity.machines = {"alpha"};
    report.machines = {{"alpha", "Alpha PC"}};
    Present(report, 0, 0x1a2b3c4d).matches = {
        Match("n88.rom", {"alpha"}, "Alpha PC", "version 1.0")};
    Present(report, 2).nNoMatch = NoMatchKind::SetListsNone;
    CMatchGroup carried = Match("", {"alpha", "beta"});
    carried.bCarriedDiskRom = true;
    CMatchGroup first2Kb = Match("disk.rom", {"olddisk"});
    first2Kb.bFirst2Kb = true;
    Present(report, 6, 0xcafe).matches = {carried, first2Kb};
    Present(report, 8).bBlank = true;
    // The language is shared by the whole program, and the other tests here expect Japanese. The
    // lines are therefore made between the two calls, and Japanese is back before anything is
    // compared.
    SetResLanguage(UiLanguage::English);
    const std::vector<std::string> lines = DescribeDumpReport(report);
    SetResLanguage(UiLanguage::Japanese);
    EXPECT_THAT(
        lines, ElementsAre("N88     crc32 1a2b3c4d  n88.rom of alpha (Alpha PC), version 1.0",
                           "N       not in this dump",
                           "IE0     crc32 00000000  not a known dump (the set of alpha lists none)",
                           "IE1     not in this dump", "IE2     not in this dump",
                           "IE3     not in this dump",
                           "SUB     crc32 0000cafe  the disk ROM carried by alpha, beta",
                           "                        first 2 KB: disk.rom of olddisk",
                           "KANJI1  not in this dump",
                           "KANJI2  crc32 00000000  no ROM there (every byte the same)",
                           "Machine: Alpha PC (MAME set alpha)"));
}

// The caption of what a button opens, in either language's way of marking
// the mnemonic.
TEST(DumpReportTextTest, StripButtonTextDropsTheMnemonicAndTheEllipsis) {
    // A mnemonic in brackets goes as a whole, while one inside a word loses only its ampersand:
    // "Write &MAME Set..." keeps the M. A caption that is nothing but a bracketed mnemonic becomes
    // empty, and one with neither mark comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"MAMEセットを書き出す(&M)...", "MAMEセットを書き出す"},
        {"Write &MAME Set...", "Write MAME Set"},
        {"閉じる", "閉じる"},
        {"Close", "Close"},
        {"(&M)", ""},
    };
    for (const auto& [pszButton, pszCaption] : cases) {
        EXPECT_EQ(StripButtonText(pszButton), pszCaption) << pszButton;
    }
}

// The line is chosen from the machine list and strMixedSet alone; the report's identity stays
// unset here. One machine is named with its set, several are listed as candidates, and an empty
// list reads as mixed or as unknown depending on whether strMixedSet has text.
TEST(DumpReportTextTest, TheMachineLineCoversOneSeveralMixedAndNone) {
    struct CCase {
        const char* pszName;
        std::vector<CMachineName> machines;
        std::string strMixedSet;
        const char* pszLine;
    };
    const CCase cases[] = {
        {"one", {{"alpha", "Alpha PC"}}, "", "機種: Alpha PC (MAMEセット alpha)"},
        {"several",
         {{"alpha", "Alpha PC"}, {"beta", "Beta PC"}},
         "",
         "機種: Alpha PC (alpha), Beta PC (beta) のどれか(このダンプでは見分けられないでおさる)"},
        {"mixed",
         {},
         "N88 (alpha), N (beta)",
         "機種: 不明。違う機種のROMが混ざっているでおさる: N88 (alpha), N (beta)"},
        {"none", {}, "", "機種: 不明(既知の機種のROMと一致しないでおさる)"},
    };
    for (const CCase& c : cases) {
        CDumpReport report = EmptyReport();
        report.machines = c.machines;
        report.strMixedSet = c.strMixedSet;
        EXPECT_EQ(DescribeMachine(report), c.pszLine) << c.pszName;
        // The same line must also stand in the full report, so the two functions cannot drift
        // apart.
        EXPECT_THAT(DescribeDumpReport(report), Contains(std::string(c.pszLine))) << c.pszName;
    }
}

TEST(DumpReportTextTest, WhatTheMameSetLacksIsListedUnderItsHeading) {
    CDumpReport report = EmptyReport();
    // The last two entries differ only in kind, so their lines must be told apart by the reason:
    // the area is not in the dump, or it is there but blank.
    report.mameMissing = {
        Missing(MameMissingKind::DiskUnitUnknown), Missing(MameMissingKind::NoBlockGivesIt),
        Missing(MameMissingKind::AreaAbsent, 1), Missing(MameMissingKind::AreaBlank, 1)};
    const std::vector<std::string> lines = DescribeDumpReport(report);
    // Five lines are the heading and one for each of the four entries. Stepping back from the end
    // is valid because the nine area lines come before them.
    const std::vector<std::string> tail(lines.end() - 5, lines.end());
    EXPECT_THAT(tail,
                ElementsAre("MAMEセットに足りないもの:",
                            "  ディスクユニットのROM: alpha のディスクユニットが表にないでおさる",
                            "  n80.rom (n80rom): PC-8801のブロックにはないROMでおさる",
                            "  n80.rom (n80rom): N: このダンプにはないでおさる",
                            "  n80.rom (n80rom): N: ROMがないでおさる(全バイト同じ値)"));
    // With nothing missing, the heading must not appear either.
    EXPECT_THAT(DescribeDumpReport(EmptyReport()), Not(Contains("MAMEセットに足りないもの:")));
}

// One result object is changed step by step, from a set written, through a failure with and
// without earlier files, to a refusal. Each step keeps what the one before it left, so the order
// of the blocks matters.
TEST(DumpReportTextTest, TheMameSetResultNamesFilesTheFailureOrTheMachine) {
    const fs::path dir = "/media/mame";
    CDumpReport report = EmptyReport();
    report.machines = {{"alpha", "Alpha PC"}, {"beta", "Beta PC"}};

    CMameSetResult result;
    result.strMachine = "alpha";
    result.strModel = "Alpha PC";
    // The last value of each entry says whether the file matches a known dump; the false one for
    // n80.rom is what adds the remark to its line.
    result.files = {{dir / "alpha" / "n88.rom", {32768, 0x1a2b3c4d, ""}, true},
                    {dir / "alpha" / "n80.rom", {32768, 0xdeadbeef, ""}, false}};
    result.missing = {Missing(MameMissingKind::NoBlockGivesIt)};
    // Each file by the system's own separator, as the user's file manager shows it.
    const std::string strN88 = (fs::path("alpha") / "n88.rom").string();
    // Written files are listed relative to the output folder, which the heading already names.
    const std::string strN80 = (fs::path("alpha") / "n80.rom").string();
    EXPECT_THAT(DescribeMameSetResult(report, result, dir),
                ElementsAre("MAMEセット alpha (Alpha PC) を /media/mame に書き出したでおさる:",
                            "  " + strN88 + "  crc32 1a2b3c4d",
                            "  " + strN80 +
                                "  crc32 deadbeef  "
                                "既知のダンプと一致しないでおさる(表にない版か、読み損ない)",
                            "MAMEセットに足りないもの:",
                            "  n80.rom (n80rom): PC-8801のブロックにはないROMでおさる"));

    // The missing entry is still in the result, yet the texts expected from here on do not list
    // it.
    result.nOutcome = MameSetOutcome::FileError;
    // The file that failed is no longer among those written, so only n88.rom remains to be
    // reported.
    result.files.pop_back();
    result.failedPath = dir / "alpha" / "n80.rom";
    result.strCause = "Permission denied";
    // A failure is never headed as written: the heading says so, the error follows.
    const std::string strFailedHeading =
        "MAMEセット alpha (Alpha PC) を /media/mame に書き出せなかったでおさる:";
    // Unlike the written files, the one that failed is given by its full path.
    const std::string strError =
        "エラー：" + result.failedPath.string() + " に書き込めないでおさる: Permission denied";
    EXPECT_THAT(DescribeMameSetResult(report, result, dir),
                ElementsAre(strFailedHeading, strError,
                            "それまでに書き出したファイル:", "  " + strN88 + "  crc32 1a2b3c4d"));
    // With no file written before the failure, the heading for such files goes too.
    result.files.clear();
    EXPECT_THAT(DescribeMameSetResult(report, result, dir),
                ElementsAre(strFailedHeading, strError));

    // A refusal gives a single line, naming the candidates from the report's machines; the failed
    // path and cause still in the result add nothing.
    result.nOutcome = MameSetOutcome::Refused;
    EXPECT_THAT(DescribeMameSetResult(report, result, dir),
                ElementsAre(HasSubstr("Alpha PC (alpha), Beta PC (beta) のどれか")));
}
