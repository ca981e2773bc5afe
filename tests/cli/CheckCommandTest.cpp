// `veltrin-cli check`: in-process on the fake clock against a scripted far
// end, in each of the ways a first contact goes, endless input included; as a
// user runs it, against a silent pseudo-terminal and the virtual PC-8801; and
// a receive that hears nothing at all.
//
// The far end plays a mismatched speed by the bytes it produces (top bit set,
// wrong characters): neither a pty nor the scripted port has a speed. A pty
// has no modem lines, so there they must be reported as unreadable.

#include "cli/CheckCommand.h"
#include "tests/cli/FakeWaitClock.h"
#include "tests/serial/SerialTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProtocolText.h"
#include "tests/support/RomPatterns.h"
#include "tests/support/ScriptedSerialPort.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

using namespace std::chrono_literals;

std::string Data(int nLines) {
    return DataLines(PatternBlock(0), 0, 16 * nLines);
}

// The far end on the fake clock: sends what a case scripts at its moments,
// then repeats its endless part until the guard (a check that waited that
// long would wait for ever), and answers the PC's "ABORT" as the case says.
class CCheckPeer : public CScriptedSerialPort {
public:
    static constexpr std::chrono::seconds GUARD{60};

    explicit CCheckPeer(CFakeWaitClock& clock) : m_clock(clock) {}

    void SendAt(std::chrono::milliseconds at, std::string strBytes) {
        m_clock.At(at, [this, strBytes] { Arrive(strBytes); });
    }
    void RepeatFrom(std::chrono::milliseconds at, std::chrono::milliseconds period,
                    std::string strBytes) {
        m_clock.At(at, [this, period, strBytes] {
            Arrive(strBytes);
            m_elapsed += period;
            if (m_elapsed < GUARD) {
                RepeatFrom(period, period, strBytes);
            }
        });
    }
    std::string m_strAbortAnswer; // sent 100 ms after the PC's "ABORT"; none: ignored

    using CSerialPort::Send;
    void Send(const char* pData, int nLength) override {
        CScriptedSerialPort::Send(pData, nLength);
        if (std::string_view(pData, static_cast<std::size_t>(nLength)) == "ABORT\r\n" &&
            !m_strAbortAnswer.empty()) {
            SendAt(100ms, m_strAbortAnswer);
        }
    }

private:
    CFakeWaitClock& m_clock;
    std::chrono::milliseconds m_elapsed{};
};

struct CTimedBytes {
    int nAtMs; // after the request
    std::string strBytes;
};

struct CCheckCase {
    const char* pszName;
    std::vector<CTimedBytes> script;
    std::string strEndless; // then every nPeriodMs, for ever
    int nPeriodMs;
    std::string strAbortAnswer;
    ExitCode nCode;
    int nEndMs; // when the check gives its verdict
    std::vector<std::string> texts;
};

class CheckOnFakeClockTest : public ::testing::TestWithParam<CCheckCase> {
protected:
    CheckOnFakeClockTest() {
        m_peer.m_hNotifyWnd = &m_loop;
        m_job.strDevice = "/dev/ttyFAKE";
        m_job.dTimeoutSeconds = 2;
        m_job.takeInterval = {};
        m_job.readModemLines = [](int) {
            CModemLineReading reading;
            reading.lines = CModemLines{};
            return reading;
        };
    }

    CEventLoop m_loop;
    CFakeWaitClock m_clock;
    CCheckPeer m_peer{m_clock};
    std::ostringstream m_out;
    std::ostringstream m_err;
    CConsole m_console{m_out, m_err, false};
    CCheckJob m_job;
};

TEST_P(CheckOnFakeClockTest, EndsByItsTimeOutWithTheVerdict) {
    const CCheckCase& row = GetParam();
    for (const CTimedBytes& bytes : row.script) {
        m_peer.SendAt(std::chrono::milliseconds(bytes.nAtMs), bytes.strBytes);
    }
    if (!row.strEndless.empty()) {
        const int nStart = row.script.empty() ? 0 : row.script.back().nAtMs;
        m_peer.RepeatFrom(std::chrono::milliseconds(nStart + row.nPeriodMs),
                          std::chrono::milliseconds(row.nPeriodMs), row.strEndless);
    }
    m_peer.m_strAbortAnswer = row.strAbortAnswer;
    const auto start = m_clock.Now();

    EXPECT_EQ(RunCheck(m_peer, m_loop, m_console, m_job, m_clock), row.nCode) << m_err.str();

    EXPECT_FALSE(m_clock.m_bRanOut);
    EXPECT_EQ(m_clock.Now() - start, std::chrono::milliseconds(row.nEndMs));
    const std::string strSent = m_peer.TakeSent();
    EXPECT_TRUE(strSent.starts_with("ROM:0000\r\n")) << strSent;
    EXPECT_EQ(strSent.find("ABORT\r\n"), strSent.size() - 7) << "one ABORT, last: " << strSent;
    const std::string strSaid = m_out.str() + m_err.str();
    for (const std::string& strText : row.texts) {
        EXPECT_THAT(strSaid, HasSubstr(strText));
    }
}

// Noise as bytes at another speed come: top bits, control bytes.
const std::string NOISE = "\xD2\x8F\x0B\xE6~x\xFE\x86\xF3\x92";

