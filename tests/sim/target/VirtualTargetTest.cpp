// The virtual PC-8801 at the line level: the real loader text taken in over a
// pseudo-terminal and run on the Z80 and the BASIC interpreter, with the test
// playing the PC side by plain reads and writes.

#include "tests/sim/target/TargetTestSupport.h"
#include "tests/support/TempDir.h"

#include <fstream>

namespace {

// Leaves bRunAfterTakeIn alone, because StartLoader sets it.
CVirtualTargetOptions WithFlowControl() {
    CVirtualTargetOptions options;
    options.line.bXonXoff = true;
    return options;
}

std::vector<std::uint64_t> BeepLengths(const CVirtualTargetStatus& status) {
    std::vector<std::uint64_t> lengths;
    for (const CBeep& beep : status.beeps) {
        lengths.push_back(beep.nLengthTicks);
    }
    return lengths;
}

class VirtualTarget : public CTargetTest {};

TEST_F(VirtualTarget, TakesTheTextInBeepsAtItsEndAndThreeTimesOnceRunning) {
    StartLoader();
    const CVirtualTargetStatus status = GetStatus();
    EXPECT_EQ(status.strScreen, "Ok\r\nInitializing...\r\nWaiting...\r\n");
    // BEEP statements are counted apart from status.beeps, which holds the three beeps of the
    // running loader.
    EXPECT_EQ(status.nBeepStatements, 1); // the text's last line
    EXPECT_EQ(BeepLengths(status), (std::vector<std::uint64_t>{3, 4, 4}));
    ASSERT_EQ(status.beeps.size(), 3u);
    // Start to start is the earlier beep's length plus a pause of 4 ticks: 3 + 4 = 7, then 4 + 4 =
    // 8.
    EXPECT_EQ(status.beeps[1].nStartTick - status.beeps[0].nStartTick, 3u + 4u);
    EXPECT_EQ(status.beeps[2].nStartTick - status.beeps[1].nStartTick, 4u + 4u);
    EXPECT_EQ(status.nBasicState, BasicRunState::Running);
    EXPECT_EQ(status.nBytesWritten, 0u) << "the loader sends nothing before a request";
}

TEST_F(VirtualTarget, WithoutRunAtOnceWaitsAtThePromptUntilRunIsTyped) {
    Start({});
    TakeLoaderIn();
    // Both conditions are needed: the count shows that the last line of the text has run, the
    // state that BASIC is back at its prompt.
    ASSERT_TRUE(WaitFor([](const CVirtualTargetStatus& status) {
        return status.nBeepStatements == 1 && status.nBasicState == BasicRunState::Ready;
    }));
    EXPECT_EQ(GetStatus().strScreen, "Ok\r\n");
    EXPECT_TRUE(GetStatus().beeps.empty());

    m_target.TypeText("RUN\r");
    ASSERT_TRUE(WaitForWaiting(1)) << GetStatus().strScreen;
    EXPECT_EQ(GetStatus().beeps.size(), 3u);
    EXPECT_EQ(Serve(0x0102), Expected(0x0102));
}

std::string CodeName(const testing::TestParamInfo<RomBlockCode>& row) {
    // The high byte of the code is the area and the low byte the block in it: 0x080F gives
    // "Code080F".
    return "Code" + HexByte(GetBlockArea(row.param)) + HexByte(GetBlockIndex(row.param));
}

// One block of every area; codes below 1000h keep their leading zeros.
class EveryArea : public CTargetTest, public testing::WithParamInterface<RomBlockCode> {};

TEST_P(EveryArea, OneRequestGivesHeader512DataLinesAndChecksumWithTheRomsBytes) {
    StartLoader();
    const RomBlockCode code = GetParam();
    const std::string answer = Serve(code);
    // One header, 512 data lines and one checksum line; counting first makes a missing line plain
    // before the full comparison.
    EXPECT_EQ(CountOf(answer, "\r\n"), 514u);
    EXPECT_EQ(answer, Expected(code));
}

INSTANTIATE_TEST_SUITE_P(VirtualTarget, EveryArea,
                         testing::Values(0x0003, 0x0101, 0x0200, 0x0300, 0x0400, 0x0500, 0x0600,
                                         0x0700, 0x080F),
                         CodeName);

TEST_F(VirtualTarget, ServesTheRomFolderWithChecksumsKeepingTheirLeadingZero) {
    // N88.ROM whose blocks sum to 0Fh, A5h, 00h and 01h.
    ByteVector image(4 * ROM_BLOCK_SIZE, 0);
    const std::uint8_t sums[] = {0x0F, 0xA5, 0x00, 0x01};
    for (std::size_t i = 0; i < 4; ++i) {
        // One byte in an otherwise zero block is the block's whole sum. The offset moves with i,
        // so the blocks differ in place as well as in value.
        image[i * ROM_BLOCK_SIZE + 100 + i] = sums[i];
    }
    CTempDir dir;
    // The temporary stream closes the file at the end of the statement, before the target loads
    // the folder.
    std::ofstream(dir.Path() / "N88.ROM", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    CVirtualTargetOptions options;
    options.romsDir = dir.Path();
    StartLoader(options);
    EXPECT_EQ(m_target.GetLoadedRomFiles(), std::vector<std::string>{"N88.ROM"});
    for (std::uint8_t i = 0; i < 4; ++i) {
        // Cut from the image rather than asked of the target, so that a block loaded to the wrong
        // place would show.
        const ByteVector block(image.begin() + i * ROM_BLOCK_SIZE,
                               image.begin() + (i + 1) * ROM_BLOCK_SIZE);
        const std::string answer = Serve(MakeBlockCode(0, i));
        EXPECT_EQ(answer, BlockText(MakeBlockCode(0, i), block));
        // The checksum line has two digits even for 0Fh and 00h.
        EXPECT_TRUE(answer.ends_with("\r\n" + HexByte(sums[i]) + "\r\n")) << int(i);
    }
}

TEST_F(VirtualTarget, ServesEveryBlockInTurn) {
    // One session serves all the blocks, so anything a block leaves behind in the loader would
    // spoil a later one.
    StartLoader();
    for (int area = 0; area < ROM_AREA_COUNT; ++area) {
        for (int i = 0; i < GetAreaBlockCount(static_cast<RomArea>(area)); ++i) {
            const RomBlockCode code =
                MakeBlockCode(static_cast<RomArea>(area), static_cast<std::uint8_t>(i));
            ASSERT_EQ(Serve(code), Expected(code))
                << "block " << HexByte(GetBlockArea(code)) << HexByte(GetBlockIndex(code));
        }
    }
}

TEST_F(VirtualTarget, RequestLinesAreReadAsTheLoaderReadsThem) {
    StartLoader();
    const struct {
        const char* pszName;
        std::string_view request;
        RomBlockCode code;
    } cases[] = {
        {"CR LF", "ROM:0100\r\n", 0x0100},
        {"LF alone", "ROM:0002\n", 0x0002},
        {"control characters dropped", "\x01R\x02OM:\t070A\r\n", 0x070A},
        {"lower-case digits", "ROM:080b\r\n", 0x080B},
        {"request split by a stray line", "RO\r\nROM:0001\r\n", 0x0001},
    };
    for (const auto& c : cases) {
        // The request goes out exactly as written in the table, while the answer must have the
        // normal header for the code.
        EXPECT_EQ(Serve(c.request), Expected(c.code)) << c.pszName;
    }
}

TEST_F(VirtualTarget, AreaNineAndAboveSendWhatTheBufferHolds) {
    StartLoader();
    // Fills the loader's buffer with a known block, which the requests below must then send again
    // under their own codes.
    ASSERT_EQ(Serve(0x0101), Expected(0x0101));
    for (const RomBlockCode code : {RomBlockCode{0x0900}, RomBlockCode{0xFE01}}) {
        EXPECT_EQ(Serve(code), BlockText(code, Block(0x0101))) << code;
    }
}

// With the PC's XOFF in force from before the request, the loader stops in
// its second data line: the header and two lines fill the line's queue.
class HeldBlock : public CTargetTest {
protected:
    // XON/XOFF must be on, or the target would not stop for the XOFF that RequestHeld sends.
    void SetUp() override { StartLoader(WithFlowControl()); }
    void RequestHeld(RomBlockCode code) {
        // XOFF goes ahead of the request in the same write, so the line is held before the loader
        // has anything to answer.
        m_pc.Write(std::string(1, XOFF) + HeaderLine(code));
        // The header and two data lines. They count as sent by the loader although they are still
        // queued, which is why nBytesWritten can be 0 below.
        ASSERT_TRUE(WaitForLinesSent(m_nLinesBefore + 3));
        ASSERT_TRUE(GetStatus().bHeldByPeer);
        ASSERT_EQ(GetStatus().nBytesWritten, 0u) << "sent while held";
    }
    // Stays 0 because RequestHeld is the first request of each test, and the loader sends nothing
    // before a request.
    int m_nLinesBefore = 0;
};

TEST_F(HeldBlock, AbortFromThePcEndsTheBlockAfterTheLineUnderWay) {
    RequestHeld(0x0200);
    // "ABORT" goes before XON so that it has arrived while the loader is still held; after XON the
    // second data line is finished and the block ends there.
    m_pc.Write(std::string("ABORT\r\n") + XON);
    ASSERT_TRUE(WaitForWaiting(2));
    EXPECT_EQ(ReadAllWritten(), AbortedBlockText(0x0200, Block(0x0200), 2));
    EXPECT_NE(GetStatus().strScreen.find("Transfering...\r\nAborted\r\nWaiting...\r\n"),
              std::string::npos);
    EXPECT_EQ(Serve(0x0300), Expected(0x0300)) << "back to waiting after the abort";
}

TEST_F(HeldBlock, EscapeEndsTheBlockAfterTheLineUnderWay) {
    RequestHeld(0x0400);
    // The key goes to the machine's keyboard, not over the line, so the XOFF does not matter to
    // it.
    m_target.PressKey(0x1B);
    m_pc.Write(std::string(1, XON));
    ASSERT_TRUE(WaitForWaiting(2));
    EXPECT_EQ(ReadAllWritten(), AbortedBlockText(0x0400, Block(0x0400), 2));
}

TEST_F(HeldBlock, RequestDuringABlockIsLost) {
    RequestHeld(0x0101);
    m_pc.Write(HeaderLine(0x0102) + XON);
    ASSERT_TRUE(WaitForWaiting(2));
    EXPECT_EQ(ReadAllWritten(), Expected(0x0101));
    // Had the request for 0102 been kept, its block would turn up in this answer.
    EXPECT_EQ(Serve(0x0103), Expected(0x0103)) << "0102 must not have been served";
}

TEST_F(HeldBlock, FullReceiveBufferSendsXoffAndXonOnceDrained) {
    RequestHeld(0x0500);
    std::string junk;
    // 200 bytes in all. The held loader takes none of them out, so they pile up in the receive
    // buffer until the target sends XOFF.
    for (int i = 0; i < 100; ++i) {
        junk += "X\n"; // lines the loader ignores
    }
    m_pc.Write(junk);
    EXPECT_EQ(m_pc.Read(1), std::string(1, XOFF)) << "XOFF goes out even while held";
    // Read took the XOFF past ReadAllWritten's count. Without this, ReadAllWritten would ask for
    // one byte more than is left and wait out the patience.
    m_nRead = 1;
    m_pc.Write(std::string(1, XON));
    ASSERT_TRUE(WaitForWaiting(2));
    std::string answer = ReadAllWritten();
    ASSERT_EQ(CountOf(answer, std::string(1, XON)), 1u);
    // The XON can fall anywhere in the block's text, so it is taken out before comparing. The
    // check above makes sure there is one to find.
    answer.erase(answer.find(XON), 1);
    EXPECT_EQ(answer, Expected(0x0500));
    // XOFF went out early enough for the junk sent to fit.
    EXPECT_EQ(GetStatus().nBytesLost, 0u);
}

TEST_F(VirtualTarget, SevenBitLineDropsTheTopBitOfWhatArrives) {
    CVirtualTargetOptions options;
    options.line.bSevenBits = true;
    StartLoader(options);
    std::string request = HeaderLine(0x0600);
    for (char& c : request) {
        // Sets the top bit on the CR and LF too: 'R' goes from 52h to D2h, CR from 0Dh to 8Dh. The
        // target must undo all of it to see a request.
        c = static_cast<char>(c | 0x80);
    }
    EXPECT_EQ(Serve(request), Expected(0x0600));
}

TEST_F(VirtualTarget, EightBitLineTakesTheTopBitAsPartOfTheCharacter) {
    StartLoader();
    const std::string request = "\xD2OM:0600\r\n"; // 'R' with its top bit set
    m_pc.Write(request);
    // If the first line had been served, its block would stand in this answer or in place of it.
    EXPECT_EQ(Serve(0x0000), Expected(0x0000)) << "the first request was ignored";
}

} // namespace
