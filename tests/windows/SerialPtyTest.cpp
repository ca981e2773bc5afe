// The Win32 serial port on a real COM device: under wine, a pseudo-terminal
// behind the COM port named by VELTRIN_TEST_COM_PORT. pty_peer.py plays the
// far end of each case and tells its verdict on the line where it has one.
//
// A pty is not a UART: it keeps 8 data bits (so the port runs at 8 here),
// has no speed and no output queue of its own, so these cases show the
// port's threads and waits, not a line's timing. The line's own behaviour
// (chunking, send count, drain) is covered with a scripted device on Linux.

#include "serial/SerialFlags.h"
#include "serial/SerialPort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

// Generous: a guard against a hang on a loaded machine, not a measurement.
constexpr auto GUARD = std::chrono::seconds(30);

class CNotifyRecorder : public CSerialNotifyTarget {
public:
    void PostSerialReceived() override {
        std::lock_guard lock(m_mutex);
        ++m_nReceived;
        m_changed.notify_all();
    }
    void PostSerialFailed() override {
        std::lock_guard lock(m_mutex);
        ++m_nFailed;
        m_changed.notify_all();
    }
    // Waits until a notification has come since the last call; false at the guard.
    bool WaitForAny() {
        std::unique_lock lock(m_mutex);
        const int nSeen = m_nReceived + m_nFailed;
        return m_changed.wait_for(lock, GUARD, [&] { return m_nReceived + m_nFailed > nSeen; });
    }
    bool WaitForFailure() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, GUARD, [&] { return m_nFailed > 0; });
    }
    int GetFailures() {
        std::lock_guard lock(m_mutex);
        return m_nFailed;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_nReceived = 0;
    int m_nFailed = 0;
};

class SerialPtyTest : public testing::Test {
protected:
    void SetUp() override {
        const char* pszPort = std::getenv("VELTRIN_TEST_COM_PORT");
        if (!pszPort) {
            GTEST_SKIP() << "run through pty_peer.py, which sets VELTRIN_TEST_COM_PORT";
        }
        m_strPort = pszPort;
        m_port.m_hNotifyWnd = &m_notify;
        ASSERT_TRUE(
            m_port.OpenDevice(m_strPort, BAUD_9600, DATABITS_8, STOPBITS_10, PARITY_NONE, true))
            << m_port.GetFailure().strText;
    }

    // Takes bytes from the port until they end with strEnd; what came, all of it.
    std::string ReceiveUntil(const std::string& strEnd) {
        std::string strText;
        for (;;) {
            ByteVector bytes;
            m_port.Receive(bytes);
            strText.append(bytes.begin(), bytes.end());
            if (strText.size() >= strEnd.size() &&
                strText.compare(strText.size() - strEnd.size(), strEnd.size(), strEnd) == 0) {
                return strText;
            }
            if (!m_notify.WaitForAny()) {
                ADD_FAILURE() << "nothing more came; got \"" << strText << "\"";
                return strText;
            }
        }
    }

    void Send(const std::string& strText) {
        m_port.Send(strText.data(), static_cast<int>(strText.size()));
    }

    // The port counts bytes as sent when their write completes, which the
    // system may report after the far end has read them; false at the guard.
    bool SendCountReachesZero() {
        const auto deadline = std::chrono::steady_clock::now() + GUARD;
        while (m_port.GetSendCount() != 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    std::string m_strPort;
    CNotifyRecorder m_notify;
    CSerialPort m_port;
};

// Printable text, so that no byte is taken for XON or XOFF.
std::string MakeText(std::size_t nSize) {
    std::string strText;
    for (std::size_t i = 0; i < nSize; ++i) {
        strText += static_cast<char>('0' + i % 64);
    }
    return strText;
}

// Far end: echoes every byte.
TEST_F(SerialPtyTest, BytesBothWays) {
    const std::string strText = MakeText(3000) + "#";
    Send(strText);
    EXPECT_EQ(ReceiveUntil("#"), strText);
    EXPECT_TRUE(SendCountReachesZero()) << m_port.GetSendCount();
    EXPECT_EQ(m_notify.GetFailures(), 0);
}

// Far end: on "GO" sends XOFF and "H", waits until the tty reports our
// output stopped and this side says its 64 bytes are queued, then sends XON;
// answers "OK" when nothing came before the XON and all 64 bytes after it.
TEST_F(SerialPtyTest, XoffFromPeer) {
    Send("GO");
    ReceiveUntil("H");
    Send(MakeText(64));
    const char* pszSignal = std::getenv("VELTRIN_TEST_SIGNAL");
    ASSERT_NE(pszSignal, nullptr);
    std::ofstream(pszSignal) << "queued\n";
    EXPECT_EQ(ReceiveUntil("\n"), "OK\n");
    EXPECT_TRUE(SendCountReachesZero()) << m_port.GetSendCount();
}

// Far end: on "GO" sends XOFF and "H" and never XON. Close must not wait for
// the held bytes.
TEST_F(SerialPtyTest, CloseWithWriteHeld) {
    Send("GO");
    ReceiveUntil("H");
    Send(MakeText(64));
    EXPECT_TRUE(m_port.Close());
    EXPECT_EQ(m_port.m_hComm, -1);
    EXPECT_EQ(m_notify.GetFailures(), 0);
}

// Far end: on "GO" sends "abc", waits for "ack", closes the pty as an
// unplugged cable.
TEST_F(SerialPtyTest, Unplug) {
    Send("GO");
    ASSERT_TRUE(m_notify.WaitForAny()); // "abc" is in the port; left there
    Send("ack");
    ASSERT_TRUE(m_notify.WaitForFailure());
    const CSerialFailure failure = m_port.GetFailure();
    EXPECT_EQ(failure.nError, SerialError::DeviceGone);
    EXPECT_THAT(failure.strText, testing::StartsWith(m_strPort + ": the device has"));
    ByteVector bytes;
    m_port.Receive(bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
    EXPECT_EQ(m_notify.GetFailures(), 1);
    EXPECT_TRUE(m_port.Close());
}

} // namespace
