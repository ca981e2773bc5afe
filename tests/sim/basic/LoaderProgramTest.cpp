// The loader's BASIC text taken in at the prompt and run against a machine
// whose USR routines act as the loader's code does: start-up, the request
// handler and the block loop, aborts included.

#include "tests/sim/basic/LoaderFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// A file that cannot be opened gives an empty vector and no error here, so a caller has to check
// for empty before it compares.
std::vector<std::uint8_t> ReadAssembledRoutine() {
    std::ifstream file(VELTRIN_LOADER_ROUTINE_BIN, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The lines a block of the given code sends, checksum line included.
std::string ExpectedBlock(std::uint16_t code) {
    char header[16];
    std::snprintf(header, sizeof header, "ROM:%04X\r\n", code);
    std::string text = header;
    std::uint8_t line[16];
    int sum = 0;
    // 0x2000 bytes in steps of 16 make 512 data lines, so a whole answer has 514 line ends:
    // header, data and checksum.
    for (int offset = 0; offset < CLoaderMachineFake::BLOCK_SIZE; offset += 16) {
        for (int i = 0; i < 16; ++i) {
            // The bytes come from RomByte and not from the host's memory, so the expected text
            // does not depend on what USR0 put in the buffer. A test that replaces m_romByte
            // cannot compare with this text.
            line[i] = CLoaderMachineFake::RomByte(code, offset + i);
            sum += line[i];
        }
        text += ToHex(line, 16) + "\r\n";
    }
    // The sum runs over the whole block and only its low byte is sent. At most 8192 * 255 =
    // 2088960, it fits an int.
    const std::uint8_t checksum = static_cast<std::uint8_t>(sum);
    return text + ToHex(&checksum, 1) + "\r\n";
}

std::size_t CountOf(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class LoaderProgram : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StartLoader(m_basic, m_host)); }

    // The count covers the whole screen since start-up, which has already printed one
    // "Waiting...". The first served request therefore brings it to 2.
    bool WaitForScreen(std::string_view text, std::size_t count) {
        return StepUntil(m_basic, [&] { return CountOf(m_host.m_strScreen, text) >= count; });
    }
    // Counts every line end sent, the header's too: a count of 4 means the header and three data
    // lines. StepUntil looks only after each 100 statements, so more lines may be out by then.
    bool WaitForDataLines(std::size_t count) {
        return StepUntil(m_basic, [&] { return CountOf(m_host.m_strComOut, "\r\n") >= count; });
    }

    // The host must be declared before the BASIC, which is constructed with a reference to it.
    CLoaderMachineFake m_host;
    CBasicInterpreter m_basic{m_host};
};

TEST_F(LoaderProgram, TakeInBeepsOnceAndStartUpPokesTheRoutineOpensTheLineAndBeepsThrice) {
    // The BEEP statement and the USR2 routine have separate counters: this one is the BEEP that
    // ends the take-in, while start-up's three go through B006h into m_nRoutineBeeps.
    EXPECT_EQ(m_host.m_nBeeps, 1);
    EXPECT_EQ(m_host.m_strScreen, "Ok\r\nInitializing...\r\nWaiting...\r\n");
    const std::vector<std::uint8_t> routine = ReadAssembledRoutine();
    ASSERT_FALSE(routine.empty());
    const auto end = m_host.m_memory.begin() + 0xB000 + static_cast<std::ptrdiff_t>(routine.size());
    EXPECT_EQ(std::vector<std::uint8_t>(m_host.m_memory.begin() + 0xB000, end), routine);
    EXPECT_EQ(*end, 0); // nothing past the routine
    EXPECT_EQ(m_host.m_openMode, (CComMode{'N', 7, 1, true, false}));
    EXPECT_EQ(m_host.m_nRoutineBeeps, 3);
    EXPECT_EQ(m_basic.Step(10000), BasicRunState::Running); // waiting for a request
    EXPECT_TRUE(m_host.m_strComOut.empty());
}

TEST_F(LoaderProgram, RequestInPiecesIsServedWithHeaderDataAndChecksum) {
    for (const char* piece : {"RO", "M:07", "03\r"}) {
        m_host.Receive(piece);
        EXPECT_EQ(m_basic.Step(1000), BasicRunState::Running);
        EXPECT_TRUE(m_host.m_blockCodes.empty()) << "served before the LF: " << piece;
    }
    m_host.Receive("\n");
    ASSERT_TRUE(WaitForScreen("Waiting...", 2));
    EXPECT_EQ(m_host.m_blockCodes, std::vector<std::uint16_t>{0x0703});
    EXPECT_EQ(m_host.m_strComOut, ExpectedBlock(0x0703));
    EXPECT_EQ(m_host.m_strScreen, "Ok\r\nInitializing...\r\nWaiting...\r\nReading...\r\n"
                                  "Transfering...\r\nWaiting...\r\n");
}

