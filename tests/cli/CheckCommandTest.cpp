// `veltrin-cli check` as a user runs it, against a pseudo-terminal on which
// the test plays the machine in each of the ways a first contact goes, and
// against the virtual PC-8801; and a receive that hears nothing at all.
//
// A pty is not a UART: it has no speed, no 7-bit framing and no modem lines.
// So a mismatched speed is played by the bytes it produces (top bit set,
// wrong characters), and the modem lines must be reported as unreadable.
// The time-outs below end the waits of the cases where nothing comes; no
// case asserts how long anything took.

#include "tests/serial/SerialTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProtocolText.h"
#include "tests/support/RomPatterns.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

class CheckCommandTest : public ::testing::Test {
protected:
    void Start(std::vector<std::string> args) {
        args.insert(args.begin(), VELTRIN_CLI_PATH);
        ASSERT_TRUE(m_cli.Start(args));
    }
    void StartCheck(const char* pszTimeout) {
        ASSERT_TRUE(m_pty.IsValid());
        Start({"check", "--device", m_pty.SlavePath(), "--timeout", pszTimeout});
        ASSERT_EQ(m_pty.Read(10), "ROM:0000\r\n");
    }

    static std::string Data(int nLines) { return DataLines(PatternBlock(0), 0, 16 * nLines); }

    CPtyPair m_pty;
    CChildProcess m_cli;
};

TEST_F(CheckCommandTest, AGoodLoaderIsReportedWithItsRoundTrip) {
    StartCheck("20");
    m_pty.Write(HeaderLine(0) + Data(4));
    EXPECT_EQ(m_pty.Read(7), "ABORT\r\n");
    m_pty.Write(Data(1) + "ABORT\r\n"); // the line under way, then the loader's answer

    EXPECT_EQ(m_cli.Wait(), 0) << m_cli.Err();
    EXPECT_THAT(m_cli.Out(), HasSubstr(m_pty.SlavePath() + ": the link works"));
    EXPECT_THAT(m_cli.Out(), HasSubstr("round trip, request to header: "));
    EXPECT_THAT(m_cli.Out(), HasSubstr("9600 bit/s allows 1067"));
    EXPECT_THAT(m_cli.Err(), IsEmpty());
}

TEST_F(CheckCommandTest, SilenceGivesTheNoAnswerDiagnosisWithoutInventingModemLines) {
    StartCheck("0.3");

    EXPECT_EQ(m_pty.Read(7), "ABORT\r\n"); // in case the loader sends unheard
    EXPECT_EQ(m_cli.Wait(), 8) << m_cli.Err();
    EXPECT_THAT(m_cli.Err(), HasSubstr("no answer to ROM:0000 within 0.3 s"));
    EXPECT_THAT(m_cli.Err(), HasSubstr("1. The loader is not running"));
    EXPECT_THAT(m_cli.Err(), HasSubstr("CTS, DSR, DCD: cannot be read on a pseudo-terminal"));
    EXPECT_THAT(m_cli.Out(), IsEmpty());
}

TEST_F(CheckCommandTest, BytesAtAnotherSpeedGiveTheSpeedDiagnosis) {
    StartCheck("20");
    // What 8 bits at the wrong speed look like: top bits, control bytes, a
    // line of the header's length with the wrong characters.
    m_pty.Write("\xD2\x8F\x0B\xE6~x\xFE\r\nRQM>0p00\r\n\x86\xF3\x92");

    EXPECT_EQ(m_cli.Wait(), 9) << m_cli.Err();
    EXPECT_THAT(m_cli.Err(), HasSubstr("bytes came back, but not the expected line ROM:0000"));
    EXPECT_THAT(m_cli.Err(), HasSubstr("7 with the top bit set"));
    EXPECT_THAT(m_cli.Err(), HasSubstr("1 line of the right length with wrong characters"));
    EXPECT_THAT(m_cli.Err(), HasSubstr("The speeds probably differ: this PC is set to 9600 bit/s"));
}

TEST_F(CheckCommandTest, AStallAfterAFewLinesShowsTheLastBytes) {
    StartCheck("0.5");
    m_pty.Write(HeaderLine(0) + Data(2) + "0102");

    EXPECT_EQ(m_pty.Read(7), "ABORT\r\n");
    EXPECT_EQ(m_cli.Wait(), 10) << m_cli.Err();
    EXPECT_THAT(m_cli.Err(), HasSubstr("the line stalled part-way: after the header and 2 data "
                                       "lines, nothing more came for 0.5 s"));
    EXPECT_THAT(m_cli.Err(), HasSubstr("\\r\\n0102\""));
}

TEST_F(CheckCommandTest, TheVirtualPc88PassesTheCheck) {
    Start({"check", "--simulate"});
    EXPECT_EQ(m_cli.Wait(), 0) << m_cli.Err();
    EXPECT_THAT(m_cli.Out(), HasSubstr("the link works"));
}

TEST_F(CheckCommandTest, AReceiveThatHearsNothingEndsWithTheDiagnosis) {
    CTempDir dir;
    ASSERT_TRUE(m_pty.IsValid());
    Start({"receive", "--device", m_pty.SlavePath(), "--file", "DISK.ROM", "--timeout", "0.3",
           "--out", dir.Path().string()});
    EXPECT_EQ(m_pty.Read(10), "ROM:0600\r\n");

    EXPECT_EQ(m_pty.Read(7), "ABORT\r\n");
    EXPECT_EQ(m_cli.Wait(), 4) << m_cli.Err();
    EXPECT_THAT(m_cli.Err(), HasSubstr("no answer to ROM:0600 within 0.3 s"));
    EXPECT_THAT(m_cli.Err(), HasSubstr("cannot be read on a pseudo-terminal"));
    EXPECT_THAT(m_cli.Err(), Not(HasSubstr("requesting it again")));
    EXPECT_FALSE(m_pty.IsReadableWithin(std::chrono::milliseconds(0))); // no second request
}

} // namespace
