// The link check driven as a window drives it: bytes handed over as they
// arrive, made-up times, OnTimer at the wake time it names. The cancel and
// the lost port, which the command's tests reach only through signals, and
// a check without a time-out, which waits for nothing until bytes come.

#include "dump/LinkCheck.h"
#include "tests/support/ProtocolText.h"
#include "tests/support/RomPatterns.h"
#include "tests/support/ScriptedSerialPort.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class LinkCheckExchangeTest : public ::testing::Test {
protected:
    LinkCheckExchangeTest() {
        m_settings.dTimeoutSeconds = 2;
        m_settings.readModemLines = [this](int) {
            ++m_nModemReadings;
            CModemLineReading reading;
            reading.lines = CModemLines{.bCts = true};
            return reading;
        };
    }

    CLinkCheck& Start() {
        m_pCheck = std::make_unique<CLinkCheck>(m_port, m_settings);
        m_pCheck->Start(m_now);
        EXPECT_EQ(m_port.TakeSent(), "ROM:0000\r\n");
        return *m_pCheck;
    }
    void Arrive(const std::string& strBytes) {
        m_port.QueueBurst(strBytes);
        m_pCheck->OnSerialReceived(m_now);
    }

    CScriptedSerialPort m_port;
    CLinkCheckSettings m_settings;
    int m_nModemReadings = 0;
    std::unique_ptr<CLinkCheck> m_pCheck;
    LinkClock::time_point m_now{1h};
};

TEST_F(LinkCheckExchangeTest, ACancelMidAnswerSendsTheOneAbort) {
    CLinkCheck& check = Start();
    Arrive(HeaderLine(0) + DataLines(PatternBlock(0), 0, 32));

    check.Cancel();

    ASSERT_TRUE(check.IsOver());
    EXPECT_EQ(check.GetResult().nEnd, LinkCheckEnd::Cancelled);
    EXPECT_EQ(m_port.TakeSent(), "ABORT\r\n");
    EXPECT_EQ(check.GetWakeTime(), std::nullopt);
    EXPECT_EQ(m_nModemReadings, 0);
}

// The check's own "ABORT" is out once the data lines came: a cancel then adds none.
TEST_F(LinkCheckExchangeTest, ACancelAfterTheChecksAbortSendsNoSecond) {
    CLinkCheck& check = Start();
    Arrive(HeaderLine(0) + DataLines(PatternBlock(0), 0, 16 * CHECK_DATA_LINES));
    EXPECT_EQ(m_port.TakeSent(), "ABORT\r\n");

    check.Cancel();

    EXPECT_EQ(check.GetResult().nEnd, LinkCheckEnd::Cancelled);
    EXPECT_EQ(m_port.TakeSent(), "");
}

TEST_F(LinkCheckExchangeTest, ALostPortEndsItWithoutAnAbort) {
    CLinkCheck& check = Start();
    Arrive(HeaderLine(0));

    check.OnSerialFailed();

    ASSERT_TRUE(check.IsOver());
    EXPECT_EQ(check.GetResult().nEnd, LinkCheckEnd::PortFailed);
    EXPECT_EQ(m_port.TakeSent(), "");
}

// Silence until the time-out: the verdict carries the modem lines, read once.
TEST_F(LinkCheckExchangeTest, SilenceEndsAtTheWakeTimeWithTheModemLines) {
    CLinkCheck& check = Start();
    EXPECT_EQ(check.GetWakeTime(), m_now + 2s);
    check.OnTimer(m_now + 1999ms);
    EXPECT_FALSE(check.IsOver());

    check.OnTimer(m_now + 2s);

    ASSERT_TRUE(check.IsOver());
    EXPECT_EQ(check.GetResult().nEnd, LinkCheckEnd::Diagnosed);
    EXPECT_EQ(check.GetResult().diagnosis.nVerdict, LinkVerdict::NoAnswer);
    ASSERT_TRUE(check.GetResult().modemLines && check.GetResult().modemLines->lines);
    EXPECT_TRUE(check.GetResult().modemLines->lines->bCts);
    EXPECT_EQ(m_nModemReadings, 1);
    EXPECT_EQ(m_port.TakeSent(), "ABORT\r\n"); // the loader may be sending unheard
}

// Without a time-out the check waits for nothing, until bytes come that are
// not the loader's, whole lines or not: then half a second of quiet ends it.
TEST_F(LinkCheckExchangeTest, WithoutATimeOutOnlyOffTrackBytesSetAWakeTime) {
    const struct {
        const char* pszName;
        std::string strAnswer;
    } cases[] = {
        {"a garbled line", "\xD2\x8F\x0B\xE6~x\xFE\r\n"},
        {"top bits and no line end", "\xD2\x8F\x0B\xE6~x\xFE"},
        {"plain text and no line end", "RQM>0p"},
    };
    m_settings.dTimeoutSeconds = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_nModemReadings = 0;
        CLinkCheck& check = Start();
        EXPECT_EQ(check.GetWakeTime(), std::nullopt);
        m_now += 1h;
        Arrive(c.strAnswer);
        EXPECT_EQ(check.GetWakeTime(), m_now + 500ms);

        check.OnTimer(m_now + 500ms);

        ASSERT_TRUE(check.IsOver());
        EXPECT_EQ(check.GetResult().diagnosis.nVerdict, LinkVerdict::Garbled);
        EXPECT_FALSE(check.GetResult().modemLines);
        EXPECT_EQ(m_nModemReadings, 0);
        EXPECT_EQ(m_port.TakeSent(), "ABORT\r\n");
    }
}

// The start of the loader's header is on track but no progress: the time-out
// still counts from the last line that came whole.
TEST_F(LinkCheckExchangeTest, BytesThatCompleteNoLineDoNotHoldOffTheTimeOut) {
    CLinkCheck& check = Start();
    m_now += 1500ms;
    Arrive("ROM:00");
    EXPECT_EQ(check.GetWakeTime(), m_now + 500ms);

    check.OnTimer(m_now + 500ms);

    ASSERT_TRUE(check.IsOver());
    EXPECT_EQ(check.GetResult().diagnosis.nVerdict, LinkVerdict::Stalled);
}

} // namespace
