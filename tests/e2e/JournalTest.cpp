// Dumps that survive being cut short, against the virtual PC-8801: the
// blocks kept in the output folder's journal, the resumed run asking only for
// what is missing, another machine refused, image files made from the
// journal alone, and a line trace read back into the same images.

#include "rom/BlockJournal.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RomPatterns.h"
#include "transfer/LineTrace.h"

#include <gmock/gmock.h>

#include <csignal>
#include <numeric>
#include <random>
#include <thread>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Block 0003 is lines 1543 to 2056 of a dump that starts at block 0000.
constexpr int LINE_IN_BLOCK_0003 = 1642;

const std::vector<std::string> N88_AND_N80 = {"--file", "N88.ROM", "--file", "N80.ROM"};

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The requests the PC sent, in order, as a trace shows them.
std::vector<std::string> RequestsIn(const std::filesystem::path& trace) {
    std::vector<CTraceBurst> bursts;
    std::string strError;
    std::size_t nCutLine = 0;
    EXPECT_TRUE(ParseLineTrace(ReadText(trace), bursts, nCutLine, strError)) << strError;
    EXPECT_EQ(nCutLine, 0u);
    std::vector<std::string> requests;
    for (const CTraceBurst& burst : bursts) {
        const std::string text(burst.bytes.begin(), burst.bytes.end());
        if (burst.nDirection == TraceDirection::Sent && text.starts_with("ROM:")) {
            requests.push_back(text.substr(0, 8));
        }
    }
    return requests;
}

BlockMap JournalBlocks(const std::filesystem::path& dir) {
    CBlockJournal journal(dir / BLOCK_JOURNAL_NAME);
    std::string strError;
    EXPECT_TRUE(journal.Load(strError)) << strError;
    return journal.GetBlocks();
}

std::vector<RomBlockCode> KeptCodes(const std::filesystem::path& dir) {
    std::vector<RomBlockCode> codes;
    for (const auto& [nCode, block] : JournalBlocks(dir)) {
        codes.push_back(nCode);
    }
    return codes;
}

// The journal holds exactly the blocks of codes, each as the machine gave it.
void ExpectJournalOf(const std::filesystem::path& dir, const CPc88Roms& roms,
                     const std::vector<RomBlockCode>& codes) {
    const BlockMap blocks = JournalBlocks(dir);
    EXPECT_EQ(KeptCodes(dir), codes);
    for (const auto& [nCode, block] : blocks) {
        EXPECT_EQ(block, roms.GetBlock(nCode)) << nCode;
    }
}

