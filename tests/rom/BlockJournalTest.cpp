// The block journal as a crash and a hostile file leave it: a torn last
// entry costs that entry only; damage before it, a foreign file or a newer
// format is refused with the file named; compaction keeps one entry per code.

#include "rom/BlockJournal.h"
#include "rom/Crc32.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using ::testing::HasSubstr;

namespace {

// Fills a whole block with bytes that depend on the seed, so a mixed-up block shows in a
// comparison. Byte i is nSeed * 31 + i * 7, cut to eight bits: Block(1) begins 31, 38, 45 and
// Block(2) begins 62, 69, 76.
ByteVector Block(std::uint8_t nSeed) {
    ByteVector bytes(ROM_BLOCK_SIZE);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(nSeed * 31 + i * 7);
    }
    return bytes;
}

// Binary mode and istreambuf_iterator bring the bytes over unchanged, white space included. A file
// that cannot be opened gives an empty vector, just as an empty file does.
ByteVector ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return ByteVector(std::istreambuf_iterator<char>(file), {});
}

void WriteAll(const std::filesystem::path& path, const ByteVector& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// GoogleTest builds a new fixture for each test, so no journal carries over from one test to the
// next. A test that loops over cases stays in one folder and has to remove the file itself.
class BlockJournalTest : public ::testing::Test {
protected:
    std::filesystem::path Path() const { return m_dir.Path() / BLOCK_JOURNAL_NAME; }

    // A journal of three entries: 0000, 0703, then 0000 again with other bytes.
    void WriteThreeEntries() {
        CBlockJournal journal(Path());
        std::string strError;
        // Loading comes first because a journal that was not loaded replaces the file at its first
        // Append instead of adding to it. A failed ASSERT leaves this helper alone; the calling
        // test runs on.
        ASSERT_TRUE(journal.Load(strError)) << strError;
        ASSERT_TRUE(journal.Append(0x0000, Block(1), strError)) << strError;
        ASSERT_TRUE(journal.Append(0x0703, Block(2), strError)) << strError;
        // The second 0000 becomes a third entry and leaves the first in place, which gives the
        // tests a superseded entry to compact and an older copy to fall back on.
        ASSERT_TRUE(journal.Append(0x0000, Block(3), strError)) << strError;
    }

    CTempDir m_dir;
};

// CBF43926 is the standard check value of CRC-32 for these nine digits. A sum starts from 0, and
// its result needs no further step by the caller.
TEST(Crc32Test, MatchesTheCheckValueOfTheZipCrc) {
    const std::string strText = "123456789";
    EXPECT_EQ(UpdateCrc32(0, std::span(reinterpret_cast<const std::uint8_t*>(strText.data()),
                                       strText.size())),
              0xCBF43926u);
}

TEST_F(BlockJournalTest, AMissingFileIsAnEmptyJournal) {
    CBlockJournal journal(Path());
    std::string strError;
    EXPECT_TRUE(journal.Load(strError)) << strError;
    EXPECT_TRUE(journal.GetBlocks().empty());
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(BlockJournalTest, AppendedBlocksAreReadBackTheLastEntryOfACodeWinning) {
    WriteThreeEntries();
    // The header takes 12 bytes and an entry 8202: 2 for the code, 4 for the length, 8192 for the
    // block and 4 for the CRC. Three entries make 12 + 3 * 8202 = 24618 bytes.
    EXPECT_EQ(std::filesystem::file_size(Path()),
              BLOCK_JOURNAL_HEADER_SIZE + 3 * BLOCK_JOURNAL_ENTRY_SIZE);

    CBlockJournal journal(Path());
    std::string strError;
    ASSERT_TRUE(journal.Load(strError)) << strError;
    EXPECT_EQ(journal.GetBlocks(), (BlockMap{{0x0000, Block(3)}, {0x0703, Block(2)}}));
    EXPECT_FALSE(journal.WasTorn());
    EXPECT_TRUE(journal.NeedsCompaction());
}

TEST_F(BlockJournalTest, CompactionKeepsOneEntryPerCodeAndAppendsGoOnAfterIt) {
    WriteThreeEntries();
    CBlockJournal journal(Path());
    std::string strError;
    ASSERT_TRUE(journal.Load(strError)) << strError;
    ASSERT_TRUE(journal.Compact(strError)) << strError;
    EXPECT_EQ(std::filesystem::file_size(Path()),
              BLOCK_JOURNAL_HEADER_SIZE + 2 * BLOCK_JOURNAL_ENTRY_SIZE);
    // The same object goes on after Compact, so this entry has to land at the new end, byte 16416,
    // and not at the old one, 24618.
    ASSERT_TRUE(journal.Append(0x0100, Block(4), strError)) << strError;

    CBlockJournal reread(Path());
    ASSERT_TRUE(reread.Load(strError)) << strError;
    EXPECT_EQ(reread.GetBlocks(),
              (BlockMap{{0x0000, Block(3)}, {0x0100, Block(4)}, {0x0703, Block(2)}}));
    EXPECT_FALSE(reread.NeedsCompaction());
}

// Power lost while the last entry was appended: the entry is cut short, or
// its full length is on the disk but not all of its bytes.
TEST_F(BlockJournalTest, ATornLastEntryLosesOnlyThatEntryAndTheNextAppendReplacesIt) {
    for (const bool bCutShort : {true, false}) {
        WriteThreeEntries();
        ByteVector bytes = ReadAll(Path());
        if (bCutShort) {
            // The file shrinks from 24618 to 23618 bytes while the third entry starts at 16416, so
            // 7202 of its 8202 bytes are left.
            bytes.resize(bytes.size() - 1000);
        } else {
            // Byte 24118 lies among the third entry's block bytes, so the length still fits and it
            // takes the CRC to show the damage.
            bytes[bytes.size() - 500] ^= 0xFF;
        }
        WriteAll(Path(), bytes);

        CBlockJournal journal(Path());
        std::string strError;
        ASSERT_TRUE(journal.Load(strError)) << strError;
        EXPECT_TRUE(journal.WasTorn());
        // 0000 falls back to Block(1), because the newer Block(3) was in the torn entry.
        EXPECT_EQ(journal.GetBlocks(), (BlockMap{{0x0000, Block(1)}, {0x0703, Block(2)}}));

        ASSERT_TRUE(journal.Append(0x0200, Block(5), strError)) << strError;
        CBlockJournal reread(Path());
        ASSERT_TRUE(reread.Load(strError)) << strError;
        // Had the new entry been put behind the torn remains, this load would meet damage before
        // the last entry and refuse the file.
        EXPECT_FALSE(reread.WasTorn());
        EXPECT_EQ(reread.GetBlocks(),
                  (BlockMap{{0x0000, Block(1)}, {0x0200, Block(5)}, {0x0703, Block(2)}}));
        std::filesystem::remove(Path());
    }
}

struct CDamageCase {
    // Also the last part of the test's name, so it must be unique and made of letters and digits,
    // without spaces.
    const char* pszName;
    void (*fnDamage)(ByteVector&);
    const char* pszMessage;
};

class JournalDamageTest : public BlockJournalTest,
                          public ::testing::WithParamInterface<CDamageCase> {};

TEST_P(JournalDamageTest, IsRefusedWithTheFileNamedAndNothingTrusted) {
    WriteThreeEntries();
    ByteVector bytes = ReadAll(Path());
    GetParam().fnDamage(bytes);
    WriteAll(Path(), bytes);

    CBlockJournal journal(Path());
    std::string strError;
    EXPECT_FALSE(journal.Load(strError));
    EXPECT_THAT(strError, HasSubstr(Path().string() + ": "));
    EXPECT_THAT(strError, HasSubstr(GetParam().pszMessage));
    // In the MiddleEntry case a sound entry 1 stands ahead of the damage, and even that one must
    // not be handed out.
    EXPECT_TRUE(journal.GetBlocks().empty());
    EXPECT_EQ(ReadAll(Path()), bytes) << "a refused journal is left as it is";
}

// An entry whose CRC holds although its fields are wrong: what a hostile
// file, not a crash, brings.
void ForgeFirstEntry(ByteVector& bytes, std::uint16_t nCode, std::uint32_t nLength) {
    // p points at the first entry, byte 12 of the file. Code and length are stored low byte first:
    // 0x0004 becomes 04 00, and 8192 becomes 00 20 00 00.
    std::uint8_t* p = bytes.data() + BLOCK_JOURNAL_HEADER_SIZE;
    p[0] = static_cast<std::uint8_t>(nCode);
    p[1] = static_cast<std::uint8_t>(nCode >> 8);
    for (int i = 0; i < 4; ++i) {
        p[2 + i] = static_cast<std::uint8_t>(nLength >> (8 * i));
    }
    // The CRC sits in the entry's last 4 bytes, at 8198, and covers the code, the length and the
    // block before it. Its place comes from the real entry size and not from nLength, so an entry
    // claiming 4294967295 bytes still has a matching CRC and must be refused for the length
    // itself.
    const std::size_t nCrcAt = BLOCK_JOURNAL_ENTRY_SIZE - 4;
    const std::uint32_t nCrc = UpdateCrc32(0, std::span(p, nCrcAt));
    for (int i = 0; i < 4; ++i) {
        p[nCrcAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(nCrc >> (8 * i));
    }
}

// Byte 8 holds the format number, so a file cut to 10 bytes keeps its opening bytes and is called
// short, while an empty one is no journal. FirstEntryCode turns 0000 into 0001, a block that
// exists, so the checksum has to catch it. Code 0004 is the first one past area 0, whose blocks
// are 0000 to 0003.
INSTANTIATE_TEST_SUITE_P(
    Damage, JournalDamageTest,
    ::testing::Values(
        CDamageCase{"MiddleEntry",
                    [](ByteVector& b) {
                        // 12 + 8202 + 100 = 8314 is 100 bytes into the second entry. A third entry
                        // follows, so this cannot pass for a torn end.
                        b[BLOCK_JOURNAL_HEADER_SIZE + BLOCK_JOURNAL_ENTRY_SIZE + 100] ^= 1;
                    },
                    "entry 2 (at byte 8214) fails its checksum"},
        CDamageCase{"FirstEntryCode", [](ByteVector& b) { b[BLOCK_JOURNAL_HEADER_SIZE] ^= 1; },
                    "entry 1 (at byte 12) fails its checksum"},
        CDamageCase{"NewerFormat", [](ByteVector& b) { b[8] = 2; },
                    "format 2, written by a newer version of Veltrin"},
        CDamageCase{"FormatZero", [](ByteVector& b) { b[8] = 0; }, "format 0"},
        CDamageCase{"NotAJournal", [](ByteVector& b) { b[0] = 'X'; }, "not a block journal"},
        CDamageCase{"CutInsideTheHeader", [](ByteVector& b) { b.resize(10); },
                    "header is cut short"},
        CDamageCase{"EmptyFile", [](ByteVector& b) { b.clear(); }, "not a block journal"},
        CDamageCase{"CodeOfNoBlock", [](ByteVector& b) { ForgeFirstEntry(b, 0x0004, 8192); },
                    "names block 0004, which does not exist"},
        CDamageCase{"HugeLength", [](ByteVector& b) { ForgeFirstEntry(b, 0x0000, 0xFFFFFFFFu); },
                    "claims 4294967295 bytes"}),
    [](const auto& testInfo) { return std::string(testInfo.param.pszName); });

// --fresh leaves the old journal unread: it stays whole until the first new
// block replaces it.
TEST_F(BlockJournalTest, AJournalNotLoadedReplacesTheOldFileAtItsFirstBlock) {
    WriteThreeEntries();
    const ByteVector old = ReadAll(Path());
    CBlockJournal fresh(Path());
    EXPECT_EQ(ReadAll(Path()), old);
    std::string strError;
    ASSERT_TRUE(fresh.Append(0x0100, Block(9), strError)) << strError;
    CBlockJournal reread(Path());
    ASSERT_TRUE(reread.Load(strError)) << strError;
    // One block shows that the old entries are gone: an append to the old file would leave three
    // codes, 0000, 0100 and 0703.
    ASSERT_EQ(reread.GetBlocks().size(), 1u);
    EXPECT_EQ(reread.GetBlocks().at(0x0100), Block(9));
}

// Two writers of one journal (one slipped past the folder's lock): every
// entry a writer was told it kept is in the file, none overwritten. (On
// Windows the second one cannot even open the file while the first has it.)
TEST_F(BlockJournalTest, ASecondWritersEntriesAreNotOverwritten) {
    WriteThreeEntries();
    CBlockJournal first(Path());
    CBlockJournal second(Path());
    std::string strError;
    ASSERT_TRUE(first.Load(strError)) << strError;
    ASSERT_TRUE(second.Load(strError)) << strError;
    std::vector<std::pair<RomBlockCode, std::uint8_t>> kept;
    const auto append = [&](CBlockJournal& journal, RomBlockCode nCode, std::uint8_t nSeed) {
        if (journal.Append(nCode, Block(nSeed), strError)) {
            kept.emplace_back(nCode, nSeed);
        } else {
            EXPECT_THAT(strError, HasSubstr(Path().string() + ": cannot write: "));
        }
    };
    append(first, 0x0100, 4);
    append(second, 0x0200, 5);
    // The first writer appends again after the second may have made the file longer, so writing at
    // the end it last knew would overwrite the second's entry.
    append(first, 0x0300, 6);

    CBlockJournal reread(Path());
    ASSERT_TRUE(reread.Load(strError)) << strError;
    // The size also reveals an entry lost or written twice, which the map could hide. With three
    // kept it is 12 + 6 * 8202 = 49224 bytes.
    EXPECT_EQ(std::filesystem::file_size(Path()),
              BLOCK_JOURNAL_HEADER_SIZE + (3 + kept.size()) * BLOCK_JOURNAL_ENTRY_SIZE);
    EXPECT_GE(kept.size(), 2u);
    for (const auto& [nCode, nSeed] : kept) {
        ASSERT_TRUE(reread.GetBlocks().contains(nCode)) << std::hex << nCode;
        EXPECT_EQ(reread.GetBlocks().at(nCode), Block(nSeed));
    }
}

TEST_F(BlockJournalTest, AReadOnlyJournalIsNotWritable) {
    WriteThreeEntries();
    CBlockJournal journal(Path());
    std::string strError;
    EXPECT_TRUE(journal.CheckWritable(strError)) << strError;
    std::filesystem::permissions(Path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_FALSE(journal.CheckWritable(strError));
    EXPECT_EQ(strError, Path().string() + ": cannot write: read-only file");
}

TEST_F(BlockJournalTest, AFolderInItsPlaceIsRefused) {
    // Something does exist at the path, so Load must not take it for the missing file that counts
    // as an empty journal.
    std::filesystem::create_directory(Path());
    CBlockJournal journal(Path());
    std::string strError;
    EXPECT_FALSE(journal.Load(strError));
    EXPECT_EQ(strError, Path().string() + ": not a file");
}

// Taken away while open, the file would carry every later block off with it:
// it is made again at its path with all the blocks held, whenever the system
// lets the name go (on Windows a removed file may keep it until closed).
TEST_F(BlockJournalTest, AFileTakenAwayWhileInUseIsMadeAgainWithEveryBlock) {
    const struct {
        const char* pszName;
        void (*pfnTakeAway)(const std::filesystem::path&);
    } cases[] = {
        {"removed", [](const std::filesystem::path& path) { std::filesystem::remove(path); }},
        {"renamed",
         [](const std::filesystem::path& path) {
             std::filesystem::rename(path, path.string() + ".old");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::filesystem::remove(Path());
        CBlockJournal journal(Path());
        std::string strError;
        ASSERT_TRUE(journal.Load(strError)) << strError;
        ASSERT_TRUE(journal.Append(0x0000, Block(1), strError)) << strError;
        c.pfnTakeAway(Path());
        // The file at the path is gone, so the journal has to put 0000 back there along with the
        // new 0703.
        ASSERT_TRUE(journal.Append(0x0703, Block(2), strError)) << strError;
        // Already on the disk, for a run killed before its end.
        CBlockJournal meanwhile(Path());
        ASSERT_TRUE(meanwhile.Load(strError)) << strError;
        EXPECT_EQ(meanwhile.GetBlocks().size(), 2u);
        ASSERT_TRUE(journal.Close(strError)) << strError;
        // The call returns the mark and clears it, so a re-creation is reported once.
        EXPECT_TRUE(journal.TakeRecreated());
        EXPECT_FALSE(journal.TakeRecreated());

        CBlockJournal again(Path());
        ASSERT_TRUE(again.Load(strError)) << strError;
        EXPECT_EQ(again.GetBlocks(), (BlockMap{{0x0000, Block(1)}, {0x0703, Block(2)}}));
        std::filesystem::remove(Path().string() + ".old");
    }
}

// A link could lead the journal's appends and replacement out of the folder.
TEST_F(BlockJournalTest, ASymbolicLinkInItsPlaceIsRefused) {
    CTempDir elsewhere;
    const std::filesystem::path target = elsewhere.Path() / BLOCK_JOURNAL_NAME;
    {
        CBlockJournal other(target);
        std::string strError;
        ASSERT_TRUE(other.Append(0x0000, Block(1), strError)) << strError;
    }
    const ByteVector targetBytes = ReadAll(target);
    std::error_code ec;
    // The error_code form hands back the failure instead of throwing, so the test is skipped where
    // links are not supported or not permitted.
    std::filesystem::create_symlink(target, Path(), ec);
    if (ec) {
        GTEST_SKIP() << "no symbolic links here: " << ec.message();
    }
    CBlockJournal journal(Path());
    std::string strError;
    EXPECT_FALSE(journal.Load(strError));
    EXPECT_EQ(strError, Path().string() + ": a symbolic link, not a file of the folder");
    EXPECT_EQ(ReadAll(target), targetBytes);
}

} // namespace
