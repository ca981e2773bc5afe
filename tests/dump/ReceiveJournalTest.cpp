// What the receive's journal tells its front end: the refusals before a
// receive, a torn last block, and the failures that let the dump go on.

#include "dump/ReceiveJournal.h"
#include "tests/support/RomPatterns.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

using enum JournalEventKind;

// Truncation drops whatever the path held before, so a table row or a second call starts from
// exactly these bytes; binary mode keeps newline bytes unchanged on Windows.
void WriteAll(const fs::path& path, const ByteVector& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

class ReceiveJournalTest : public ::testing::Test {
protected:
    fs::path OutDir() const { return m_dir.Path() / "out"; }
    fs::path JournalPath() const { return OutDir() / BLOCK_JOURNAL_NAME; }

    // Block 0000 whole; with bTorn, half of an entry for 0001 after it.
    void WriteJournal(bool bTorn) {
        // The journal of block 0000 is complete in both variants. With bTorn only the first 100
        // bytes of the next entry follow it, so a reader meets the start of block 0001 but never
        // its end.
        ByteVector bytes = EncodeBlockJournal({{0x0000, PatternBlock(0x0000)}});
        if (bTorn) {
            const ByteVector entry = EncodeJournalEntry(0x0001, PatternBlock(0x0001));
            bytes.insert(bytes.end(), entry.begin(), entry.begin() + 100);
        }
        WriteAll(JournalPath(), bytes);
    }

    // The kinds in order of arrival, so that ElementsAre checks order and count together: one
    // event too many fails a test as surely as a wrong one.
    std::vector<JournalEventKind> Kinds() const {
        std::vector<JournalEventKind> kinds;
        for (const CJournalEvent& event : m_events) {
            kinds.push_back(event.nKind);
        }
        return kinds;
    }

    // The declaration order matters: m_journal is initialised from OutDir(), which reads m_dir,
    // and its callback fills m_events, so both must exist before it and outlive it.
    CTempDir m_dir;
    std::vector<CJournalEvent> m_events;
    CReceiveJournal m_journal{OutDir(),
                              [this](const CJournalEvent& event) { m_events.push_back(event); }};

    // Runs after the members are built, so m_journal is constructed while its folder does not
    // exist yet; only Open needs the folder.
    void SetUp() override { fs::create_directory(OutDir()); }
};

TEST_F(ReceiveJournalTest, AJournalThatCannotBeUsedIsRefusedWithOneEvent) {
    const struct {
        const char* pszName;
        std::function<void()> fnPrepare;
        bool bFresh;
        JournalEventKind nKind;
    } cases[] = {
        {"damaged",
         [this] {
             WriteJournal(false);
             // Opening with in as well keeps the file's contents, where out alone would empty it.
             // Only the first eight bytes are replaced; the entry behind them stays whole.
             std::ofstream(JournalPath(), std::ios::binary | std::ios::in) << "NOTBLOCK";
         },
         false, CannotTrust},
        {"from a newer Veltrin",
         [this] {
             WriteJournal(false);
             // Skips the eight bytes the row above damages and raises the one at offset 8, so the
             // start is still recognised and just the version is too high.
             std::ofstream(JournalPath(), std::ios::binary | std::ios::in)
                 .seekp(8)
                 .put(static_cast<char>(BLOCK_JOURNAL_VERSION + 1));
         },
         false, NewerFormat},
        {"read-only",
         [this] {
             WriteJournal(false);
             fs::permissions(JournalPath(), fs::perms::owner_read);
         },
         false, CannotRewrite},
        {"read-only, started afresh",
         [this] {
             // Same file as the row before, but opened with bFresh: starting over must not get
             // past a journal that cannot be replaced.
             WriteJournal(false);
             fs::permissions(JournalPath(), fs::perms::owner_read);
         },
         true, CannotRewrite},
    };
    for (const auto& c : cases) {
        // Windows deletes no read-only file: the last case's is made writable first.
        std::error_code error;
        // On the first pass there is no file to change; the error_code overload reports that
        // instead of throwing, and the result is ignored.
        fs::permissions(JournalPath(), fs::perms::owner_write, fs::perm_options::add, error);
        fs::remove(JournalPath());
        // The rows share m_events, and an event left from the previous row would break the count
        // below.
        m_events.clear();
        c.fnPrepare();
        CReceiveJournal journal(OutDir(),
                                [this](const CJournalEvent& event) { m_events.push_back(event); });
        EXPECT_FALSE(journal.Open(c.bFresh)) << c.pszName;
        // Must be an ASSERT: the lines after it read m_events[0], which needs an event to be
        // there.
        ASSERT_THAT(Kinds(), ElementsAre(c.nKind)) << c.pszName;
        EXPECT_EQ(m_events[0].path, JournalPath()) << c.pszName;
        EXPECT_THAT(m_events[0].strError, HasSubstr(JournalPath().string())) << c.pszName;
    }
}

// The journal's folder vanishes under the run: the dump goes on, told once.
TEST_F(ReceiveJournalTest, AFailedAppendIsToldOnceAndNothingIsWrittenAfterIt) {
    ASSERT_TRUE(m_journal.Open(true));
    CVeltrinDoc doc;
    // KeepNewBlocks takes no document, so this call is what ties doc to the journal; it comes
    // after Open and before the blocks to be kept are stored.
    m_journal.LoadInto(doc);
    fs::remove_all(OutDir());
    doc.StoreBlock(0x0000, PatternBlock(0x0000));
    m_journal.KeepNewBlocks();
    doc.StoreBlock(0x0001, PatternBlock(0x0001));
    m_journal.KeepNewBlocks();
    // Finish stays silent too after the failed append: three calls follow the loss of the folder,
    // and one event comes of them.
    m_journal.Finish();
    ASSERT_THAT(Kinds(), ElementsAre(AppendFailed));
    EXPECT_THAT(m_events[0].strError, HasSubstr(JournalPath().string()));
}

// Removed or renamed while the run keeps blocks in it: the later blocks must
// not go into a file no one finds; the journal is made again, whole.
TEST_F(ReceiveJournalTest, AJournalRemovedOrRenamedMidRunIsMadeAgainWithEveryBlock) {
    const struct {
        const char* pszName;
        std::function<void(const fs::path&)> fnTakeAway;
    } cases[] = {
        {"removed", [](const fs::path& path) { fs::remove(path); }},
        {"renamed", [](const fs::path& path) { fs::rename(path, path.string() + ".old"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Rewrites the file the previous row left, so each row starts with block 0000 alone.
        WriteJournal(false);
        m_events.clear();
        CReceiveJournal journal(OutDir(),
                                [this](const CJournalEvent& event) { m_events.push_back(event); });
        ASSERT_TRUE(journal.Open(false));
        CVeltrinDoc doc;
        journal.LoadInto(doc);
        doc.StoreBlock(0x0001, PatternBlock(0x0001));
        // Block 0001 reaches the file before it is taken away, so the new journal cannot get it
        // from the old path.
        journal.KeepNewBlocks();
        c.fnTakeAway(JournalPath());
        doc.StoreBlock(0x0002, PatternBlock(0x0002));
        journal.KeepNewBlocks();
        journal.Finish();

        ASSERT_THAT(Kinds(), ElementsAre(Recreated));
        EXPECT_THAT(m_events[0].strError, HasSubstr(JournalPath().string()));
        // Block 0000 was loaded, 0001 kept before the loss and 0002 after it: 3 in all.
        EXPECT_THAT(m_events[0].strError, HasSubstr("3 blocks"));
        // A separate reader checks what is on disk, not what the running journal remembers.
        CBlockJournal again(JournalPath());
        std::string strError;
        ASSERT_TRUE(again.Load(strError)) << strError;
        EXPECT_EQ(again.GetBlocks(), (BlockMap{{0x0000, PatternBlock(0x0000)},
                                               {0x0001, PatternBlock(0x0001)},
                                               {0x0002, PatternBlock(0x0002)}}));
        // Only the renamed row leaves this file; for the other, remove finds nothing and returns
        // false without throwing.
        fs::remove(JournalPath().string() + ".old");
    }
}

// A file put in the journal's place is someone's: it is not overwritten.
TEST_F(ReceiveJournalTest, AFileInTheJournalsPlaceIsLeftAlone) {
    ASSERT_TRUE(m_journal.Open(true));
    CVeltrinDoc doc;
    m_journal.LoadInto(doc);
    doc.StoreBlock(0x0000, PatternBlock(0x0000));
    m_journal.KeepNewBlocks();
    fs::rename(JournalPath(), OutDir() / "moved");
    // Unlike in the test above, the path is occupied again when the next block is kept, so making
    // the journal anew would destroy these four bytes.
    WriteAll(JournalPath(), {'m', 'i', 'n', 'e'});
    doc.StoreBlock(0x0001, PatternBlock(0x0001));
    m_journal.KeepNewBlocks();
    m_journal.Finish();
    ASSERT_THAT(Kinds(), ElementsAre(AppendFailed));
    EXPECT_THAT(m_events[0].strError, HasSubstr("another file took the journal's place"));
    std::ifstream in(JournalPath(), std::ios::binary);
    // Exactly four bytes: neither the append nor Finish added to the file or replaced it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
}

TEST_F(ReceiveJournalTest, ATornLastBlockIsToldAndSoIsACompactionThatFails) {
    WriteJournal(true);
    // A torn tail is reported but does not refuse the journal, unlike a damaged start: Open still
    // succeeds.
    ASSERT_TRUE(m_journal.Open(false));
    ASSERT_THAT(Kinds(), ElementsAre(TornLastBlock));
    EXPECT_EQ(m_events[0].path, JournalPath());
    CVeltrinDoc doc;
    m_journal.LoadInto(doc);
    EXPECT_TRUE(doc.IsBlockComplete(0x0000));
    // The half entry leaves no trace in the document, so block 0001 counts as missing, not as
    // partly received.
    EXPECT_FALSE(doc.HasBlock(0x0001));

    // No block was stored since loading, so the failure that follows comes from Finish rewriting
    // the file, not from an append.
    fs::remove_all(OutDir());
    m_journal.Finish();
    ASSERT_THAT(Kinds(), ElementsAre(TornLastBlock, CompactFailed));
    EXPECT_THAT(m_events[1].strError, HasSubstr(JournalPath().string()));
}

} // namespace
