// The journal of a folder over a whole run of the desktop application: what
// the start finds, the blocks kept as they are stored, the check's verdict,
// and a fresh start that replaces the file only with a new block.

#include "dump/JournalSession.h"
#include "tests/support/ProtocolText.h"
#include "tests/support/RomPatterns.h"
#include "tests/support/ScriptedSerialPort.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

using ::testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

// A file that is not there gives an empty vector, because the iterator of a stream that failed to
// open equals the end iterator at once. The "no journal" case below relies on this for its
// comparison of before and after.
ByteVector ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const ByteVector& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The blocks the file on the disk holds.
BlockMap LoadJournal(const fs::path& path) {
    // A journal object of its own reads the file, so the result shows what has reached the disk
    // and not what a session holds in memory. A failed load is recorded, but the function still
    // returns whatever blocks the object has.
    CBlockJournal journal(path);
    std::string strError;
    EXPECT_TRUE(journal.Load(strError)) << strError;
    return journal.GetBlocks();
}

// Blocks 0000 and 0001 of area 0 and 0700 of the font, kept in dir.
void WriteKeptJournal(const fs::path& dir) {
    WriteAll(dir / BLOCK_JOURNAL_NAME, EncodeBlockJournal({{0x0000, PatternBlock(0x0000)},
                                                           {0x0001, PatternBlock(0x0001)},
                                                           {0x0700, PatternBlock(0x0700)}}));
}

// Block 0000 in a journal of a format above ours, as a newer Veltrin would write it.
void WriteNewerJournal(const fs::path& dir) {
    ByteVector bytes = EncodeBlockJournal({{0x0000, PatternBlock(0x0000)}});
    // Only this one byte changes; the block behind it stays as encoded. The session therefore has
    // to tell a higher version from damage.
    bytes[8] = static_cast<std::uint8_t>(BLOCK_JOURNAL_VERSION + 1);
    WriteAll(dir / BLOCK_JOURNAL_NAME, bytes);
}

void WriteDamagedJournal(const fs::path& dir) {
    WriteKeptJournal(dir);
    // The in flag keeps the existing file: an ofstream opened without it would truncate. Just the
    // first eight bytes are overwritten, and the three blocks behind them remain.
    std::ofstream(dir / BLOCK_JOURNAL_NAME, std::ios::binary | std::ios::in) << "NOTBLOCK";
}

class JournalSessionTest : public ::testing::Test {
protected:
    fs::path JournalPath() const { return m_dir.Path() / BLOCK_JOURNAL_NAME; }

    CTempDir m_dir;
    CVeltrinDoc m_doc;
    std::vector<CJournalEvent> m_events;
    // Must stay the last member. Members are built in the order declared and destroyed in reverse,
    // so the folder, the document and the event list that the session uses exist before it and
    // outlive it.
    CJournalSession m_session{m_dir.Path(),
                              [this](const CJournalEvent& event) { m_events.push_back(event); }};
};