class JournalTest : public ::testing::Test {
protected:
    int RunCli(std::vector<std::string> args) {
        StartCli(std::move(args));
        return m_cli->Wait();
    }
    void StartCli(std::vector<std::string> args) {
        args.insert(args.begin(), VELTRIN_CLI_PATH);
        m_cli.emplace();
        ASSERT_TRUE(m_cli->Start(args));
    }
    std::vector<std::string> ReceiveArgs(CTargetSession& session,
                                         std::vector<std::string> extra = N88_AND_N80) {
        std::vector<std::string> args = {
            "receive",   "--device", session.GetLinePath(), "--out", m_out.Path().string(),
            "--retries", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // The loader sent by veltrin-cli, taken in and running.
    void SendLoader(CTargetSession& session) {
        ASSERT_TRUE(session.IsStarted()) << session.GetError();
        ASSERT_EQ(RunCli({"send-loader", "--device", session.GetLinePath()}), 0) << m_cli->Err();
        ASSERT_TRUE(session.WaitUntilReady()) << session.Target().GetStatus().strScreen;
    }

    // A second run on a fresh machine with the same ROMs asks for exactly
    // expected (first the nChecks check blocks, the smallest kept of each
    // area, then what the journal lacks), and the images equal those of a
    // whole dump.
    void ExpectResumeAsking(const std::vector<std::string>& expected, std::size_t nKept,
                            std::size_t nChecks) {
        CTargetSession session;
        SendLoader(session);
        const std::filesystem::path trace = m_out.Path() / "resume.trace";
        std::vector<std::string> args = ReceiveArgs(session);
        args.insert(args.end(), {"--trace", trace.string()});
        ASSERT_EQ(RunCli(args), 0) << m_cli->Err();

        EXPECT_THAT(m_cli->Err(), HasSubstr(std::to_string(nKept) + " blocks kept in "));
        EXPECT_EQ(RequestsIn(trace), expected);
        // A check is stopped after its first lines, unless the whole block had gone out already.
        EXPECT_LE(session.Target().GetStatus().nLinesSent, static_cast<int>(expected.size()) * 514);
        EXPECT_GE(session.Target().GetStatus().nLinesSent,
                  static_cast<int>(expected.size() - nChecks) * 514);
        for (const RomFileType type : {0u, 1u}) {
            EXPECT_EQ(ReadFileBytes(m_out.Path() / GetRomFileName(type)),
                      IndependentImage(session.Target().GetRoms(), type))
                << GetRomFileName(type);
        }
        ExpectJournalOf(m_out.Path(), session.Target().GetRoms(),
                        {0x0000, 0x0001, 0x0002, 0x0003, 0x0100, 0x0101, 0x0102, 0x0103});
        EXPECT_EQ(std::filesystem::file_size(m_out.Path() / BLOCK_JOURNAL_NAME),
                  BLOCK_JOURNAL_HEADER_SIZE + 8 * BLOCK_JOURNAL_ENTRY_SIZE);
    }

    // The progress counts a block once its data lines are in, before its
    // checksum line: the journal shows when it was stored.
    void WaitForJournalEntries(std::uintmax_t nEntries) {
        const std::filesystem::path journal = m_out.Path() / BLOCK_JOURNAL_NAME;
        const auto deadline = std::chrono::steady_clock::now() + E2E_PATIENCE;
        for (;;) {
            std::error_code error;
            const std::uintmax_t nSize = std::filesystem::file_size(journal, error);
            if ((!error &&
                 nSize >= BLOCK_JOURNAL_HEADER_SIZE + nEntries * BLOCK_JOURNAL_ENTRY_SIZE) ||
                std::chrono::steady_clock::now() > deadline) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    CTempDir m_out;
    std::optional<CChildProcess> m_cli;
};

// A dump cut short in block 0003: blocks 0000 to 0002 were stored. A kill
// may come before the last of them reached the disk.
enum class CutShort { Vanish, CtrlC, Kill };

struct CCutCase {
    const char* pszName;
    CutShort nHow;
    int nStatus;
};

const std::vector<std::string> RESUME_FROM_0003 = {"ROM:0000", "ROM:0003", "ROM:0100",
                                                   "ROM:0101", "ROM:0102", "ROM:0103"};
const std::vector<std::string> RESUME_FROM_0002 = {"ROM:0000", "ROM:0002", "ROM:0003", "ROM:0100",
                                                   "ROM:0101", "ROM:0102", "ROM:0103"};

class JournalCutTest : public JournalTest, public ::testing::WithParamInterface<CCutCase> {};

TEST_P(JournalCutTest, IsResumedAskingOnlyForTheMissingBlocks) {
    const CCutCase& row = GetParam();
    {
        CLineFaultOptions faults;
        if (row.nHow == CutShort::Vanish) {
            faults.nVanishAtLine = LINE_IN_BLOCK_0003;
        } else {
            faults.nStopAfterLine = LINE_IN_BLOCK_0003;
        }
        CTargetSession session(faults);
        SendLoader(session);
        std::vector<std::string> args = ReceiveArgs(session);
        if (row.nHow != CutShort::Vanish) {
            args.insert(args.end(), {"--timeout", "0"});
        }
        StartCli(args);
        if (row.nHow != CutShort::Vanish) {
            ASSERT_TRUE(m_cli->WaitForError("3/8 blocks")) << m_cli->Err();
            if (row.nHow == CutShort::CtrlC) {
                WaitForJournalEntries(3);
            }
            m_cli->Signal(row.nHow == CutShort::CtrlC ? SIGINT : SIGKILL);
        }
        EXPECT_EQ(m_cli->Wait(), row.nStatus) << m_cli->Err();
        if (row.nHow != CutShort::Kill) {
            EXPECT_THAT(m_cli->Err(), HasSubstr("3 blocks are kept in " +
                                                (m_out.Path() / BLOCK_JOURNAL_NAME).string() +
                                                "; run the same command again to resume "
                                                "from them"));
        }
        EXPECT_EQ(FilesIn(m_out.Path()), std::vector<std::string>{BLOCK_JOURNAL_NAME});
    }
    const std::vector<RomBlockCode> kept = KeptCodes(m_out.Path());
    if (row.nHow == CutShort::Kill && kept == std::vector<RomBlockCode>{0x0000, 0x0001}) {
        ExpectResumeAsking(RESUME_FROM_0002, 2, 1);
        return;
    }
    ASSERT_EQ(kept, (std::vector<RomBlockCode>{0x0000, 0x0001, 0x0002}));
    ExpectResumeAsking(RESUME_FROM_0003, 3, 1);
}

INSTANTIATE_TEST_SUITE_P(Cuts, JournalCutTest,
                         ::testing::Values(CCutCase{"TheLineVanishes", CutShort::Vanish, 3},
                                           CCutCase{"CtrlC", CutShort::CtrlC, 130},
                                           // A crash or a power cut gives no chance to save
                                           // anything at the end: blocks are kept as they come.
                                           CCutCase{"Killed", CutShort::Kill, 128 + SIGKILL}),
                         [](const auto& row) { return std::string(row.param.pszName); });

TEST_F(JournalTest, ATornLastEntryIsRequestedAgain) {
    {
        CTargetSession session;
        SendLoader(session);
        ASSERT_EQ(RunCli(ReceiveArgs(session)), 0) << m_cli->Err();
    }
    // Power lost while the last block was appended.
    const std::filesystem::path journal = m_out.Path() / BLOCK_JOURNAL_NAME;
    std::filesystem::resize_file(journal, std::filesystem::file_size(journal) - 100);
    std::filesystem::remove(m_out.Path() / "N80.ROM");

    ExpectResumeAsking({"ROM:0000", "ROM:0100", "ROM:0103"}, 7, 2);
    EXPECT_THAT(m_cli->Err(), HasSubstr("the last block was cut short"));
}

TEST_F(JournalTest, ADamagedMiddleEntryIsRefusedBeforeTheLineIsOpened) {
    {
        CTargetSession session;
        SendLoader(session);
        ASSERT_EQ(RunCli(ReceiveArgs(session)), 0) << m_cli->Err();
    }
    const std::filesystem::path journal = m_out.Path() / BLOCK_JOURNAL_NAME;
    ByteVector bytes = ReadFileBytes(journal);
    bytes[BLOCK_JOURNAL_HEADER_SIZE + BLOCK_JOURNAL_ENTRY_SIZE + 4000] ^= 0x40;
    WriteFileBytes(journal, bytes);

    EXPECT_EQ(RunCli({"receive", "--device", "/dev/null/no-such-device", "--out",
                      m_out.Path().string(), "--file", "N88.ROM"}),
              5);
    EXPECT_THAT(m_cli->Err(), HasSubstr(journal.string() + ": damaged block journal: entry 2"));
    EXPECT_THAT(m_cli->Err(), HasSubstr("--fresh"));
    EXPECT_EQ(RunCli({"write", "--out", m_out.Path().string(), "--file", "N88.ROM"}), 5);
    EXPECT_EQ(ReadFileBytes(journal), bytes);

    // What the refusal recommends.
    CTargetSession session;
    SendLoader(session);
    ASSERT_EQ(RunCli(ReceiveArgs(session, {"--file", "N88.ROM", "--fresh"})), 0) << m_cli->Err();
    ExpectJournalOf(m_out.Path(), session.Target().GetRoms(), {0x0000, 0x0001, 0x0002, 0x0003});
    EXPECT_EQ(ReadFileBytes(m_out.Path() / "N88.ROM"),
              IndependentImage(session.Target().GetRoms(), 0));
}

// A newer Veltrin's journal is not damaged: it is kept for it, and a
// receive into the folder is refused unless the user starts afresh.
TEST_F(JournalTest, ANewerFormatsJournalIsKeptAndRefusedAsSuch) {
    {
        CTargetSession session;
        SendLoader(session);
        ASSERT_EQ(RunCli(ReceiveArgs(session, {"--file", "N88.ROM"})), 0) << m_cli->Err();
    }
    const std::filesystem::path journal = m_out.Path() / BLOCK_JOURNAL_NAME;
    ByteVector bytes = ReadFileBytes(journal);
    bytes[8] = static_cast<std::uint8_t>(BLOCK_JOURNAL_VERSION + 1);
    WriteFileBytes(journal, bytes);

    EXPECT_EQ(RunCli({"receive", "--device", "/dev/null/no-such-device", "--out",
                      m_out.Path().string(), "--file", "N88.ROM"}),
              5);
    EXPECT_THAT(m_cli->Err(), HasSubstr(journal.string() + ": block journal of format " +
                                        std::to_string(BLOCK_JOURNAL_VERSION + 1) +
                                        ", written by a newer version of Veltrin"));
    EXPECT_THAT(m_cli->Err(), HasSubstr("it is left as it is"));
    EXPECT_THAT(m_cli->Err(), HasSubstr("--fresh"));
    EXPECT_THAT(m_cli->Err(), Not(HasSubstr("cannot be trusted")));
    EXPECT_EQ(RunCli({"write", "--out", m_out.Path().string(), "--file", "N88.ROM"}), 5);
    EXPECT_THAT(m_cli->Err(), HasSubstr("reads format 1; it is left as it is"));
    EXPECT_THAT(m_cli->Err(), Not(HasSubstr("cannot be trusted")));
    EXPECT_EQ(ReadFileBytes(journal), bytes);
}

// The journal removed while the run keeps blocks in it is made again at the
// end with every block held, and the run says so.
TEST_F(JournalTest, AJournalRemovedDuringTheRunIsMadeAgainWithItsBlocks) {
    CLineFaultOptions faults;
    faults.nStopAfterLine = LINE_IN_BLOCK_0003;
    CTargetSession session(faults);
    SendLoader(session);
    std::vector<std::string> args = ReceiveArgs(session);
    args.insert(args.end(), {"--timeout", "0"});
    StartCli(args);
    ASSERT_TRUE(m_cli->WaitForError("3/8 blocks")) << m_cli->Err();
    WaitForJournalEntries(3);
    const std::filesystem::path journal = m_out.Path() / BLOCK_JOURNAL_NAME;
    std::filesystem::remove(journal);

    m_cli->Signal(SIGINT);
    EXPECT_EQ(m_cli->Wait(), 130) << m_cli->Err();
    EXPECT_THAT(m_cli->Err(),
                HasSubstr(journal.string() + ": removed or renamed during the run; made again with "
                                             "the 3 blocks held"));
    EXPECT_THAT(m_cli->Err(), HasSubstr("3 blocks are kept in " + journal.string()));
    ExpectJournalOf(m_out.Path(), session.Target().GetRoms(), {0x0000, 0x0001, 0x0002});
}

// A folder of image files unlike the synthetic ROMs: the ROMs of another machine.
void WriteOtherRoms(const std::filesystem::path& dir) {
    std::mt19937 random(88);
    for (RomFileType type = 0; type <= 8; ++type) {
        ByteVector image(static_cast<std::size_t>(GetRomFileSize(type)));
        for (std::uint8_t& byte : image) {
            byte = static_cast<std::uint8_t>(random());
        }
        WriteFileBytes(dir / GetRomFileName(type), image);
    }
}

TEST_F(JournalTest, AnotherMachineIsRefusedUntilFreshStartsAfresh) {
    {
        CTargetSession session;
        SendLoader(session);
        ASSERT_EQ(RunCli(ReceiveArgs(session, {"--file", "N88.ROM"})), 0) << m_cli->Err();
    }
    const ByteVector journalBefore = ReadFileBytes(m_out.Path() / BLOCK_JOURNAL_NAME);
    CTempDir otherRoms;
    WriteOtherRoms(otherRoms.Path());
    CTargetSession other({}, otherRoms.Path());
    SendLoader(other);

    EXPECT_EQ(RunCli(ReceiveArgs(other)), 4);
    EXPECT_THAT(m_cli->Err(), HasSubstr("block 0000 (N88) from " + other.GetLinePath() +
                                        " differs from the copy kept there: the folder holds "
                                        "another machine's dump"));
    EXPECT_THAT(m_cli->Err(), HasSubstr("--fresh"));
    EXPECT_EQ(ReadFileBytes(m_out.Path() / BLOCK_JOURNAL_NAME), journalBefore);
    EXPECT_EQ(FilesIn(m_out.Path()), (std::vector<std::string>{BLOCK_JOURNAL_NAME, "N88.ROM"}));

    std::vector<std::string> fresh = N88_AND_N80;
    fresh.push_back("--fresh");
    ASSERT_EQ(RunCli(ReceiveArgs(other, fresh)), 0) << m_cli->Err();
    EXPECT_THAT(m_cli->Err(), Not(HasSubstr("checking that")));
    for (const RomFileType type : {0u, 1u}) {
        EXPECT_EQ(ReadFileBytes(m_out.Path() / GetRomFileName(type)),
                  ReadFileBytes(otherRoms.Path() / GetRomFileName(type)));
    }
    ExpectJournalOf(m_out.Path(), other.Target().GetRoms(),
                    {0x0000, 0x0001, 0x0002, 0x0003, 0x0100, 0x0101, 0x0102, 0x0103});
}

// Two machines of one model share the N88-BASIC ROM: the check must look at
// every area the kept blocks cover, not at the first block alone.
TEST_F(JournalTest, AMachineThatDiffersOnlyInALaterAreaIsRefused) {
    CTempDir sameN88;
    {
        CTargetSession session;
        SendLoader(session);
        ASSERT_EQ(RunCli(ReceiveArgs(session)), 0) << m_cli->Err();
        for (RomFileType type = 0; type <= 8; ++type) {
            ByteVector image = IndependentImage(session.Target().GetRoms(), type);
            if (type == 1) {
                image[40] ^= 0x01; // N80.ROM: a byte of block 0100's third data line
            }
            WriteFileBytes(sameN88.Path() / GetRomFileName(type), image);
        }
    }
    const ByteVector journalBefore = ReadFileBytes(m_out.Path() / BLOCK_JOURNAL_NAME);
    std::filesystem::remove(m_out.Path() / "N80.ROM");
    CTargetSession other({}, sameN88.Path());
    SendLoader(other);

    std::vector<std::string> more = N88_AND_N80;
    more.insert(more.end(), {"--file", "N88_0.ROM"});
    EXPECT_EQ(RunCli(ReceiveArgs(other, more)), 4) << m_cli->Err();
    EXPECT_THAT(m_cli->Err(), HasSubstr("block 0100 (N) from " + other.GetLinePath() +
                                        " differs from the copy kept there"));
    EXPECT_EQ(ReadFileBytes(m_out.Path() / BLOCK_JOURNAL_NAME), journalBefore);
    EXPECT_EQ(FilesIn(m_out.Path()), (std::vector<std::string>{BLOCK_JOURNAL_NAME, "N88.ROM"}));
}

// While a receive runs in a folder, a second receive, write or import into
// it is refused at once, naming the folder, and changes nothing.
TEST_F(JournalTest, ASecondRunIntoTheFolderIsRefusedWhileTheFirstRuns) {
    CLineFaultOptions faults;
    faults.nStopAfterLine = LINE_IN_BLOCK_0003;
    CTargetSession session(faults);
    SendLoader(session);
    std::vector<std::string> args = ReceiveArgs(session);
    args.insert(args.end(), {"--timeout", "0"});
    StartCli(args);
    ASSERT_TRUE(m_cli->WaitForError("3/8 blocks")) << m_cli->Err();
    // Blocks 0000 to 0002 are kept; the machine has stopped in block 0003.
    const std::filesystem::path journal = m_out.Path() / BLOCK_JOURNAL_NAME;
    WaitForJournalEntries(3);
    const ByteVector journalBefore = ReadFileBytes(journal);

    const std::string strDir = m_out.Path().string();
    const std::filesystem::path capture = m_out.Path() / "capture.log";
    WriteFileBytes(capture, ByteVector{'O', 'k', '\n'});
    for (const std::vector<std::string>& second :
         {std::vector<std::string>{"receive", "--device", "/dev/null/no-such-device", "--out",
                                   strDir, "--file", "N88.ROM"},
          std::vector<std::string>{"write", "--out", strDir, "--file", "N88.ROM"},
          std::vector<std::string>{"import", capture.string(), "--out", strDir, "--file",
                                   "N88.ROM"}}) {
        std::vector<std::string> command = second;
        command.insert(command.begin(), VELTRIN_CLI_PATH);
        CChildProcess run;
        ASSERT_TRUE(run.Start(command));
        EXPECT_EQ(run.Wait(), 11) << second[0] << ": " << run.Err();
        EXPECT_THAT(run.Err(), HasSubstr(strDir + ": in use by another run")) << second[0];
    }
    EXPECT_EQ(ReadFileBytes(journal), journalBefore);

    m_cli->Signal(SIGINT);
    EXPECT_EQ(m_cli->Wait(), 130) << m_cli->Err();
    EXPECT_EQ(RunCli({"write", "--out", strDir, "--file", "N88.ROM"}), 4) << m_cli->Err();
}

// A wrong device must not cost the blocks kept: --fresh replaces them only
// once a new block is stored.
TEST_F(JournalTest, FreshKeepsTheOldBlocksUntilANewOneIsStored) {
    {
        CTargetSession session;
        SendLoader(session);
        ASSERT_EQ(RunCli(ReceiveArgs(session)), 0) << m_cli->Err();
    }
    const ByteVector journalBefore = ReadFileBytes(m_out.Path() / BLOCK_JOURNAL_NAME);
    EXPECT_EQ(RunCli({"receive", "--device", "/dev/null/no-such-device", "--out",
                      m_out.Path().string(), "--file", "N88.ROM", "--fresh"}),
              3);
    EXPECT_EQ(ReadFileBytes(m_out.Path() / BLOCK_JOURNAL_NAME), journalBefore);
}

// Appends would go in, but its compaction could never replace it: refused
// before anything is asked of the machine.
TEST_F(JournalTest, AReadOnlyJournalIsRefusedAtTheStart) {
    const std::filesystem::path journal = m_out.Path() / BLOCK_JOURNAL_NAME;
    {
        CTargetSession session;
        SendLoader(session);
        ASSERT_EQ(RunCli(ReceiveArgs(session, {"--file", "N88.ROM"})), 0) << m_cli->Err();
    }
    std::filesystem::permissions(journal, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    for (const char* pszFresh : {"", "--fresh"}) {
        std::vector<std::string> args = {
            "receive", "--device", "/dev/null/no-such-device", "--out", m_out.Path().string(),
            "--file",  "N80.ROM"};
        if (*pszFresh != '\0') {
            args.push_back(pszFresh);
        }
        EXPECT_EQ(RunCli(args), 5) << m_cli->Err();
        EXPECT_THAT(m_cli->Err(), HasSubstr(journal.string() + ": cannot write: read-only file"));
    }
}

TEST_F(JournalTest, WriteMakesFilesFromTheJournalAloneAndNamesMissingBlocks) {
    CTargetSession session;
    SendLoader(session);
    ASSERT_EQ(RunCli(ReceiveArgs(session)), 0) << m_cli->Err();
    std::filesystem::remove(m_out.Path() / "N88.ROM");

    EXPECT_EQ(RunCli({"write", "--out", m_out.Path().string(), "--file", "N88.ROM", "--file",
                      "8801-N80.ROM", "--file", "N88_0.ROM"}),
              4);
    for (const RomFileType type : {0u, 12u}) {
        const std::filesystem::path file = m_out.Path() / GetRomFileName(type);
        EXPECT_EQ(ReadFileBytes(file), IndependentImage(session.Target().GetRoms(), type));
        EXPECT_THAT(m_cli->Out(), HasSubstr(file.string() + "  "));
    }
    EXPECT_THAT(m_cli->Err(), HasSubstr("N88_0.ROM: not written, blocks missing: 0200 (IE0)"));
    EXPECT_FALSE(std::filesystem::exists(m_out.Path() / "N88_0.ROM"));
}

TEST_F(JournalTest, ATraceHoldsBothDirectionsInOrderAndImportsIntoTheSameImages) {
    CTargetSession session;
    SendLoader(session);
    const std::filesystem::path trace = m_out.Path() / "line.trace";
    std::vector<std::string> args = ReceiveArgs(session, {"--file", "PC-8801.FON"});
    args.insert(args.end(), {"--trace", trace.string()});
    ASSERT_EQ(RunCli(args), 0) << m_cli->Err();

    std::vector<CTraceBurst> bursts;
    std::string strError;
    std::size_t nCutLine = 0;
    ASSERT_TRUE(ParseLineTrace(ReadText(trace), bursts, nCutLine, strError)) << strError;
    // The fast request that the standard loader leaves unanswered, then "ROM:".
    ASSERT_GE(bursts.size(), 3u);
    EXPECT_EQ(bursts[0].nDirection, TraceDirection::Sent);
    EXPECT_EQ(std::string(bursts[0].bytes.begin(), bursts[0].bytes.end()), "FAST:0700\r\n");
    EXPECT_EQ(bursts[1].nDirection, TraceDirection::Sent);
    EXPECT_EQ(std::string(bursts[1].bytes.begin(), bursts[1].bytes.end()), "ROM:0700\r\n");
    std::string received;
    for (std::size_t i = 2; i < bursts.size(); ++i) {
        EXPECT_EQ(bursts[i].nDirection, TraceDirection::Received);
        EXPECT_LE(bursts[i - 1].elapsed, bursts[i].elapsed);
        received.append(bursts[i].bytes.begin(), bursts[i].bytes.end());
    }
    EXPECT_TRUE(received.starts_with("ROM:0700\r\n")) << received.substr(0, 20);
    EXPECT_EQ(std::count(received.begin(), received.end(), '\n'), 514);

    CTempDir imported;
    ASSERT_EQ(RunCli({"import", trace.string(), "--file", "PC-8801.FON", "--out",
                      imported.Path().string()}),
              0)
        << m_cli->Err();
    EXPECT_EQ(ReadFileBytes(imported.Path() / "PC-8801.FON"),
              ReadFileBytes(m_out.Path() / "PC-8801.FON"));

    // Cut short part-way through an escape: what is whole is read, the cut end is named.
    const std::size_t nLines = static_cast<std::size_t>(
        std::count(std::istreambuf_iterator<char>(std::ifstream(trace).rdbuf()), {}, '\n'));
    std::ofstream(trace, std::ios::app) << "+9.000000 PC< ROM:0701\\r\\n0A\\x0";
    CTempDir cut;
    ASSERT_EQ(
        RunCli({"import", trace.string(), "--file", "PC-8801.FON", "--out", cut.Path().string()}),
        0)
        << m_cli->Err();
    EXPECT_THAT(m_cli->Err(),
                HasSubstr("warning: " + trace.string() + ":" + std::to_string(nLines + 1) +
                          ": the trace ends part-way through this line"));
    EXPECT_EQ(ReadFileBytes(cut.Path() / "PC-8801.FON"),
              ReadFileBytes(m_out.Path() / "PC-8801.FON"));
}

// The loader's answer for a block as a capture holds it (LF line ends),
// damaged so that its checksum fails, or with two data bytes swapped, which
// the checksum cannot see.
enum class Copy { Good, Damaged, Swapped };
std::string BlockText(RomBlockCode nCode, Copy nCopy) {
    ByteVector block = PatternBlock(nCode);
    const int nSum = std::accumulate(block.begin(), block.end(), 0) & 0xFF;
    if (nCopy == Copy::Damaged) {
        block[7] ^= 0x10;
    } else if (nCopy == Copy::Swapped) {
        std::swap(block[7], block[8]);
    }
    char header[16];
    std::snprintf(header, sizeof(header), "ROM:%04X\n", nCode);
    std::string text = header;
    for (std::size_t i = 0; i < block.size(); ++i) {
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%02X", block[i]);
        text += pair;
        text += i % 16 == 15 ? "\n" : "";
    }
    char sum[8];
    std::snprintf(sum, sizeof(sum), "%02X\n", nSum);
    return text + sum;
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    WriteFileBytes(path,
                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A terminal capture with a bad copy of a block before a good one, noise,
// LF-only line ends, and one block missing.
TEST_F(JournalTest, ImportNamesBadAndMissingBlocksAndWritesWhatIsWhole) {
    std::string capture = "Ok\nRUN\n";
    capture += BlockText(0x0200, Copy::Damaged); // lines 3 to 516
    capture += "[noise from the terminal]\n";
    capture += BlockText(0x0200, Copy::Good);
    capture += BlockText(0x0300, Copy::Good);
    const std::filesystem::path file = m_out.Path() / "capture.log";
    WriteFileBytes(
        file, std::span(reinterpret_cast<const std::uint8_t*>(capture.data()), capture.size()));

    EXPECT_EQ(RunCli({"import", file.string(), "--file", "N88_0.ROM", "--file", "N88_1.ROM",
                      "--file", "N88_2.ROM", "--out", m_out.Path().string()}),
              4);
    EXPECT_THAT(m_cli->Err(), HasSubstr(file.string() + ":3: block 0200 (IE0): bad checksum"));
    EXPECT_THAT(m_cli->Err(), HasSubstr("N88_2.ROM: not written, blocks missing: 0400 (IE2)"));
    EXPECT_EQ(ReadFileBytes(m_out.Path() / "N88_0.ROM"), PatternBlock(0x0200));
    EXPECT_EQ(ReadFileBytes(m_out.Path() / "N88_1.ROM"), PatternBlock(0x0300));
    EXPECT_EQ(JournalBlocks(m_out.Path()).size(), 2u);
}

// Two good copies of one block that differ (two machines, or two bytes
// swapped, which the 8-bit sum cannot see) are refused by block, naming
// both places, within one capture, across two and against the kept blocks;
// identical copies are fine.
TEST_F(JournalTest, ImportRefusesTwoCopiesOfABlockThatDiffer) {
    const std::filesystem::path a = m_out.Path() / "a.log";
    const std::filesystem::path b = m_out.Path() / "b.log";
    const std::filesystem::path twice = m_out.Path() / "twice.log";
    WriteText(a, BlockText(0x0200, Copy::Good));
    WriteText(b, "Ok\n" + BlockText(0x0200, Copy::Swapped));
    WriteText(twice, BlockText(0x0200, Copy::Good) + BlockText(0x0200, Copy::Swapped));
    const std::vector<std::string> file = {"--file", "N88_0.ROM", "--out", m_out.Path().string()};
    const auto import = [&](std::vector<std::string> inputs) {
        inputs.insert(inputs.begin(), "import");
        inputs.insert(inputs.end(), file.begin(), file.end());
        return RunCli(inputs);
    };

    EXPECT_EQ(import({a.string(), b.string()}), 4) << m_cli->Err();
    EXPECT_THAT(m_cli->Err(), HasSubstr("block 0200 (IE0): the copies at " + a.string() +
                                        ":1 and " + b.string() + ":2 differ"));
    EXPECT_EQ(import({twice.string()}), 4) << m_cli->Err();
    EXPECT_THAT(m_cli->Err(), HasSubstr("block 0200 (IE0): the copies at " + twice.string() +
                                        ":1 and " + twice.string() + ":515 differ"));
    EXPECT_FALSE(std::filesystem::exists(m_out.Path() / BLOCK_JOURNAL_NAME));
    EXPECT_FALSE(std::filesystem::exists(m_out.Path() / "N88_0.ROM"));

    ASSERT_EQ(import({a.string(), a.string()}), 0) << m_cli->Err();
    EXPECT_EQ(import({b.string()}), 4) << m_cli->Err();
    EXPECT_THAT(m_cli->Err(), HasSubstr("block 0200 (IE0): the copies at " +
                                        (m_out.Path() / BLOCK_JOURNAL_NAME).string() +
                                        " (kept) and " + b.string() + ":2 differ"));
    EXPECT_EQ(ReadFileBytes(m_out.Path() / "N88_0.ROM"), PatternBlock(0x0200));
}

// A capture of nothing but failing blocks: the first twenty are named, the
// rest counted.
TEST_F(JournalTest, ImportNamesTheFirstFailuresAndCountsTheRest) {
    std::string capture;
    for (int i = 0; i < 30; ++i) {
        capture += BlockText(0x0200, Copy::Damaged);
    }
    const std::filesystem::path file = m_out.Path() / "noise.log";
    WriteText(file, capture);
    EXPECT_EQ(
        RunCli({"import", file.string(), "--file", "N88_0.ROM", "--out", m_out.Path().string()}),
        4);
    const std::string err = m_cli->Err();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 20 + 3) << err;
    EXPECT_THAT(err, HasSubstr(file.string() + ":9767: block 0200 (IE0): bad checksum"));
    EXPECT_THAT(err, Not(HasSubstr(file.string() + ":10281:")));
    EXPECT_THAT(err, HasSubstr("and 10 more failed blocks in " + file.string()));
    EXPECT_THAT(err, HasSubstr(file.string() + ": 0 good blocks, 30 failed"));
}

} // namespace
