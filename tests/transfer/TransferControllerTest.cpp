/*
 * Drives a transfer controller over a simulated serial port, from the choice given to ReceiveRom
 * to the image files on disk. The controller requests one missing block at a time; the test feeds
 * back header, data lines and checksum, and a block that is accepted goes into the document and
 * triggers the next request. Once nothing is pending the files are written and the kind of end is
 * recorded. Transfers that stop early keep their complete blocks, so a later command asks only for
 * the rest. TakeSent hands over the sent text and clears it, so each check sees only what went out
 * since the previous call.
 */
#include "tests/support/IndependentImage.h"
#include "tests/transfer/TransferFixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

constexpr RomFileType N88_ROM = 0;
constexpr RomFileType N80_ROM = 1;
constexpr RomFileType DISK_ROM = 6;
constexpr RomFileType KANJI1_ROM = 7;
constexpr RomFileType PC88_ROM = 9;
constexpr RomFileType PC8801_FON = 14;

// Together these types need every valid block code: 45 blocks of 8192 bytes, 368640 in all.
const std::vector<RomFileType> M88_FAMILY = {0, 1, 2, 3, 4, 5, 6, 7, 8};

ByteVector ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators copy each byte as it is, where formatted reading would skip bytes
    // that look like white space. A file that cannot be opened gives an empty vector, so callers
    // check that it exists first.
    return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The image of type built from the blocks that the tests feed in.
ByteVector ExpectedImage(RomFileType type) {
    return IndependentImage(CPatternAreas(), type);
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// document, port and controller records.
class TransferController : public testing::Test, public CTransferRig {
protected:
    void ExpectFileWritten(RomFileType type) {
        const fs::path path = m_dir.Path() / GetRomFileName(type);
        ASSERT_TRUE(fs::exists(path)) << path;
        // Comparing inside EXPECT_TRUE makes a mismatch print the path instead of the contents of
        // two byte vectors.
        EXPECT_TRUE(ReadFile(path) == ExpectedImage(type)) << path;
    }
    // The message and end lists are compared whole, so this holds only after the first transfer of
    // a fixture: a second one adds entries and needs its own checks, made on back() or size().
    void ExpectCompleted() {
        EXPECT_EQ(m_ctl.m_messages, std::vector<std::string>{TRANSFER_COMPLETE_MESSAGE});
        EXPECT_EQ(m_ctl.m_ends, std::vector<TransferEnd>{TransferEnd::Completed});
        EXPECT_FALSE(m_ctl.IsProgressOpen());
        EXPECT_EQ(CurrentState(), StateKind::Idle);
    }
};

TEST_F(TransferController, TheM88FamilyOnAnEmptyStoreTakesAll45BlocksInAscendingOrder) {
    m_ctl.ReceiveRom(M88_FAMILY);
    EXPECT_EQ(m_ctl.m_progressTotals, std::vector<int>{368640});
    const std::vector<RomBlockCode> requested = AnswerRequests();

    std::vector<RomBlockCode> all;
    // The counter is an int so that it can pass 0xFFFF and end the loop; a 16-bit one would wrap
    // to 0 and run forever.
    for (int code = 0; code <= 0xFFFF; ++code) {
        if (IsValidBlockCode(static_cast<RomBlockCode>(code))) {
            all.push_back(static_cast<RomBlockCode>(code));
        }
    }
    EXPECT_EQ(requested, all);
    ExpectCompleted();
    EXPECT_EQ(m_ctl.m_percents.back(), 100);
    for (const RomFileType type : M88_FAMILY) {
        ExpectFileWritten(type);
    }
}

TEST_F(TransferController, PC88RomAloneTakesItsBlocksInTheListedOrder) {
    m_ctl.ReceiveRom({PC88_ROM});
    EXPECT_EQ(AnswerRequests(),
              (std::vector<RomBlockCode>{0x0000, 0x0001, 0x0002, 0x0003, 0x0100, 0x0101, 0x0102,
                                         0x0103, 0x0200, 0x0300, 0x0400, 0x0500, 0x0600}));
    ExpectCompleted();
    ExpectFileWritten(PC88_ROM);
}

TEST_F(TransferController, ProgressAfterTheFirstKanjiBlockIs6) {
    m_ctl.ReceiveRom({KANJI1_ROM});
    // Sixteen blocks of 8192 bytes.
    EXPECT_EQ(m_ctl.m_progressTotals, std::vector<int>{131072});
    Feed(BlockText(0x0700));
    EXPECT_EQ(m_ctl.m_percents.back(), 6); // 8192 * 100 / 131072 = 6.25
    EXPECT_TRUE(std::is_sorted(m_ctl.m_percents.begin(), m_ctl.m_percents.end()));
}

TEST_F(TransferController, ProgressArithmetic) {
    // The percentage is cut down to a whole number and held within 0 to 100: 16 of 8192 is 0.19
    // and gives 0, 16384 of 8192 would be 200 and gives 100. A negative count or a total of zero
    // gives 0.
    const struct {
        int nBytes;
        int nTotal;
        int nPercent;
    } cases[] = {
        {0, 8192, 0},          {16, 8192, 0},      {8192, 131072, 6}, {131072, 131072, 100},
        {368640, 368640, 100}, {16384, 8192, 100}, // a block outside the pending set adds bytes
        {-1, 8192, 0},         {1, 0, 0},          // no total
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetProgressPercent(c.nBytes, c.nTotal), c.nPercent)
            << c.nBytes << "/" << c.nTotal;
    }
}

