// A first contact that goes wrong, seen by `check` and by `receive` on the
// same far end: both must name the same cause, and end with the same status.
// The far end plays a mismatched speed by the bytes it produces (neither the
// scripted port nor a pty has a speed): top bits, control bytes, an XOFF.

#include "cli/CheckCommand.h"
#include "cli/ReceiveCommand.h"
#include "tests/cli/FakeWaitClock.h"
#include "tests/support/ProtocolText.h"
#include "tests/support/RomPatterns.h"
#include "tests/support/ScriptedSerialPort.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using namespace std::chrono_literals;

enum class PeerKind {
    Answers, // each request gets the scripted bytes; "ABORT" gets nothing
    Echoes,  // every byte the PC sends comes back
    Holds,   // an XOFF holds the PC's output from the start: nothing leaves
};

// The far end on the fake clock, for either command.
class CAnswerPeer : public CScriptedSerialPort {
public:
    CAnswerPeer(CFakeWaitClock& clock, PeerKind nKind, std::string strAnswer)
        : m_clock(clock), m_nKind(nKind), m_strAnswer(std::move(strAnswer)) {}

    using CSerialPort::Send;
    void Send(const char* pData, int nLength) override {
        const std::string strBytes(pData, static_cast<std::size_t>(nLength));
        if (m_nKind == PeerKind::Holds) {
            m_strHeld += strBytes;
            return;
        }
        CScriptedSerialPort::Send(pData, nLength);
        if (m_nKind == PeerKind::Echoes) {
            m_clock.At(1ms, [this, strBytes] { Arrive(strBytes); });
        } else if (strBytes.starts_with("ROM:") && !m_strAnswer.empty()) {
            m_clock.At(10ms, [this] { Arrive(m_strAnswer); });
        }
    }
    int GetSendCount() override { return static_cast<int>(m_strHeld.size()); }

private:
    CFakeWaitClock& m_clock;
    PeerKind m_nKind;
    std::string m_strAnswer;
    std::string m_strHeld;
};

struct CAnswerCase {
    const char* pszName;
    PeerKind nKind;
    std::string strAnswer; // to each request
    ExitCode nCode;        // of both commands
    const char* pszCheckSays;
    const char* pszReceiveSays;
};

class AnswerFixture : public ::testing::Test {
protected:
    CEventLoop m_loop;
    CFakeWaitClock m_clock;
    std::ostringstream m_out;
    std::ostringstream m_err;
    CConsole m_console{m_out, m_err, false};
};

class AnswerDiagnosisTest : public AnswerFixture,
                            public ::testing::WithParamInterface<CAnswerCase> {};

TEST_P(AnswerDiagnosisTest, CheckAndReceiveNameTheSameCause) {
    const CAnswerCase& row = GetParam();
    CCheckJob check;
    check.strDevice = "/dev/ttyFAKE";
    check.nBaud = 19200;
    check.dTimeoutSeconds = 2;
    check.takeInterval = {};
    check.readModemLines = [](int) { return CModemLineReading{}; };
    CAnswerPeer checkPeer(m_clock, row.nKind, row.strAnswer);
    checkPeer.m_hNotifyWnd = &m_loop;
    EXPECT_EQ(RunCheck(checkPeer, m_loop, m_console, check, m_clock), row.nCode) << m_err.str();
    EXPECT_THAT(m_err.str(), HasSubstr(row.pszCheckSays));

    m_err.str("");
    CTempDir dir;
    CVeltrinDoc doc;
    doc.SetOutputDirectory(dir.Path());
    CReceiveJob receive;
    receive.fileTypes = {11}; // 8801-N88.ROM: blocks 0000-0003
    receive.strDevice = "/dev/ttyFAKE";
    receive.nBaud = 19200;
    receive.nRetries = 2;
    receive.dTimeoutSeconds = 2;
    receive.takeInterval = {};
    CAnswerPeer receivePeer(m_clock, row.nKind, row.strAnswer);
    receivePeer.m_hNotifyWnd = &m_loop;
    EXPECT_EQ(RunReceive(doc, receivePeer, m_loop, m_console, receive, m_clock), row.nCode)
        << m_err.str();
    EXPECT_FALSE(m_clock.m_bRanOut) << "the receive would have waited for ever";
    EXPECT_THAT(m_err.str(), HasSubstr(row.pszReceiveSays));
    if (row.nKind != PeerKind::Holds) {
        EXPECT_THAT(m_err.str(), Not(HasSubstr("held")));
    }
}

