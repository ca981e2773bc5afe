// The CLI's line: the settings it asks of the device, and the release of
// output that a damaged byte read as XOFF holds back.

#include "cli/CliLine.h"
#include "tests/serial/ScriptedSerialDevice.h"
#include "tests/serial/SerialTestSupport.h"

#include <gtest/gtest.h>

#include <termios.h>

namespace {

// A pseudo-terminal keeps no 7-bit framing, and the virtual PC-8801 strips
// bit 7 itself, so only the settings handed to the device show what a real
// 7N1 line would be set to.
TEST(CliLineOpen, AsksTheDeviceForSevenDataBitsNoParityOneStopBitAndXonXoff) {
    struct Row {
        const char* pszDevice;
        int nBaud;
        const char* pszPath;
    };
    for (const Row& row :
         {Row{"/dev/ttyUSB0", 9600, "/dev/ttyUSB0"}, Row{"COM2", 19200, "/dev/ttyS1"}}) {
        SCOPED_TRACE(row.pszDevice);
        CScriptedSerialDevice device;
        CSerialPort port(device);
        std::string strError;
        ASSERT_TRUE(OpenSerialLine(port, row.pszDevice, row.nBaud, strError)) << strError;
        EXPECT_EQ(device.OpenedPath(), row.pszPath);
        CSerialLineSettings expected;
        expected.nBitsPerSecond = row.nBaud;
        expected.nDataBits = 7;
        expected.nStopBits = 1;
        expected.nParity = SerialParity::None;
        expected.bXonXoff = true;
        EXPECT_EQ(device.Settings(), expected);
    }
}

// A COMn the user typed is named so in a failure, not only by the path
// behind it; a path stays as given.
TEST(CliLineOpen, AFailureNamesTheDeviceAsTheUserTypedIt) {
    struct Row {
        const char* pszDevice;
        const char* pszPath;
        const char* pszNamed;
    };
    for (const Row& row : {Row{"COM3", "/dev/ttyS2", "COM3 (/dev/ttyS2): no such device"},
                           Row{"/dev/ttyUSB7", "/dev/ttyUSB7", "/dev/ttyUSB7: no such device"}}) {
        CScriptedSerialDevice device;
        CSerialPort port(device);
        device.FailNextOpen({SerialError::NoSuchDevice, "no such device"});
        std::string strError;
        EXPECT_FALSE(OpenSerialLine(port, row.pszDevice, 9600, strError));
        EXPECT_EQ(strError.rfind(row.pszNamed, 0), 0U) << strError;
    }
}

// The pty's line discipline stops the slave's output on XOFF as a UART
// driver does, so the hold and its release can be seen on it: the bytes
// come out only if the release restarts the output, since no XON is sent.
TEST(CliLineHold, ReleaseLetsOutWhatAnXoffHeldBack) {
    CPtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    CSerialPort port;
    std::string strError;
    ASSERT_TRUE(OpenSerialLine(port, pty.SlavePath(), 9600, strError)) << strError;

    pty.Write("\x13"); // XOFF, as a damaged byte can read
    // The hold is in place once the slave's output is stopped: a write to
    // the slave then finds no room.
    termios settings{};
    ASSERT_EQ(::tcgetattr(port.m_hComm, &settings), 0);
    ASSERT_NE(settings.c_iflag & IXON, 0u);
    ASSERT_TRUE(EventuallyTrue([&] {
        pollfd fd{port.m_hComm, POLLOUT, 0};
        return ::poll(&fd, 1, 0) == 0;
    }));
    port.Send("ROM:0100\r\n", 10);

    ReleaseOutputHold(port);
    EXPECT_EQ(pty.Read(10), "ROM:0100\r\n");
    // XON/XOFF stays on for what follows.
    ASSERT_EQ(::tcgetattr(port.m_hComm, &settings), 0);
    EXPECT_NE(settings.c_iflag & IXON, 0u);
    port.Close();
}

} // namespace
