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

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Block 0003 is lines 1543 to 2056 of a dump that starts at block 0000.
constexpr int LINE_IN_BLOCK_0003 = 1642;

const std::vector<std::string> N88_AND_N80 = {"--file", "N88.ROM", "--file", "N80.ROM"};
constexpr RomBlockCode N88_AND_N80_BLOCKS[] = {0x0000, 0x0001, 0x0002, 0x0003,
                                               0x0100, 0x0101, 0x0102, 0x0103};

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

std::string RequestOf(RomBlockCode nCode) {
    char text[9];
    std::snprintf(text, sizeof(text), "ROM:%04X", nCode);
    return text;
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

    // A second run on a fresh machine with the same ROMs: only the check
    // block and the blocks the journal lacks are requested, and the images
    // equal those of a whole dump.
    void ExpectResumeAsksOnlyForTheMissingBlocks() {
        const BlockMap kept = JournalBlocks(m_out.Path());
        ASSERT_FALSE(kept.empty());
        std::vector<std::string> expected = {RequestOf(kept.begin()->first)};
        for (const RomBlockCode nCode : N88_AND_N80_BLOCKS) {
            if (!kept.contains(nCode)) {
                expected.push_back(RequestOf(nCode));
            }
        }
        CTargetSession session;
        SendLoader(session);
        const std::filesystem::path trace = m_out.Path() / "resume.trace";
        std::vector<std::string> args = ReceiveArgs(session);
        args.insert(args.end(), {"--trace", trace.string()});
        ASSERT_EQ(RunCli(args), 0) << m_cli->Err();

        EXPECT_THAT(m_cli->Err(), HasSubstr(std::to_string(kept.size()) + " blocks kept in "));
        EXPECT_EQ(RequestsIn(trace), expected);
        EXPECT_EQ(session.Target().GetStatus().nLinesSent, static_cast<int>(expected.size()) * 514);
        for (const RomFileType type : {0u, 1u}) {
            EXPECT_EQ(ReadFileBytes(m_out.Path() / GetRomFileName(type)),
                      IndependentImage(session.Target().GetRoms(), type))
                << GetRomFileName(type);
        }
        EXPECT_EQ(JournalBlocks(m_out.Path()).size(), 8u);
        EXPECT_EQ(std::filesystem::file_size(m_out.Path() / BLOCK_JOURNAL_NAME),
                  BLOCK_JOURNAL_HEADER_SIZE + 8 * BLOCK_JOURNAL_ENTRY_SIZE);
    }

    CTempDir m_out;
    std::optional<CChildProcess> m_cli;
};

TEST_F(JournalTest, ALineThatVanishesPartWayIsResumedAskingOnlyForTheMissingBlocks) {
    {
        CLineFaultOptions faults;
        faults.nVanishAtLine = LINE_IN_BLOCK_0003;
        CTargetSession session(faults);
        SendLoader(session);
        EXPECT_EQ(RunCli(ReceiveArgs(session)), 3) << m_cli->Err();
        EXPECT_THAT(m_cli->Err(), HasSubstr("3 blocks are kept in " +
                                            (m_out.Path() / BLOCK_JOURNAL_NAME).string() +
                                            "; run the same command again to resume from them"));
        EXPECT_EQ(FilesIn(m_out.Path()), std::vector<std::string>{BLOCK_JOURNAL_NAME});
    }
    ExpectResumeAsksOnlyForTheMissingBlocks();
}

TEST_F(JournalTest, ADumpStoppedWithCtrlCIsResumedAskingOnlyForTheMissingBlocks) {
    {
        CLineFaultOptions faults;
        faults.nStopAfterLine = LINE_IN_BLOCK_0003;
        CTargetSession session(faults);
        SendLoader(session);
        std::vector<std::string> args = ReceiveArgs(session);
        args.insert(args.end(), {"--timeout", "0"});
        StartCli(args);
        ASSERT_TRUE(m_cli->WaitForError("3/8 blocks")) << m_cli->Err();
        m_cli->Signal(SIGINT);
        EXPECT_EQ(m_cli->Wait(), 130) << m_cli->Err();
        EXPECT_THAT(m_cli->Err(), HasSubstr("; run the same command again to resume from them"));
    }
    ExpectResumeAsksOnlyForTheMissingBlocks();
}

// A crash or a power cut gives no chance to save anything at the end: the
// blocks must be on the disk as they arrive.
TEST_F(JournalTest, AKilledDumpKeepsEveryBlockStoredBeforeTheKill) {
    {
        CLineFaultOptions faults;
        faults.nStopAfterLine = LINE_IN_BLOCK_0003;
        CTargetSession session(faults);
        SendLoader(session);
        std::vector<std::string> args = ReceiveArgs(session);
        args.insert(args.end(), {"--timeout", "0"});
        StartCli(args);
        // Block 0002's data is in: blocks 0000 and 0001 have been stored.
        ASSERT_TRUE(m_cli->WaitForError("3/8 blocks")) << m_cli->Err();
        m_cli->Signal(SIGKILL);
        EXPECT_EQ(m_cli->Wait(), 128 + SIGKILL);
    }
    EXPECT_GE(JournalBlocks(m_out.Path()).size(), 2u);
    ExpectResumeAsksOnlyForTheMissingBlocks();
}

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

    ExpectResumeAsksOnlyForTheMissingBlocks();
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
    EXPECT_EQ(JournalBlocks(m_out.Path()).size(), 8u);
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
    ASSERT_GE(bursts.size(), 2u);
    EXPECT_EQ(bursts[0].nDirection, TraceDirection::Sent);
    EXPECT_EQ(std::string(bursts[0].bytes.begin(), bursts[0].bytes.end()), "ROM:0700\r\n");
    std::string received;
    for (std::size_t i = 1; i < bursts.size(); ++i) {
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

// A terminal capture with a bad copy of a block before a good one, noise,
// LF-only line ends, and one block missing.
TEST_F(JournalTest, ImportNamesBadAndMissingBlocksAndWritesWhatIsWhole) {
    const auto blockText = [](RomBlockCode nCode, bool bDamaged) {
        ByteVector block = PatternBlock(nCode);
        const int nSum = std::accumulate(block.begin(), block.end(), 0) & 0xFF;
        if (bDamaged) {
            block[7] ^= 0x10;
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
    };
    std::string capture = "Ok\nRUN\n";
    capture += blockText(0x0200, true); // lines 3 to 516
    capture += "[noise from the terminal]\n";
    capture += blockText(0x0200, false);
    capture += blockText(0x0300, false);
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

} // namespace