// Unlike a choice whose blocks are all held, which still ends as Completed, an empty one records
// no end at all.
TEST_F(TransferController, AnEmptyChoiceDoesNothing) {
    m_ctl.ReceiveRom({});
    EXPECT_TRUE(m_port.TakeSent().empty());
    EXPECT_TRUE(m_ctl.m_messages.empty());
    EXPECT_TRUE(m_ctl.m_progressTotals.empty());
    EXPECT_TRUE(m_ctl.m_ends.empty());
}

// The second type is built wholly from blocks that the first command stored, so the controller
// goes straight to writing the file.
TEST_F(TransferController, ASecondCommandForHeldBlocksWritesWithoutRequesting) {
    m_ctl.ReceiveRom({KANJI1_ROM});
    AnswerRequests();
    ExpectCompleted();

    m_ctl.ReceiveRom({PC8801_FON});
    EXPECT_TRUE(m_port.TakeSent().empty());
    EXPECT_EQ(m_ctl.m_progressTotals.size(), 1u); // no progress for the second command
    EXPECT_EQ(m_ctl.m_messages.size(), 2u);
    EXPECT_EQ(m_ctl.m_ends.back(), TransferEnd::Completed);
    ExpectFileWritten(PC8801_FON);
}

TEST_F(TransferController, TheAnswerMayArriveInBurstsOfAnySize) {
    const std::string strText = BlockText(0x0600);
    for (const std::size_t nBurst :
         {std::size_t{1}, std::size_t{7}, std::size_t{333}, strText.size()}) {
        SCOPED_TRACE(nBurst);
        // A new rig for each burst size: with the block already held from the previous round, no
        // request would go out and the bursts would test nothing.
        CTransferRig rig;
        rig.m_ctl.ReceiveRom({DISK_ROM});
        for (std::size_t pos = 0; pos < strText.size(); pos += nBurst) {
            rig.Feed(std::string_view(strText).substr(pos, nBurst));
        }
        EXPECT_EQ(rig.m_ctl.m_ends, std::vector<TransferEnd>{TransferEnd::Completed});
        EXPECT_EQ(rig.m_doc.GetBlock(6, 0), PatternBlock(0x0600));
    }
}

