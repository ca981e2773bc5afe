// CSerialPort on a real tty: a pseudo-terminal whose master plays the target
// machine. A pty keeps no character size (CS7 reads back as CS8) and ignores
// the speed, so these tests look at bytes, flow control, exclusive access and
// hang-ups, not at timing or 7-bit framing.

#include "serial/SerialPort.h"
#include "tests/serial/SerialTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sys/file.h>
#include <termios.h>

namespace {

// Text as the loader sends it: CR LF lines of hexadecimal digits. (With
// XON/XOFF on, bytes 11h and 13h never reach the reader.)
std::string HexLines(int nLines) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (int line = 0; line < nLines; ++line) {
        for (int i = 0; i < 32; ++i) {
            text += kDigits[(line * 7 + i) % 16];
        }
        text += "\r\n";
    }
    return text;
}

// A port whose reader takes at most 7 bytes per read.
class CSmallReadPort : public CSerialPort {
public:
    CSmallReadPort() { m_nReadSize = 7; }
    ~CSmallReadPort() override { Close(); }
};

// The system's device, watched: tells when the kernel has refused a write
// for want of room, which on a stopped pty means the bytes are held.
class CWatchedDevice : public CSerialDevice {
public:
    bool WaitForRefusedWrite() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, TEST_PATIENCE, [&] { return m_nRefusedWrites > 0; });
    }

    int Open(const std::string& strPath, CSerialFailure& failure) override {
        return m_system.Open(strPath, failure);
    }
    bool Configure(int fd, const CSerialLineSettings& settings, CSerialFailure& failure) override {
        return m_system.Configure(fd, settings, failure);
    }
    ssize_t Read(int fd, void* pBuffer, std::size_t nSize) override {
        return m_system.Read(fd, pBuffer, nSize);
    }
    ssize_t Write(int fd, const void* pData, std::size_t nSize) override {
        const ssize_t n = m_system.Write(fd, pData, nSize);
        if (n < 0 && errno == EAGAIN) {
            const int nErrno = errno;
            {
                std::lock_guard lock(m_mutex);
                ++m_nRefusedWrites;
            }
            m_changed.notify_all();
            errno = nErrno;
        }
        return n;
    }
    SerialWaitResult Wait(int fd, SerialWaitFor what, int stopFd) override {
        return m_system.Wait(fd, what, stopFd);
    }
    std::size_t GetOutputQueue(int fd) override { return m_system.GetOutputQueue(fd); }
    SerialWaitResult WaitForLine(int fd, std::chrono::microseconds wait, int stopFd) override {
        return m_system.WaitForLine(fd, wait, stopFd);
    }
    std::size_t DrainOutput(int fd, std::chrono::microseconds byteTime,
                            std::chrono::milliseconds limit) override {
        return m_system.DrainOutput(fd, byteTime, limit);
    }
    void Close(int fd) override { m_system.Close(fd); }

private:
    CSerialDevice& m_system = GetPosixSerialDevice();
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_nRefusedWrites = 0;
};

class SerialPortPty : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_pty.IsValid());
        m_port.m_hNotifyWnd = &m_target;
    }
    bool OpenSystemLine(CSerialPort& port, std::uint32_t baud = BAUD_9600) {
        return port.OpenDevice(m_pty.SlavePath(), baud, DATABITS_7, STOPBITS_10, PARITY_NONE, true);
    }
    void Send(CSerialPort& port, const std::string& text) {
        port.Send(text.data(), static_cast<int>(text.size()));
    }

    CPtyPair m_pty;
    CRecordingTarget m_target;
    CSerialPort m_port;
};

TEST_F(SerialPortPty, BytesGoBothWaysInOrder) {
    ASSERT_TRUE(OpenSystemLine(m_port));
    const std::string out = "ROM:0100\r\n" + HexLines(60); // 2050 bytes: 129 chunks
    Send(m_port, out);
    const std::string in = HexLines(64) + "5A\r\n";
    m_pty.Write(in);

    EXPECT_EQ(m_pty.Read(out.size()), out);
    EXPECT_EQ(ReceiveAtLeast(m_port, m_target, in.size()), in);
    EXPECT_TRUE(EventuallyTrue([&] { return m_port.GetSendCount() == 0; }));
}