INSTANTIATE_TEST_SUITE_P(
    Answers, CheckOnFakeClockTest,
    ::testing::Values(
        CCheckCase{
            "AGoodLoader",
            {{10, HeaderLine(0)}, {110, Data(1)}, {210, Data(1)}, {310, Data(1)}, {410, Data(1)}},
            "",
            0,
            Data(1) + "ABORT\r\n", // the line under way, then the loader's answer
            ExitCode::Success,
            510,
            {"/dev/ttyFAKE: the link works", "round trip, request to header: 10.0 ms",
             "over the 6 lines after the header: 354 characters/s; 9600 bit/s allows "
             "1067 characters/s (33 %)"}},
        CCheckCase{"Silence",
                   {},
                   "",
                   0,
                   "",
                   ExitCode::NoAnswer,
                   2000,
                   {"no answer to ROM:0000 within 2 s", "CTS off, DSR off, DCD off"}},
        CCheckCase{"BytesAtAnotherSpeed",
                   {{10, "\xD2\x8F\x0B\xE6~x\xFE\r\nRQM>0p00\r\n\x86\xF3\x92"}},
                   "",
                   0,
                   "",
                   ExitCode::Garbled,
                   510, // once off track, half a second of quiet ends the wait
                   {"bytes came back, but not the expected line ROM:0000", "7 with the top bit set",
                    "1 line of the right length with wrong characters",
                    "The speeds probably differ: this PC is set to 9600 bit/s"}},
        CCheckCase{"AStallAfterAFewLines",
                   {{10, HeaderLine(0) + Data(2) + "0102"}},
                   "",
                   0,
                   "",
                   ExitCode::Stalled,
                   2010,
                   {"the line stalled part-way: after the header and 2 data lines, no further "
                    "line came for 2 s",
                    "\\r\\n0102\""}},
        // Endless input: only the loader's lines hold the time-out off.
        CCheckCase{"AFlood",
                   {},
                   NOISE + NOISE + NOISE + NOISE,
                   10,
                   "",
                   ExitCode::Garbled,
                   2000,
                   {"bytes came back, but not the expected line ROM:0000"}},
        CCheckCase{"TextFromAnotherDevice",
                   {},
                   "$GPGGA,123519,4807.038,N,01131.000,E*47\r\n",
                   100,
                   "",
                   ExitCode::Garbled,
                   2000,
                   {"bytes came back, but not the expected line ROM:0000",
                    "last bytes: \"7.038,N,01131.000,E*47\\r\\n\""}},
        CCheckCase{"EndlessDataLines",
                   {{10, HeaderLine(0)}},
                   Data(1),
                   10,
                   "",
                   ExitCode::Garbled,
                   10 + 512 * 10 + 2000, // the block's last line, then the time-out
                   {"The header came right, then"}},
        CCheckCase{"ATrickleAfterAFewLines",
                   {{10, HeaderLine(0) + Data(2)}},
                   "0",
                   200,
                   "",
                   ExitCode::Stalled,
                   2010,
                   {"after the header and 2 data lines, no further line came for 2 s"}}),
    RowName<CCheckCase>);

// On a terminal the wait is shown as it goes, with its time and what came,
// and taken away before the verdict.
TEST(CheckOnATerminalTest, ShowsTheWaitAndWhatHasCome) {
    CEventLoop loop;
    CFakeWaitClock clock;
    CCheckPeer peer(clock);
    peer.m_hNotifyWnd = &loop;
    peer.SendAt(1200ms, "\xD2\x8F");
    std::ostringstream out;
    std::ostringstream err;
    CConsole console(out, err, true);
    CCheckJob job;
    job.strDevice = "/dev/ttyFAKE";
    job.dTimeoutSeconds = 2;
    job.takeInterval = {};

    EXPECT_EQ(RunCheck(peer, loop, console, job, clock), ExitCode::Garbled);

    const std::string strErr = err.str();
    EXPECT_THAT(strErr,
                HasSubstr("\rcheck: waiting for the answer to ROM:0000  0:00  nothing yet"));
    EXPECT_THAT(strErr, HasSubstr("\rcheck: waiting for the answer to ROM:0000  0:01  2 bytes"));
    EXPECT_THAT(strErr, HasSubstr("\r\x1b[Kveltrin-cli: /dev/ttyFAKE: bytes came back"));
}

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

    CPtyPair m_pty;
    CChildProcess m_cli;
};

TEST_F(CheckCommandTest, SilenceGivesTheNoAnswerDiagnosisWithoutInventingModemLines) {
    StartCheck("0.3");

    EXPECT_EQ(m_pty.Read(7), "ABORT\r\n"); // in case the loader sends unheard
    EXPECT_EQ(m_cli.Wait(), 8) << m_cli.Err();
    EXPECT_THAT(m_cli.Err(), HasSubstr("no answer to ROM:0000 within 0.3 s"));
    EXPECT_THAT(m_cli.Err(), HasSubstr("1. The loader is not running"));
    EXPECT_THAT(m_cli.Err(), HasSubstr("CTS, DSR, DCD: cannot be read on a pseudo-terminal"));
    EXPECT_THAT(m_cli.Out(), IsEmpty());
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
    // The fast request goes unanswered, then the time-out counts from "ROM:".
    EXPECT_EQ(m_pty.Read(11), "FAST:0600\r\n");
    EXPECT_EQ(m_pty.Read(10), "ROM:0600\r\n");

    EXPECT_EQ(m_pty.Read(7), "ABORT\r\n");
    EXPECT_EQ(m_cli.Wait(), 8) << m_cli.Err();
    EXPECT_THAT(m_cli.Err(), HasSubstr("no answer to ROM:0600 within 0.3 s"));
    EXPECT_THAT(m_cli.Err(), HasSubstr("cannot be read on a pseudo-terminal"));
    EXPECT_THAT(m_cli.Err(), Not(HasSubstr("requesting it again")));
    EXPECT_FALSE(m_pty.IsReadableWithin(std::chrono::milliseconds(0))); // no second request
}

} // namespace