TEST_F(LoaderProgram, ControlCharactersAreDroppedAndLfAloneEndsARequest) {
    m_host.Receive("\x01R\x02OM:01\t00\n");
    ASSERT_TRUE(WaitForScreen("Waiting...", 2));
    EXPECT_EQ(m_host.m_strComOut, ExpectedBlock(0x0100));
}

TEST_F(LoaderProgram, ShortCodesAndChecksumsKeepTheirLeadingZeros) {
    // With 0Fh at offset 5 and zeros elsewhere the block's sum is 0Fh. The first data line must
    // start with five "00" pairs, and the checksum line must be "0F", not "F".
    m_host.m_romByte = [](std::uint16_t, int offset) {
        return static_cast<std::uint8_t>(offset == 5 ? 0x0F : 0);
    };
    m_host.Receive("ROM:0007\r\n");
    ASSERT_TRUE(WaitForScreen("Waiting...", 2));
    EXPECT_TRUE(m_host.m_strComOut.starts_with("ROM:0007\r\n0000000000"));
    EXPECT_TRUE(m_host.m_strComOut.ends_with("\r\n0F\r\n"));
}

TEST_F(LoaderProgram, AbortFromThePcEndsTheBlockAfterTheCurrentLine) {
    m_host.Receive("ROM:0200\r\n");
    ASSERT_TRUE(WaitForDataLines(4));
    m_host.Receive("ABORT\r\n");
    ASSERT_TRUE(WaitForScreen("Waiting...", 2));
    const std::string& out = m_host.m_strComOut;
    EXPECT_TRUE(out.starts_with("ROM:0200\r\n"));
    EXPECT_TRUE(out.ends_with("\r\nABORT\r\n"));
    // Two of the line ends belong to the header and to the closing "ABORT"; the rest are data
    // lines. Three were out before the abort arrived, and 512 would be the whole block.
    const std::size_t dataLines = CountOf(out, "\r\n") - 2;
    EXPECT_GE(dataLines, 3u);
    EXPECT_LT(dataLines, 512u);
    // The last 7 characters are "ABORT\r\n". All before them must be an exact beginning of the
    // full answer, which shows that no data line was cut or altered.
    EXPECT_EQ(ExpectedBlock(0x0200).compare(0, out.size() - 7, out, 0, out.size() - 7), 0);
    EXPECT_NE(m_host.m_strScreen.find("Transfering...\r\nAborted\r\nWaiting...\r\n"),
              std::string::npos);
}

TEST_F(LoaderProgram, EscapeKeyEndsTheBlock) {
    m_host.Receive("ROM:0300\r\n");
    ASSERT_TRUE(WaitForDataLines(2));
    m_host.m_keys.push_back(0x1B);
    ASSERT_TRUE(WaitForScreen("Aborted", 1));
    EXPECT_TRUE(m_host.m_strComOut.ends_with("\r\nABORT\r\n"));
}

TEST_F(LoaderProgram, AbortWhileWaitingIsForgottenAtTheNextHeader) {
    m_host.Receive("ABORT\r\nROM:0000\r\n");
    ASSERT_TRUE(WaitForScreen("Waiting...", 2));
    EXPECT_EQ(m_host.m_strComOut, ExpectedBlock(0x0000));
}

TEST_F(LoaderProgram, RequestDuringABlockIsLost) {
    m_host.Receive("ROM:0101\r\n");
    ASSERT_TRUE(WaitForDataLines(3));
    m_host.Receive("ROM:0102\r\n");
    ASSERT_TRUE(WaitForScreen("Waiting...", 2));
    // Gives the BASIC time to serve the second request if it had been kept; without these steps
    // the checks below could pass too early.
    EXPECT_EQ(m_basic.Step(10000), BasicRunState::Running);
    EXPECT_EQ(m_host.m_blockCodes, std::vector<std::uint16_t>{0x0101});
    EXPECT_EQ(m_host.m_strComOut, ExpectedBlock(0x0101));
}

TEST_F(LoaderProgram, ServesBlockAfterBlockAndAfterAborts) {
    for (std::uint16_t code = 0; code < 12; ++code) {
        // Cleared while the loader waits, so that the line count and the comparisons below see
        // this block alone.
        m_host.m_strComOut.clear();
        char request[16];
        std::snprintf(request, sizeof request, "ROM:%04X\r\n", code);
        m_host.Receive(request);
        const bool bAbort = code % 2 == 1;
        if (bAbort) {
            ASSERT_TRUE(WaitForDataLines(2)) << code;
            m_host.Receive("ABORT\r\n");
        }
        // The screen is not cleared: one "Waiting..." from start-up and one for each block so far,
        // so code 0 waits for the 2nd and code 11 for the 13th.
        ASSERT_TRUE(WaitForScreen("Waiting...", code + 2u)) << code;
        if (bAbort) {
            EXPECT_TRUE(m_host.m_strComOut.ends_with("\r\nABORT\r\n")) << code;
        } else {
            EXPECT_EQ(m_host.m_strComOut, ExpectedBlock(code)) << code;
        }
    }
    EXPECT_EQ(m_basic.GetState(), BasicRunState::Running);
}

} // namespace