TEST_F(SerialPortPty, OpenSetsTheLineUp) {
    ASSERT_TRUE(OpenSystemLine(m_port, BAUD_19200));
    termios t{};
    ASSERT_EQ(::tcgetattr(m_pty.Master(), &t), 0); // on a pty, the slave's settings
    EXPECT_EQ(cfgetospeed(&t), B19200);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | ISTRIP), IXON | IXOFF);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0U);
    EXPECT_EQ(t.c_oflag & OPOST, 0U);
    EXPECT_EQ(t.c_cflag & (CSTOPB | CRTSCTS), 0U);
    EXPECT_EQ(t.c_cc[VMIN], 1);
}

TEST_F(SerialPortPty, OneBurstIsOneNotification) {
    ASSERT_TRUE(OpenSystemLine(m_port));
    const std::string burst = HexLines(6); // 204 bytes in one write
    m_pty.Write(burst);
    EXPECT_EQ(ReceiveAtLeast(m_port, m_target, burst.size()), burst);
    m_pty.Write("ABORT\r\n");
    EXPECT_EQ(ReceiveAtLeast(m_port, m_target, 7), "ABORT\r\n");
    EXPECT_TRUE(m_port.Close());
    EXPECT_EQ(m_target.Events(), "RR");
}

TEST_F(SerialPortPty, ABurstSplitAcrossReadsIsStillOneNotification) {
    CSmallReadPort port;
    port.m_hNotifyWnd = &m_target;
    ASSERT_TRUE(OpenSystemLine(port));
    const std::string burst = HexLines(2); // 68 bytes: ten reads of at most 7
    m_pty.Write(burst);
    EXPECT_EQ(ReceiveAtLeast(port, m_target, burst.size()), burst);
    EXPECT_TRUE(port.Close());
    EXPECT_EQ(m_target.Events(), "R");
}

TEST_F(SerialPortPty, ALineSplitAcrossTwoWritesArrivesWhole) {
    ASSERT_TRUE(OpenSystemLine(m_port));
    m_pty.Write("0123456789ABCDEF01234");
    m_pty.Write("56789ABCDEF\r\n");
    EXPECT_EQ(ReceiveAtLeast(m_port, m_target, 34), "0123456789ABCDEF0123456789ABCDEF\r\n");
}

// XON/XOFF is the kernel's, and the target machine relies on it.
TEST_F(SerialPortPty, XoffFromTheTargetHoldsOurOutputUntilXon) {
    CWatchedDevice device;
    CSerialPort port(device);
    port.m_hNotifyWnd = &m_target;
    ASSERT_TRUE(OpenSystemLine(port));
    m_pty.Write("\x13"
                "M"); // XOFF, then a byte that shows XOFF has been taken
    ASSERT_EQ(ReceiveAtLeast(port, m_target, 1), "M");
    Send(port, "ROM:0100\r\n");
    // The writer has offered the bytes and the kernel has refused them: the
    // hold is in place, not merely a writer that has not run yet.
    ASSERT_TRUE(device.WaitForRefusedWrite());
    EXPECT_FALSE(m_pty.IsReadableWithin(std::chrono::milliseconds(0)));
    EXPECT_EQ(port.GetSendCount(), 10);
    m_pty.Write("\x11"); // XON
    EXPECT_EQ(m_pty.Read(10), "ROM:0100\r\n");
}

TEST_F(SerialPortPty, CloseWithAWriteOutstandingReturnsAndKeepsTheQueue) {
    ASSERT_TRUE(OpenSystemLine(m_port));
    m_pty.Write("\x13"
                "M");
    ASSERT_EQ(ReceiveAtLeast(m_port, m_target, 1), "M");
    Send(m_port, HexLines(100)); // held off by XOFF: the first chunk cannot complete
    EXPECT_TRUE(m_port.Close());
    EXPECT_EQ(m_port.m_hComm, -1);
    EXPECT_GT(m_port.GetSendCount(), 0);
}

// What the port has handed over reaches the other end although the port
// closes at once: a last "ABORT" is not discarded. The peer reads nothing
// before the close, so that what passes its line discipline's 4 KB waits in
// the pty's own buffers, which a flush at close would empty.
TEST_F(SerialPortPty, CloseKeepsWhatWentOutButIsNotReadYet) {
    ASSERT_TRUE(OpenSystemLine(m_port));
    const std::string text = HexLines(300) + "ABORT\r\n"; // 10 KB, then the ABORT
    Send(m_port, text);
    ASSERT_TRUE(EventuallyTrue([&] { return m_port.GetSendCount() == 0; }));

    EXPECT_TRUE(m_port.Close());

    const std::string strRead = m_pty.Read(text.size());
    EXPECT_EQ(strRead.size(), text.size());
    EXPECT_TRUE(strRead.ends_with("ABORT\r\n"));
}