TEST(JournalSessionStartTest, TheStartTellsWhatTheFolderHolds) {
    const struct {
        const char* pszName;
        std::function<void(const fs::path&, CFolderLock&)> fnPrepare;
        JournalOpening nOpening;
        bool bInUse;
        const char* pszError; // part of GetError
    } cases[] = {
        {"no journal", [](const fs::path&, CFolderLock&) {}, JournalOpening::Empty, true, ""},
        {"blocks kept", [](const fs::path& dir, CFolderLock&) { WriteKeptJournal(dir); },
         JournalOpening::BlocksHeld, true, ""},
        {"damaged", [](const fs::path& dir, CFolderLock&) { WriteDamagedJournal(dir); },
         JournalOpening::Damaged, false, BLOCK_JOURNAL_NAME},
        // Not damaged: kept for the newer Veltrin, replaced only on the user's word.
        {"from a newer Veltrin", [](const fs::path& dir, CFolderLock&) { WriteNewerJournal(dir); },
         JournalOpening::NewerFormat, false, "written by a newer version of Veltrin"},
        {"read-only",
         [](const fs::path& dir, CFolderLock&) {
             // The blocks are whole and can be read, but the file cannot be opened for writing.
             // The session is to refuse such a journal at the start, with no block loaded, rather
             // than when the first new block has to be kept.
             WriteKeptJournal(dir);
             fs::permissions(dir / BLOCK_JOURNAL_NAME, fs::perms::owner_read);
         },
         JournalOpening::Unusable, false, BLOCK_JOURNAL_NAME},
        {"folder held by another run",
         [](const fs::path& dir, CFolderLock& other) {
             // The lock object belongs to the loop below, so it is still there when the session
             // opens the folder. The journal itself is good, which leaves the lock as the one
             // reason for the refusal.
             WriteKeptJournal(dir);
             std::string strError;
             ASSERT_EQ(other.Lock(dir, strError), CFolderLock::Result::Locked);
         },
         JournalOpening::FolderInUse, false, "in use"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTempDir dir;
        CFolderLock other;
        c.fnPrepare(dir.Path(), other);
        const ByteVector before = ReadAll(dir.Path() / BLOCK_JOURNAL_NAME);
        CVeltrinDoc doc;
        CJournalSession session(dir.Path(), [](const CJournalEvent&) {});

        EXPECT_EQ(session.Open(doc), c.nOpening);
        EXPECT_EQ(session.IsInUse(), c.bInUse);
        EXPECT_THAT(session.GetError(), HasSubstr(c.pszError));
        const bool bHeld = c.nOpening == JournalOpening::BlocksHeld;
        // Block 0001 is one of the three that WriteKeptJournal writes. In every other case the
        // document must stay empty, also where the file does hold readable blocks.
        EXPECT_EQ(doc.IsBlockComplete(0x0001), bHeld);
        EXPECT_EQ(session.GetBlockCount(), bHeld ? 3u : 0u);
        EXPECT_EQ(session.NeedsCheck(), bHeld);
        if (c.nOpening == JournalOpening::Damaged) {
            session.GiveUp(); // the user's No
        }
        EXPECT_EQ(session.IsFolderInUse(), c.nOpening == JournalOpening::FolderInUse);
        // Held, journal or not, so that no other run takes the folder meanwhile.
        CFolderLock second;
        std::string strError;
        // True in each case, but the holder differs: the session itself, or the lock named other
        // where the folder was taken beforehand.
        EXPECT_EQ(second.Lock(dir.Path(), strError), CFolderLock::Result::InUse);
        session.Finish();
        // In the case left out, other still holds the folder after Finish, so a second lock could
        // not succeed.
        if (c.nOpening != JournalOpening::FolderInUse) {
            EXPECT_EQ(second.Lock(dir.Path(), strError), CFolderLock::Result::Locked) << strError;
        }
        EXPECT_EQ(ReadAll(dir.Path() / BLOCK_JOURNAL_NAME), before) << "the file was changed";
    }
}

TEST_F(JournalSessionTest, BlocksStoredAreKeptAndTheFolderIsLetGoAtTheEnd) {
    WriteKeptJournal(m_dir.Path());
    ASSERT_EQ(m_session.Open(m_doc), JournalOpening::BlocksHeld);
    // The journal starts with three blocks; this one makes the four counted on the disk below.
    m_doc.StoreBlock(0x0002, PatternBlock(0x0002));
    m_session.KeepNewBlocks();
    EXPECT_EQ(LoadJournal(JournalPath()).size(), 4u); // on the disk at once, not at the end

    CFolderLock other;
    std::string strError;
    EXPECT_EQ(other.Lock(m_dir.Path(), strError), CFolderLock::Result::InUse);
    m_session.Finish();
    EXPECT_EQ(other.Lock(m_dir.Path(), strError), CFolderLock::Result::Locked) << strError;
    EXPECT_TRUE(m_events.empty());
}

TEST_F(JournalSessionTest, OnlyTheSameMachineConfirmsTheKeptBlocks) {
    const struct {
        MachineCheckEnd nEnd;
        JournalCheckVerdict nVerdict;
    } cases[] = {
        {MachineCheckEnd::SameMachine, JournalCheckVerdict::Receive},
        {MachineCheckEnd::BlockDiffers, JournalCheckVerdict::OfferAfresh},
        {MachineCheckEnd::TargetAborted, JournalCheckVerdict::NothingToDo},
        {MachineCheckEnd::Failed, JournalCheckVerdict::NothingToDo},
        {MachineCheckEnd::Cancelled, JournalCheckVerdict::NothingToDo},
        {MachineCheckEnd::PortFailed, JournalCheckVerdict::NothingToDo},
    };
    // Written once for all the cases: no case stores a block, so the file is the same at each
    // Open.
    WriteKeptJournal(m_dir.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.nEnd));
        CVeltrinDoc doc;
        CJournalSession session(m_dir.Path(), [](const CJournalEvent&) {});
        ASSERT_EQ(session.Open(doc), JournalOpening::BlocksHeld);
        CMachineCheckResult result;
        result.nEnd = c.nEnd;
        EXPECT_EQ(session.OnCheckOver(result), c.nVerdict);
        // Only Receive settles the question. After an aborted, failed or cancelled check the kept
        // blocks are still unconfirmed, and the next receive needs a new check first.
        EXPECT_EQ(session.NeedsCheck(), c.nVerdict != JournalCheckVerdict::Receive);
        EXPECT_TRUE(doc.IsBlockComplete(0x0700)); // held whatever the check found
        // Lets the folder go before the next case opens it with a session of its own.
        session.Finish();
    }
}