TEST_F(TransferController, CancelMidBlockSendsAbortAndKeepsEarlierBlocks) {
    m_ctl.ReceiveRom({N88_ROM});
    Feed(BlockText(0x0000) + BlockText(0x0001));
    // The first 1600 bytes are 100 data lines of 16 bytes, so the cancel falls inside the block.
    Feed(HeaderLine(0x0002) + DataLines(PatternBlock(0x0002), 0, 1600));
    ASSERT_EQ(RequestedCodes(m_port.TakeSent()),
              (std::vector<RomBlockCode>{0x0000, 0x0001, 0x0002}));
    // Storing blocks may already have caused redraws, so the count is taken here to show that the
    // cancel itself adds one.
    const int nRedraws = m_ctl.m_nInvalidations;

    m_ctl.OnReceiveCancel();
    EXPECT_EQ(m_port.TakeSent(), "ABORT\r\n");
    EXPECT_EQ(m_ctl.m_nBeeps, 1);
    EXPECT_EQ(m_ctl.m_nHides, 1);
    EXPECT_TRUE(m_ctl.m_messages.empty());
    EXPECT_EQ(m_ctl.m_ends, std::vector<TransferEnd>{TransferEnd::Cancelled});
    EXPECT_FALSE(m_ctl.IsProgressOpen());
    EXPECT_EQ(CurrentState(), StateKind::Idle);
    EXPECT_TRUE(m_ctl.GetPendingBlocks().empty());
    EXPECT_GT(m_ctl.m_nInvalidations, nRedraws); // pending cells go back to grey
    EXPECT_TRUE(m_doc.IsBlockComplete(0x0000) && m_doc.IsBlockComplete(0x0001));
    EXPECT_FALSE(m_doc.HasBlock(0x0002));

    // The target's own "ABORT" answer and the rest of its lines meet the idle state.
    Feed("ABORT\r\n" + DataLines(PatternBlock(0x0002), 1600, 16));
    EXPECT_TRUE(m_port.TakeSent().empty());

    m_ctl.ReceiveRom({N88_ROM});
    // Progress counts only the two blocks still missing, 16384 bytes, not the four that the file
    // needs.
    EXPECT_EQ(m_ctl.m_progressTotals.back(), 2 * ROM_BLOCK_SIZE);
    EXPECT_EQ(AnswerRequests(), (std::vector<RomBlockCode>{0x0002, 0x0003}));
    ExpectFileWritten(N88_ROM);
}

TEST_F(TransferController, TheTargetsAbortKeepsThePendingBlocksUntilTheNextCommand) {
    m_ctl.ReceiveRom({DISK_ROM});
    // Drops the request from the record, so that the later check proves no "ABORT" is sent in
    // reply to the target's own.
    m_port.TakeSent();
    Feed(HeaderLine(0x0600) + DataLines(PatternBlock(0x0600), 0, 4096) + "ABORT\r\n");
    EXPECT_FALSE(m_ctl.IsProgressOpen());
    EXPECT_EQ(m_ctl.GetPendingBlocks(), std::set<RomBlockCode>{0x0600});
    EXPECT_TRUE(m_port.TakeSent().empty());
    EXPECT_TRUE(m_ctl.m_messages.empty());
    EXPECT_EQ(m_ctl.m_ends, std::vector<TransferEnd>{TransferEnd::TargetAborted});

    m_ctl.ReceiveRom({DISK_ROM});
    // The 4096 bytes received before the abort must be gone: carried over, they would make the
    // first progress value 4112 * 100 / 8192 = 50 instead of 0, and the new data would land behind
    // the old.
    EXPECT_TRUE(m_ctl.GetReceiveBuffer().empty());
    m_ctl.m_percents.clear();
    Feed(BlockText(0x0600));
    EXPECT_EQ(m_ctl.m_percents.front(), 0); // after the first data line: 16 of 8192 bytes
    EXPECT_EQ(m_doc.GetBlock(6, 0), PatternBlock(0x0600));
    EXPECT_EQ(m_ctl.m_ends.back(), TransferEnd::Completed);
}