TEST_F(SerialPortPty, CloseWhileTheTargetReadsNothingReturns) {
    ASSERT_TRUE(OpenSystemLine(m_port));
    const std::string big(1 << 20, 'A'); // far more than the pty holds
    Send(m_port, big);
    EXPECT_TRUE(EventuallyTrue([&] { return m_port.GetSendCount() < (1 << 20); }));
    EXPECT_TRUE(m_port.Close());
    EXPECT_GT(m_port.GetSendCount(), 0);
}

TEST_F(SerialPortPty, ASecondOpenOfTheSameDeviceIsRefusedWhileHeld) {
    ASSERT_TRUE(OpenSystemLine(m_port));
    CSerialPort second;
    EXPECT_FALSE(OpenSystemLine(second));
    EXPECT_EQ(second.m_hComm, -1);
    const CSerialFailure failure = second.GetFailure();
    EXPECT_EQ(failure.nError, SerialError::Busy);
    EXPECT_EQ(failure.strText.rfind(m_pty.SlavePath() + ": busy", 0), 0U) << failure.strText;

    EXPECT_TRUE(m_port.Close());
    EXPECT_TRUE(OpenSystemLine(second)) << second.GetFailure().strText;
}

TEST_F(SerialPortPty, ADeviceLockedByAnotherProgramIsBusy) {
    const int other = ::open(m_pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0); // as picocom does
    EXPECT_FALSE(OpenSystemLine(m_port));
    EXPECT_EQ(m_port.GetFailure().nError, SerialError::Busy);
    ::close(other);
    EXPECT_TRUE(OpenSystemLine(m_port));
}

TEST_F(SerialPortPty, DestroyingAnOpenPortReleasesTheDevice) {
    {
        CSerialPort port;
        ASSERT_TRUE(OpenSystemLine(port));
        Send(port, "ROM:0100\r\n");
    }
    EXPECT_TRUE(OpenSystemLine(m_port));
}

// Closing the master hangs the slave up, as pulling out a USB adapter does.
TEST_F(SerialPortPty, UnplugIsToldWithItsCauseAndEarlierBytesAreKept) {
    ASSERT_TRUE(OpenSystemLine(m_port));
    m_pty.Write("HEADER\r\n");
    ASSERT_TRUE(m_target.WaitFor('R', 1));
    m_pty.CloseMaster();
    ASSERT_TRUE(m_target.WaitFor('F', 1));
    EXPECT_EQ(m_target.Events(), "RF");
    const CSerialFailure failure = m_port.GetFailure();
    EXPECT_EQ(failure.nError, SerialError::DeviceGone);
    EXPECT_NE(failure.strText.find(m_pty.SlavePath()), std::string::npos) << failure.strText;
    ByteVector got;
    m_port.Receive(got);
    EXPECT_EQ(std::string(got.begin(), got.end()), "HEADER\r\n");

    // The writer meets the same hang-up; it is not told twice.
    Send(m_port, "ABORT\r\n");
    EXPECT_TRUE(m_port.Close());
    EXPECT_EQ(m_target.Events(), "RF");
}

TEST(SerialPortOpen, AMissingDeviceIsNoSuchDevice) {
    CSerialPort port;
    EXPECT_FALSE(port.OpenDevice("/dev/veltrin-no-such-tty", BAUD_9600, DATABITS_7, STOPBITS_10,
                                 PARITY_NONE, true));
    EXPECT_EQ(port.m_hComm, -1);
    EXPECT_EQ(port.GetFailure().nError, SerialError::NoSuchDevice);
    EXPECT_TRUE(port.Close());
}

TEST(SerialPortOpen, ARegularFileIsNotASerialDevice) {
    CTempDir dir;
    const auto path = dir.Path() / "not-a-tty";
    std::ofstream(path) << "hello";
    CSerialPort port;
    EXPECT_FALSE(
        port.OpenDevice(path.string(), BAUD_9600, DATABITS_7, STOPBITS_10, PARITY_NONE, true));
    EXPECT_EQ(port.GetFailure().nError, SerialError::NotASerialDevice);
    EXPECT_EQ(port.m_hComm, -1);
}

} // namespace