TEST_F(JournalSessionTest, StartingAfreshDropsTheKeptBlocksAndReplacesTheFileWithTheFirstNewOne) {
    for (const bool bDamaged : {false, true}) {
        SCOPED_TRACE(bDamaged ? "damaged" : "another machine's");
        // Both helpers begin by rewriting the whole file, so the second round does not build on
        // the one-block journal the first round leaves in the same folder.
        bDamaged ? WriteDamagedJournal(m_dir.Path()) : WriteKeptJournal(m_dir.Path());
        const ByteVector before = ReadAll(JournalPath());
        CVeltrinDoc doc;
        CJournalSession session(m_dir.Path(), [](const CJournalEvent&) {});
        // The result is not checked because it differs: BlocksHeld in the first round, Damaged in
        // the second. StartAfresh has to work after either.
        session.Open(doc);

        ASSERT_TRUE(session.StartAfresh());
        // This tells most in the first round, where Open had put these blocks into the document;
        // from a damaged file none were loaded.
        EXPECT_FALSE(doc.HasBlock(0x0000));
        EXPECT_FALSE(doc.HasBlock(0x0700));
        EXPECT_FALSE(session.NeedsCheck());
        // With no block stored since StartAfresh there is nothing to keep, and the old file must
        // survive this call byte for byte. A user who stops here has lost nothing on the disk.
        session.KeepNewBlocks();
        EXPECT_EQ(ReadAll(JournalPath()), before) << "replaced before a block was stored";

        doc.StoreBlock(0x0100, PatternBlock(0x0100));
        session.KeepNewBlocks();
        const BlockMap kept = LoadJournal(JournalPath());
        // One block, not four: the new file replaces the old one and is not merged with its three
        // blocks.
        EXPECT_EQ(kept.size(), 1u);
        EXPECT_TRUE(kept.contains(0x0100));
        session.Finish();
    }
}

TEST_F(JournalSessionTest, NoFolderGivenIsTheCurrentOneNamedInFull) {
    const fs::path saved = fs::current_path();
    fs::current_path(m_dir.Path());
    CJournalSession session({}, [](const CJournalEvent&) {});
    // Changed back before the path is looked at. The session must have resolved the empty folder
    // when it was built; a relative path, or one resolved only in GetPath, would not give the
    // temporary folder here.
    fs::current_path(saved);
    EXPECT_EQ(session.GetPath(), m_dir.Path() / BLOCK_JOURNAL_NAME);
}

} // namespace

// The check after its "ABORT" waits as long as the loader may still be
// sending at the line's speed: a quiet time too short for a slow line lets the
// next request meet the rest of the last answer.
// Two data lines of 9-bit characters after a quarter second for BASIC.
TEST_F(JournalSessionTest, TheCheckWaitsForQuietAsLongAsTheLinesSpeedNeeds) {
    using std::chrono::milliseconds;
    // The quiet time is 250 ms plus 68 characters of 9 bits, 612 bits in all, cut to whole
    // milliseconds. At 1200 baud that is 250 + 510 = 760, at 9600 it is 250 + 63 (from 63.75) =
    // 313, and at 19200 it is 250 + 31 (from 31.875) = 281.
    const struct {
        int nBaud;
        milliseconds quiet;
    } cases[] = {{1200, milliseconds(760)}, {9600, milliseconds(313)}, {19200, milliseconds(281)}};
    for (const auto& [nBaud, quiet] : cases) {
        SCOPED_TRACE(nBaud);
        CTempDir dir;
        WriteKeptJournal(dir.Path());
        CVeltrinDoc doc;
        CJournalSession session(dir.Path(), [](const CJournalEvent&) {});
        ASSERT_EQ(session.Open(doc), JournalOpening::BlocksHeld);
        CScriptedSerialPort port;
        const std::unique_ptr<CMachineCheck> pCheck = session.MakeCheck(port, nBaud, nullptr);
        // A made-up time: the check is handed its clock with each call, so nothing here really
        // waits.
        const MachineCheckClock::time_point start{std::chrono::hours(1)};
        pCheck->Start(start);
        // The answer carries the same bytes as the kept block 0000, and just as many as the check
        // compares, so it has seen enough and sends its "ABORT".
        port.QueueBurst(HeaderLine(0x0000) +
                        DataLines(PatternBlock(0x0000), 0, MACHINE_CHECK_BYTES));
        pCheck->OnSerialReceived(start);
        // Fatal, because the wake time below means the quiet time only once the "ABORT" is out.
        ASSERT_THAT(port.TakeSent(), HasSubstr("ABORT"));
        // Exact, since the bytes are handed over at start itself and the quiet time counts from
        // there.
        EXPECT_EQ(pCheck->GetWakeTime(), start + quiet);
        session.Finish();
    }
}
