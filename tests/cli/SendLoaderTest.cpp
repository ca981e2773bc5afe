// send-loader in-process, on a port whose writer the test drives: the queue
// watched until empty, Ctrl-C as the dialog's Cancel, and a line held up;
// then on a real port over a UART's driver queue (the line model of
// ScriptedSerialDevice.h: a pty has no such queue), where sent must mean
// on the line.

#include "cli/LoaderCommands.h"
#include "serial/SerialFlags.h"
#include "tests/serial/ScriptedSerialDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// A port whose queue goes down by a fixed step each time it is looked at.
class CSteppingPort : public CSerialPort {
public:
    explicit CSteppingPort(int nStep) : m_nStep(nStep) {}

    using CSerialPort::Send;
    void Send(const char* pData, int nLength) override {
        m_strSent.append(pData, static_cast<std::size_t>(nLength));
        m_nLeft += nLength;
    }
    int GetSendCount() override {
        const int nLeft = m_nLeft;
        m_nLeft = std::max(0, m_nLeft - m_nStep);
        return nLeft;
    }
    void ClearSendBuffer() override {
        m_nLeft = 0;
        ++m_nClears;
    }

    std::string m_strSent;
    int m_nClears = 0;

private:
    int m_nStep;
    int m_nLeft = 0;
};

class SendLoaderTest : public ::testing::Test {
protected:
    static std::string Total() { return std::to_string(GetLoaderSendText().size()); }

    ExitCode Send(CSteppingPort& port, double dTimeoutSeconds) {
        port.m_hNotifyWnd = &m_loop;
        return SendLoader(port, m_loop, m_console, "/dev/ttyFAKE", dTimeoutSeconds);
    }

    CEventLoop m_loop;
    std::ostringstream m_out;
    std::ostringstream m_err;
    CConsole m_console{m_out, m_err, false};
};

TEST_F(SendLoaderTest, QueuesTheWholeTextAndWaitsUntilItHasGoneOut) {
    CSteppingPort port(1000);

    EXPECT_EQ(Send(port, 10), ExitCode::Success);

    EXPECT_EQ(port.m_strSent, GetLoaderSendText());
    EXPECT_TRUE(port.m_strSent.ends_with("\r\nBEEP\r\n"));
    EXPECT_EQ(m_out.str(), "loader sent: " + Total() + " bytes to /dev/ttyFAKE\n");
    EXPECT_THAT(m_err.str(), HasSubstr("send-loader: 1000/" + Total() + " bytes"));
    EXPECT_THAT(m_err.str(), HasSubstr("send-loader: " + Total() + "/" + Total() + " bytes  100%"));
    EXPECT_EQ(port.m_nClears, 0);
}

TEST_F(SendLoaderTest, CtrlCClearsTheQueueAsTheCancelDoes) {
    CSteppingPort port(1000);
    ::kill(::getpid(), SIGINT);

    EXPECT_EQ(Send(port, 10), ExitCode::Interrupted);

    EXPECT_EQ(port.m_nClears, 1);
    EXPECT_THAT(m_err.str(), HasSubstr("interrupted: 0 of " + Total() + " bytes sent"));
    EXPECT_THAT(m_out.str(), IsEmpty());
}

TEST_F(SendLoaderTest, AQueueThatDoesNotMoveEndsTheSend) {
    CSteppingPort port(0); // the PC-8801 holds the line with XOFF

    EXPECT_EQ(Send(port, 0.3), ExitCode::Transfer);

    EXPECT_EQ(port.m_nClears, 1);
    EXPECT_THAT(m_err.str(), HasSubstr("/dev/ttyFAKE: nothing went out for 0.3 s (is the PC-8801 "
                                       "holding the line with XOFF?); 0 of " +
                                       Total() + " bytes sent"));
}

// The driver takes the whole 2,517 bytes at once; the line needs 19 s for
// them at 1200 bit/s.
class SendLoaderOnALine : public SendLoaderTest {
protected:
    void SetUp() override {
        m_device.ModelLine();
        m_port.m_hNotifyWnd = &m_loop;
        ASSERT_TRUE(m_port.OpenDevice("/dev/ttyFAKE", BAUD_1200, DATABITS_7, STOPBITS_10,
                                      PARITY_NONE, true));
    }
    ExitCode Send(double dTimeoutSeconds) {
        return SendLoader(m_port, m_loop, m_console, "/dev/ttyFAKE", dTimeoutSeconds);
    }

    CScriptedSerialDevice m_device;
    CSerialPort m_port{m_device};
};

TEST_F(SendLoaderOnALine, EndsOnlyOnceTheLineHasCarriedEveryByte) {
    EXPECT_EQ(Send(10), ExitCode::Success);
    EXPECT_EQ(m_device.OutputQueue(), 0U);
    EXPECT_EQ(m_device.Wire(), GetLoaderSendText());

    EXPECT_EQ(CloseAfterSend(m_port, m_console, "/dev/ttyFAKE", ExitCode::Success),
              ExitCode::Success);
    EXPECT_EQ(m_device.DroppedAtClose(), 0U);
    EXPECT_THAT(m_err.str(), Not(HasSubstr("did not go out")));
}

TEST_F(SendLoaderOnALine, ALineHeldForGoodEndsWithTheCountOfBytesThatDidNotGoOut) {
    m_device.HoldAfter(1517);

    const ExitCode nCode = Send(0.3);
    EXPECT_EQ(nCode, ExitCode::Transfer);
    EXPECT_THAT(m_err.str(), HasSubstr("; 1517 of " + Total() + " bytes sent"));
    const std::size_t nInDriver = m_device.OutputQueue();
    ASSERT_GT(nInDriver, 0U);

    EXPECT_EQ(CloseAfterSend(m_port, m_console, "/dev/ttyFAKE", nCode), ExitCode::Transfer);
    EXPECT_THAT(m_err.str(), HasSubstr("/dev/ttyFAKE: " + std::to_string(nInDriver) +
                                       " bytes did not go out: the line was still held"));
    EXPECT_EQ(m_device.Wire(), GetLoaderSendText().substr(0, 1517));
}

// A send that had succeeded and still lost bytes at the close is no success.
TEST_F(SendLoaderOnALine, BytesDroppedAtTheCloseFailASuccessfulSend) {
    m_device.HoldAfter(0);
    m_port.Send("ROM:0100\r\n", 10);
    ASSERT_TRUE(m_device.WaitForWriterHeld());

    EXPECT_EQ(CloseAfterSend(m_port, m_console, "/dev/ttyFAKE", ExitCode::Success),
              ExitCode::Transfer);
    EXPECT_THAT(m_err.str(), HasSubstr("/dev/ttyFAKE: 10 bytes did not go out"));
}

} // namespace
