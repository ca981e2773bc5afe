// The table of known good dumps: the built-in one is the repository's file,
// every row of it parses and maps to the right ROM area, and a table of the
// user's own is refused line by line with the cause.

#include "rom/KnownRomTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using ::testing::HasSubstr;

namespace {

// Binary mode keeps the line ends, which the byte-for-byte comparison with the built-in text
// needs. A file that cannot be opened gives an empty string, so the test checks for that first.
std::string ReadRepositoryTable() {
    std::ifstream file(VELTRIN_KNOWN_ROMS_FILE, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(KnownRomTableTest, TheBuiltInTableIsTheRepositorysFileAndEveryRowParses) {
    const std::string strFile = ReadRepositoryTable();
    ASSERT_FALSE(strFile.empty()) << VELTRIN_KNOWN_ROMS_FILE;
    EXPECT_EQ(std::string(GetBuiltInKnownRomText()), strFile);

    // Every line that is neither a comment nor the header is a row.
    std::istringstream lines(strFile);
    std::string strLine;
    std::size_t nDataLines = 0;
    while (std::getline(lines, strLine)) {
        // A true condition adds 1. Blank lines, # lines and the header add 0, so the sum must
        // equal the number of parsed rows.
        nDataLines += !strLine.empty() && strLine[0] != '#' && strLine != KNOWN_ROM_HEADER;
    }
    CKnownRomTable table;
    std::string strError;
    ASSERT_TRUE(table.AddText(strFile, "known-pc8801-roms.tsv", strError)) << strError;
    EXPECT_EQ(table.GetRows().size(), nDataLines);
    EXPECT_EQ(LoadBuiltInKnownRoms().GetRows().size(), nDataLines);
}

TEST(KnownRomTableTest, RowsMapOntoTheRomAreas) {
    const CKnownRomTable table = LoadBuiltInKnownRoms();
    std::map<std::string, const CKnownRom*> byFile;
    for (const CKnownRom& row : table.GetRows()) {
        // The map points into the table's rows, so the table must stay alive and unchanged while
        // byFile is used. A second row with the same three parts would replace the first.
        byFile[row.strMachine + "/" + row.strFile + "/" + row.strRegion] = &row;
    }
    struct CCase {
        const char* pszKey;
        std::optional<RomArea> area;
    };
    // The region column alone does not settle the area: mk2sr_n88.rom and mk2sr_n88_0.rom are both
    // n88rom but map to areas 0 and 2. The font, the dictionary and the CD BIOS belong to no area
    // and must give nullopt.
    const CCase cases[] = {
        {"pc8801mk2sr/mk2sr_n88.rom/n88rom", 0},
        {"pc8801mk2sr/mk2sr_n80.rom/n80rom", 1},
        {"pc8801mk2sr/mk2sr_n88_0.rom/n88rom", 2},
        {"pc8801mk2sr/n88_1.rom/n88rom", 3},
        {"pc8801mk2sr/n88_2.rom/n88rom", 4},
        {"pc8801mk2sr/n88_3.rom/n88rom", 5},
        {"pc80s31/disk.rom/pc80s31:fdc_rom", 6},     // 2 KB
        {"pc80s31k/ma_disk.rom/pc80s31:fdc_rom", 6}, // 8 KB
        {"pc8801mh/mh_disk.rom/fdccpu", 6},
        {"pc8801/kanji1.rom/kanji", 7},
        {"pc8801ma/ma_kanji2.rom/kanji_lv2", 8},
        {"pc8801/font.rom/cgrom", std::nullopt},
        {"pc8801ma/ma_jisyo.rom/dictionary", std::nullopt},
        {"pc8801mc/cdbios.rom/cdrom_bios", std::nullopt},
    };
    for (const CCase& c : cases) {
        // This comes before operator[], which would add a null pointer for a missing key for the
        // next line to dereference. It also vouches for the keys used after the loop, as they are
        // among these cases.
        ASSERT_TRUE(byFile.contains(c.pszKey)) << c.pszKey;
        EXPECT_EQ(GetKnownRomArea(*byFile[c.pszKey]), c.area) << c.pszKey;
    }
    EXPECT_TRUE(IsDeviceSetRow(*byFile["pc80s31/disk.rom/pc80s31:fdc_rom"]));
    EXPECT_FALSE(IsDeviceSetRow(*byFile["pc8801/kanji1.rom/kanji"]));
    EXPECT_TRUE(IsCarriedDiskRomRow(*byFile["pc8801mh/mh_disk.rom/fdccpu"]));

    const CKnownRom& n88 = *byFile["pc8801mk2sr/mk2sr_n88.rom/n88rom"];
    EXPECT_EQ(n88.nCrc32, 0xa0fc0473u);
    EXPECT_EQ(n88.strSha1, "3b31fc68fa7f47b21c1a1cb027b86b9e87afbfff");
    EXPECT_EQ(n88.nLength, 0x8000u);
    EXPECT_EQ(n88.strNote, "version 2.0 V2 / 1.4 V1");
}

TEST(KnownRomTableTest, ATableOfTheUsersOwnTakesCommentsHeaderCrLfAndNoNote) {
    // The row has eight columns, as the ninth, the note, may be left out. The SHA-1 then ends the
    // line, and a carriage return left on it would make it 41 characters long.
    const std::string strText = "# my machine\r\n" + std::string(KNOWN_ROM_HEADER) +
                                "\r\n\r\nmine\tMy PC\tn88rom\tn88.rom\t0\t32768\tABCDEF01\t" +
                                std::string(40, 'A') + "\r\n";
    CKnownRomTable table;
    std::string strError;
    ASSERT_TRUE(table.AddText(strText, "mine.tsv", strError)) << strError;
    ASSERT_EQ(table.GetRows().size(), 1u);
    const CKnownRom& row = table.GetRows().front();
    EXPECT_EQ(row.nCrc32, 0xabcdef01u);
    // Upper-case digits are accepted, but the hash is kept in lower case, so its spelling in the
    // file makes no difference to a comparison.
    EXPECT_EQ(row.strSha1, std::string(40, 'a'));
    EXPECT_EQ(row.nLength, 0x8000u);
    EXPECT_EQ(row.strNote, "");
    // The machine name "mine" is no obstacle: region n88rom at offset 0 is area 0.
    EXPECT_EQ(GetKnownRomArea(row), RomArea{0});
}

// A row with these machine and file columns and sound other columns.
std::string Row(const std::string& strMachine, const std::string& strFile) {
    // Eight columns, without the note and without a line end, which the caller adds.
    return strMachine + "\tM\tn88rom\t" + strFile + "\t0\t1\t01234567\t" + std::string(40, '0');
}

TEST(KnownRomTableTest, AByteOrderMarkBeforeTheTableIsSkipped) {
    CKnownRomTable table;
    std::string strError;
    // With the three bytes of the mark left on, the first line would not equal KNOWN_ROM_HEADER.
    ASSERT_TRUE(table.AddText("\xEF\xBB\xBF" + std::string(KNOWN_ROM_HEADER) + "\n" +
                                  Row("mine", "n88.rom") + "\n",
                              "mine.tsv", strError))
        << strError;
    ASSERT_EQ(table.GetRows().size(), 1u);
    EXPECT_EQ(table.GetRows().front().strMachine, "mine");
}

// The longest names taken, one short of those refused below.
TEST(KnownRomTableTest, AMachineOf64AndAFileOf128CharactersAreTaken) {
    const std::string strMachine(64, 'm');
    const std::string strFile(128, 'f');
    CKnownRomTable table;
    std::string strError;
    ASSERT_TRUE(table.AddText(Row(strMachine, strFile) + "\n", "mine.tsv", strError)) << strError;
    ASSERT_EQ(table.GetRows().size(), 1u);
    EXPECT_EQ(table.GetRows().front().strMachine, strMachine);
    EXPECT_EQ(table.GetRows().front().strFile, strFile);
}

// Names that only look like a device's or end oddly are names on both systems.
TEST(KnownRomTableTest, NamesNearADevicesAreKept) {
    // Each name stands in both columns, since both are checked. com10.rom has one digit too many
    // for a device, lpt.rom has none, and nul_n80.rom merely begins like one. A leading dot or a
    // space before the extension is allowed here; a dot or space at the very end is refused below.
    for (const char* pszName : {"console.rom", "nul_n80.rom", "com10.rom", "lpt.rom", "com0x",
                                ".n88.rom", "auxiliary", "n88 .rom", "n88.rom.bak"}) {
        CKnownRomTable table;
        std::string strError;
        EXPECT_TRUE(table.AddText(Row(pszName, pszName) + "\n", "mine.tsv", strError))
            << pszName << ": " << strError;
    }
}

TEST(KnownRomTableTest, ABadLineIsNamedWithItsCauseAndAddsNothing) {
    // A sound line with nine columns, an empty note and hexadecimal numbers. It stands before the
    // bad one to show that an error also discards a row already read.
    const std::string strGood =
        "m\tM\tn88rom\tn88.rom\t0x0\t0x8000\t01234567\t" + std::string(40, '0') + "\t\n";
    struct CCase {
        std::string strLine;
        const char* pszError;
    };
    // The row with spaces counts as one column because tabs separate the columns. The name with a
    // zero byte is built with its length, 8, as a plain literal would end after n88. Control
    // characters appear as ? in the message. Device names are matched on the part before the first
    // dot, without trailing spaces and in any case, so Com1.tar.gz and "prn .rom" are refused. The
    // bytes C2 B9 are a superscript 1, which Windows also takes as a device's digit.
    const CCase cases[] = {
        {"m\tM\tn88rom\tn88.rom\t0x0\t0x8000\t01234567", "expected 9 tab-separated columns"},
        {"m M n88rom n88.rom 0 32768 01234567 " + std::string(40, '0'), "found 1"},
        {"\tM\tn88rom\tn88.rom\t0\t1\t01234567\t" + std::string(40, '0'), "machine column"},
        {"m\tM\tn88rom\tn88.rom\t0x\t1\t01234567\t" + std::string(40, '0'), "offset \"0x\""},
        {"m\tM\tn88rom\tn88.rom\t0\t0\t01234567\t" + std::string(40, '0'), "length \"0\""},
        {"m\tM\tn88rom\tn88.rom\t0\t8k\t01234567\t" + std::string(40, '0'), "length \"8k\""},
        {"m\tM\tn88rom\tn88.rom\t0\t1\t1234567\t" + std::string(40, '0'), "crc32 \"1234567\""},
        {"m\tM\tn88rom\tn88.rom\t0\t1\t0123456g\t" + std::string(40, '0'), "crc32"},
        {"m\tM\tn88rom\tn88.rom\t0\t1\t01234567\t" + std::string(39, '0'), "sha1"},
        // The machine and file columns become a folder and a file under the chosen folder.
        {Row("m", "../../x"), "the file \"../../x\" holds a path separator"},
        {Row("m", "/home/user/notes.txt"), "the file \"/home/user/notes.txt\""},
        {Row("m", "..\\..\\x"), "holds a path separator"},
        {Row("m", "C:x"), "holds a path separator, a colon"},
        {Row("m", "n88.rom:stream"), "a colon"},
        {Row("m", ".."), "the file \"..\" is not a name"},
        {Row("m", "."), "is not a name"},
        {Row("m", std::string("n88\0.rom", 8)), "the file \"n88?.rom\" holds"},
        {Row("m", "n88\x1b.rom"), "control character"},
        {Row("m", "n88\x7f.rom"), "the file \"n88?.rom\" holds"},
        {Row("m\x7f", "n88.rom"), "the machine \"m?\" holds"},
        {Row("m", std::string(129, 'f')), "longer than 128 characters"},
        {Row("..", "n88.rom"), "the machine \"..\" is not a name"},
        {Row("../../tmp", "n88.rom"), "the machine \"../../tmp\""},
        {Row("/etc", "n88.rom"), "the machine"},
        {Row(std::string(65, 'm'), "n88.rom"), "longer than 64 characters"},
        // Windows opens a device for these names in any folder, with any extension, in any case.
        {Row("m", "nul"), "the file \"nul\" is the name of a device on Windows"},
        {Row("m", "CON"), "device"},
        {Row("m", "aux.rom"), "device"},
        {Row("m", "Com1.tar.gz"), "device"},
        {Row("m", "lpt9"), "device"},
        {Row("m", "com\xC2\xB9.rom"), "device"},
        {Row("m", "conout$"), "device"},
        {Row("m", "prn .rom"), "device"},
        {Row("nul", "n88.rom"), "the machine \"nul\" is the name of a device"},
        // Windows drops a trailing dot or space: the file written is not the one named.
        {Row("m", "p_n80.rom."), "ends in a dot or a space"},
        {Row("m", "n88.rom "), "ends in a dot or a space"},
        {Row("pc8801. ", "n88.rom"), "the machine \"pc8801. \" ends in a dot"},
        {Row("m", "n88?.rom"), "one of <>\"|?*"},
        {Row("m", "n88*.rom"), "one of"},
        {Row("m", "a<b>"), "one of"},
        {Row("m", "x|y"), "one of"},
        {Row("m", "\"q\""), "one of"},
    };
    for (const CCase& c : cases) {
        CKnownRomTable table;
        std::string strError;
        EXPECT_FALSE(
            table.AddText("# comment\n" + strGood + c.strLine + "\n", "mine.tsv", strError))
            << c.strLine;
        EXPECT_THAT(strError, HasSubstr("mine.tsv:3: ")) << c.strLine;
        EXPECT_THAT(strError, HasSubstr(c.pszError)) << c.strLine;
        EXPECT_TRUE(table.GetRows().empty()) << c.strLine;
    }
}

} // namespace