// Bytes at another speed, the way a UART reads them: no line structure, or
// a CR LF that happens to fall out of the noise; 13h among them reads as XOFF
// (which a tty takes out of what it hands on, and a scripted port does not).
const std::string NOISE_WITH_XOFF = "\xD2\x8F\x13\xE6~x\xFE\x86\xF3\x92";

INSTANTIATE_TEST_SUITE_P(
    FirstContacts, AnswerDiagnosisTest,
    ::testing::Values(
        CAnswerCase{"GarbageWithoutLineEnds", PeerKind::Answers, NOISE_WITH_XOFF, ExitCode::Garbled,
                    "The speeds probably differ",
                    "the speeds probably differ (this PC is set to 19200 bit/s"},
        CAnswerCase{"GarbageWithALineEnd", PeerKind::Answers, "\xD2\x8F\x13\r\nRQM>0p00\r\n\x86",
                    ExitCode::Garbled, "The speeds probably differ",
                    "bad data (a line that does not belong to the block): bytes came back, but "
                    "not the loader's lines"},
        CAnswerCase{"AnEighthDataBit", PeerKind::Answers, "\xD2\xCF\xCD\xBA\xB0\xB0\xB0\xB0\r\n",
                    ExitCode::Garbled, "7/8 data bits differ", "7/8 data bits differ"},
        CAnswerCase{"AnEchoingLine", PeerKind::Echoes, "", ExitCode::Garbled,
                    "only our own request came back", "only our own request came back"},
        CAnswerCase{"AStallPartWay", PeerKind::Answers,
                    HeaderLine(0) + DataLines(PatternBlock(0), 0, 32) + "0102", ExitCode::Stalled,
                    "the line stalled part-way: after the header and 2 data lines",
                    "the answer stalled part-way, after the header and 2 data lines"},
        CAnswerCase{"Silence", PeerKind::Answers, "", ExitCode::NoAnswer,
                    "no answer to ROM:0000 within 2 s", "no answer to ROM:0000 within 2 s"},
        // Nothing came, and the request is still in our queue: the one case
        // in which the receive blames the PC's own output.
        CAnswerCase{"OutputHeldFromTheStart", PeerKind::Holds, "", ExitCode::NoAnswer,
                    "no answer to ROM:0000 within 2 s",
                    "the request has not gone out: our output is held by an XOFF"}),
    [](const auto& testInfo) { return std::string(testInfo.param.pszName); });

// Bad data again and again above 9600 bit/s: the receive suggests the safe speed.
TEST_F(AnswerFixture, RepeatedGarbageAboveTheSafeSpeedSuggestsALowerOne) {
    CAnswerPeer peer(m_clock, PeerKind::Answers, NOISE_WITH_XOFF);
    peer.m_hNotifyWnd = &m_loop;
    CTempDir dir;
    CVeltrinDoc doc;
    doc.SetOutputDirectory(dir.Path());
    CReceiveJob receive;
    receive.fileTypes = {11};
    receive.strDevice = "/dev/ttyFAKE";
    receive.dTimeoutSeconds = 2;
    receive.takeInterval = {};
    for (const int nBaud : {9600, 19200}) {
        m_err.str("");
        receive.nBaud = nBaud;
        EXPECT_EQ(RunReceive(doc, peer, m_loop, m_console, receive, m_clock), ExitCode::Garbled);
        EXPECT_EQ(m_err.str().find("set both sides to 9600") != std::string::npos, nBaud > 9600)
            << m_err.str();
    }
}

} // namespace
