// The report and the MAME set as data, where the CLI shows only their words:
// what the one machine's set still needs, and a set cut short by a file
// that cannot be written.

#include "dump/DumpReport.h"
#include "dump/FileDigest.h"
#include "dump/MameSetWriter.h"
#include "tests/support/RomPatterns.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

namespace {

// Makes one tab-separated table line of nine fields, the last one empty, always for the set
// "alpha" and at offset 0x0000. Size, CRC-32 and SHA-1 are worked out from the bytes given, so a
// row matches its image without any digest typed in by hand.
std::string Row(const std::string& strRegion, const std::string& strFile,
                std::span<const std::uint8_t> bytes) {
    const CRomHash hash = HashRom(bytes);
    return "alpha\tAlpha PC\t" + strRegion + "\t" + strFile + "\t0x0000\t" +
           std::to_string(bytes.size()) + "\t" + FormatCrc32(hash.nCrc32) + "\t" + hash.strSha1 +
           "\t\n";
}

// One machine whose set has both BASICs and a font no block gives; the dump
// holds the two BASIC areas.
class DumpReportTest : public ::testing::Test {
protected:
    DumpReportTest() {
        for (RomArea area : {RomArea{0}, RomArea{1}}) {
            for (std::uint8_t i = 0; i < GetAreaBlockCount(area); ++i) {
                const RomBlockCode nCode = MakeBlockCode(area, i);
                m_doc.StoreBlock(nCode, PatternBlock(nCode));
                const ByteVector block = PatternBlock(nCode);
                // Appended in block order, since the row made below hashes the whole area as one
                // image: the same blocks in another order would give another digest and the area
                // would no longer be known.
                m_areas[area].insert(m_areas[area].end(), block.begin(), block.end());
            }
        }
        const std::string strTable = Row("n88rom", "n88.rom", m_areas[0]) +
                                     Row("n80rom", "n80.rom", m_areas[1]) +
                                     Row("cgrom", "font.rom", ByteVector(2048, 0x55));
        std::string strError;
        // EXPECT, not ASSERT: googletest's fatal assertions return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(m_table.AddText(strTable, "test", strError)) << strError;
    }

    CVeltrinDoc m_doc;
    ByteVector m_areas[2];
    CKnownRomTable m_table;
    CTempDir m_dir;
};

TEST_F(DumpReportTest, TheOneMachinesReportSaysWhatItsMameSetLacks) {
    const CDumpReport report = MakeDumpReport(m_doc, m_table);
    ASSERT_EQ(report.machines.size(), 1u);
    EXPECT_EQ(report.machines[0].strSet, "alpha");
    EXPECT_EQ(report.machines[0].strModel, "Alpha PC");
    std::vector<std::string> missing;
    for (const CMameMissing& entry : report.mameMissing) {
        missing.push_back(DescribeMameMissing(entry));
    }
    // ElementsAre checks count and order too: exactly two entries, the disk unit before the font.
    EXPECT_THAT(missing, ElementsAre(HasSubstr("disk unit"), HasSubstr("font.rom (cgrom)")));
    EXPECT_THAT(report.unknownAreas, IsEmpty());
    EXPECT_EQ(report.CountWarnings(), 0);
}

TEST_F(DumpReportTest, AFileThatCannotBeWrittenEndsTheSetAfterTheFilesBeforeIt) {
    const fs::path mame = m_dir.Path() / "mame";
    // A folder that bears the ROM's name makes the write of n80.rom fail, while n88.rom beside it
    // can still be written.
    fs::create_directories(mame / "alpha" / "n80.rom");
    const CDumpReport report = MakeDumpReport(m_doc, m_table);
    const CMameSetResult result = WriteMameSet(m_doc, m_table, report.identity, mame, "");
    EXPECT_EQ(result.nOutcome, MameSetOutcome::FileError);
    EXPECT_EQ(result.failedPath, mame / "alpha" / "n80.rom");
    EXPECT_FALSE(result.strCause.empty());
    // One entry: the file that failed is named in failedPath and is not listed among those
    // written.
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files[0].path, mame / "alpha" / "n88.rom");
    EXPECT_EQ(result.files[0].digest.nSize, m_areas[0].size());
    EXPECT_EQ(result.files[0].digest.strSha1, Sha1Of(m_areas[0]));
    EXPECT_TRUE(result.files[0].bKnownDump);
}

} // namespace