TEST_F(TransferController, AFailedFileStopsTheRestAndTheCompletionMessageStillComes) {
    // With every block held nothing is requested, and the command goes directly to writing the
    // files in the order given.
    FillAllBlocks(m_doc);
    fs::create_directory(m_dir.Path() / "N88.ROM"); // no file can replace a directory
    m_ctl.ReceiveRom({N88_ROM, N80_ROM, DISK_ROM});
    EXPECT_TRUE(m_port.TakeSent().empty());
    EXPECT_EQ(m_failedFiles, std::vector<std::string>{"N88.ROM"});
    EXPECT_FALSE(fs::exists(m_dir.Path() / "N80.ROM"));
    EXPECT_FALSE(fs::exists(m_dir.Path() / "DISK.ROM"));
    EXPECT_EQ(m_ctl.m_messages, std::vector<std::string>{TRANSFER_COMPLETE_MESSAGE});
    // The message alone does not tell success from failure here; the recorded end does.
    EXPECT_EQ(m_ctl.m_ends, std::vector<TransferEnd>{TransferEnd::FileNotWritten});
}

TEST_F(TransferController, APortFailureAbandonsTheTransferAndNamesTheCause) {
    m_ctl.ReceiveRom({N88_ROM});
    Feed(BlockText(0x0000) + HeaderLine(0x0001));
    m_port.TakeSent();
    // The rest of block 1 arrived before the device went away, unannounced.
    const ByteVector block1 = PatternBlock(0x0001);
    // QueueBurst only places the data in the port. Nothing calls OnSerialReceived, so the
    // controller has to find it while handling the failure.
    m_port.QueueBurst(DataLines(block1) + CheckSumLine(block1));
    m_port.SimulateFailure(SerialError::DeviceGone, "/dev/ttyUSB0: the device was removed");

    m_ctl.OnSerialFailed();
    EXPECT_TRUE(m_doc.IsBlockComplete(0x0000) && m_doc.IsBlockComplete(0x0001));
    // The order shows the steps: the waiting data completes block 1, which sends the request for
    // block 2, and only then is the transfer abandoned with "ABORT".
    EXPECT_EQ(m_port.TakeSent(), "ROM:0002\r\nABORT\r\n");
    EXPECT_FALSE(m_ctl.IsProgressOpen());
    EXPECT_EQ(CurrentState(), StateKind::Idle);
    ASSERT_EQ(m_ctl.m_messages.size(), 1u);
    EXPECT_EQ(m_ctl.m_messages[0],
              std::string(PORT_FAILED_MESSAGE) + "\n/dev/ttyUSB0: the device was removed");
    EXPECT_EQ(m_ctl.m_ends, std::vector<TransferEnd>{TransferEnd::PortFailed});
}

TEST_F(TransferController, APortFailureWhileIdleIsReported) {
    m_port.SimulateFailure(SerialError::Io, "/dev/ttyS0: Input/output error");
    m_ctl.OnSerialFailed();
    EXPECT_EQ(m_ctl.m_messages, std::vector<std::string>{std::string(PORT_FAILED_MESSAGE) +
                                                         "\n/dev/ttyS0: Input/output error"});
    EXPECT_TRUE(m_port.TakeSent().empty());
    // No transfer was running, so there is a message but no end to record.
    EXPECT_TRUE(m_ctl.m_ends.empty());
}

// A peer that answers "ROM:0000" with the header of block 0001 and block
// 0000's data and sum: nothing is kept under 0001, 0000 is asked again, and
// the image written at the end is the machine's.
TEST_F(TransferController, AnAnswerUnderAnotherCodeNeverMakesAWrongImage) {
    m_ctl.ReceiveRom({N88_ROM});
    ASSERT_EQ(m_port.TakeSent(), "ROM:0000\r\n");
    const ByteVector block0 = PatternBlock(0x0000);
    Feed(HeaderLine(0x0001) + DataLines(block0) + CheckSumLine(block0));
    EXPECT_FALSE(m_doc.HasBlock(0x0001));
    // All four blocks of the file are still pending: the mismatched answer settled neither the
    // code requested nor the code in its header.
    EXPECT_EQ(m_ctl.GetPendingBlocks().size(), 4u);

    EXPECT_EQ(AnswerRequests(), (std::vector<RomBlockCode>{0x0000, 0x0001, 0x0002, 0x0003}));
    ExpectCompleted();
    ExpectFileWritten(N88_ROM);
}

// After the PC's "ABORT" a target that was held up may still send the rest of
// the abandoned block and its "ABORT" when the next request is already out.
TEST_F(TransferController, TheLateAnswerToThePcsAbortIsNotTheTargetAbandoningTheNextBlock) {
    m_ctl.ReceiveRom({N88_ROM});
    // G is not a hexadecimal digit, so the line is rejected at once, without waiting for the
    // checksum.
    Feed(HeaderLine(0x0000) + "0G\r\n"); // a bad line: "ABORT" goes out
    ASSERT_EQ(m_ctl.m_ends, std::vector<TransferEnd>{TransferEnd::BadData});
    EXPECT_TRUE(m_ctl.IsAbortUnanswered());

    m_ctl.ReceiveRom({N88_ROM});
    Feed("ABORT\r\n");
    // The same "ABORT" line can end a transfer in two ways: while the PC's own abort is unanswered
    // it counts as the answer to that, otherwise as the target giving up.
    EXPECT_EQ(m_ctl.m_ends.back(), TransferEnd::AbortAnswered);
    EXPECT_EQ(m_ctl.m_messages.size(), 1u); // only the bad line's

    // Answered: an "ABORT" in place of the next header is the target's own again.
    m_ctl.ReceiveRom({N88_ROM});
    Feed("ABORT\r\n");
    EXPECT_EQ(m_ctl.m_ends.back(), TransferEnd::TargetAborted);
}

TEST_F(TransferController, AnAbortAnswerInTheIdleStateOrAHeaderSettlesThePcsAbort) {
    m_ctl.ReceiveRom({N88_ROM});
    m_ctl.OnReceiveCancel();
    EXPECT_TRUE(m_ctl.IsAbortUnanswered());
    Feed("ABORT\r\n");
    EXPECT_FALSE(m_ctl.IsAbortUnanswered());

    m_ctl.ReceiveRom({N88_ROM});
    m_ctl.OnReceiveCancel();
    m_ctl.ReceiveRom({N88_ROM});
    // A header shows that the target has moved on to the new request, so no answer to the earlier
    // abort is expected any more.
    Feed(HeaderLine(0x0000)); // it had finished: it serves the new request
    EXPECT_FALSE(m_ctl.IsAbortUnanswered());
    Feed("00\r\nABORT\r\n"); // ESC at the machine
    EXPECT_EQ(m_ctl.m_ends.back(), TransferEnd::TargetAborted);
}

// A front end may hold a block back, for example to receive it twice and
// compare: a code left pending is simply requested again.
class CHoldingController : public CRecordingController {
public:
    using CRecordingController::CRecordingController;
    // Counts every call of StoreReceivedBlock, not just the one held back; only the call that
    // finds 0 drops its block.
    int m_nHeldBack = 0;

    void StoreReceivedBlock() override {
        if (m_nHeldBack++ == 0) {
            // The buffer has to be emptied although nothing is stored, so that the repeated answer
            // starts from the beginning.
            ResetReceiveBuffer();
            return;
        }
        CRecordingController::StoreReceivedBlock();
    }
};

TEST_F(TransferController, ABlockLeftPendingByStoreIsRequestedAgain) {
    // This is a second controller on the fixture's document and port, so bursts are queued and
    // announced to it by hand.
    CHoldingController ctl(m_doc, m_port);
    ctl.ReceiveRom({DISK_ROM});
    EXPECT_EQ(m_port.TakeSent(), "ROM:0600\r\n");
    m_port.QueueBurst(BlockText(0x0600));
    ctl.OnSerialReceived();
    EXPECT_EQ(m_port.TakeSent(), "ROM:0600\r\n");
    EXPECT_FALSE(m_doc.HasBlock(0x0600));
    m_port.QueueBurst(BlockText(0x0600));
    ctl.OnSerialReceived();
    EXPECT_TRUE(m_doc.IsBlockComplete(0x0600));
    EXPECT_EQ(ctl.m_ends, std::vector<TransferEnd>{TransferEnd::Completed});
}

} // namespace
