// The Win32 serial device's tables: the DCB that the line settings give, the
// causes of a failed open, and how a port names them. A busy port cannot be
// made under wine (it lets a COM port be opened twice), so the mapping is
// driven through a device that fails as Windows does.

// Before windows.h, which defines the same flags as macros of the same values.
#include "serial/SerialFlags.h"

#include "serial/ModemLines.h"
#include "serial/SerialDeviceWin32.h"
#include "serial/SerialPort.h"
#include "serial/SerialSystem.h"
#include "tests/serial/DrainOutputCases.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// One case: the serial flags and XON/XOFF choice that go in, then the DCB values that must come
// out.
struct DcbRow {
    const char* pszName;
    std::uint32_t baudRate, dataBits, stopBits, parity;
    bool bXonXoff;
    DWORD nBaudRate;
    BYTE nByteSize, nParity, nStopBits;
};

// Besides the plain cases, the rows fix what happens to values without a direct counterpart. The
// last one passes the number 5 instead of a DATABITS_ flag and expects 8 data bits, and its
// STOPBITS_15 comes out as TWOSTOPBITS.
const DcbRow kDcbRows[] = {
    {"SystemLineAt9600", BAUD_9600, DATABITS_7, STOPBITS_10, PARITY_NONE, true, 9600, 7, NOPARITY,
     ONESTOPBIT},
    {"Baud1200", BAUD_1200, DATABITS_7, STOPBITS_10, PARITY_NONE, true, 1200, 7, NOPARITY,
     ONESTOPBIT},
    {"Baud19200", BAUD_19200, DATABITS_7, STOPBITS_10, PARITY_NONE, true, 19200, 7, NOPARITY,
     ONESTOPBIT},
    // Any other speed flag is 9600 (mode strings would say "96": wine reads 96 bit/s).
    {"Baud38400FlagGives9600", BAUD_38400, DATABITS_7, STOPBITS_10, PARITY_NONE, true, 9600, 7,
     NOPARITY, ONESTOPBIT},
    {"EightBitsEvenTwoStops", BAUD_4800, DATABITS_8, STOPBITS_20, PARITY_EVEN, false, 4800, 8,
     EVENPARITY, TWOSTOPBITS},
    {"OddParity", BAUD_2400, 5, STOPBITS_15, PARITY_ODD, false, 2400, 8, ODDPARITY, TWOSTOPBITS},
};

class DcbTable : public testing::TestWithParam<DcbRow> {};

TEST_P(DcbTable, SettingsGoIntoTheDcbFieldsDirectly) {
    const DcbRow& row = GetParam();
    // Zeroed first, so DCBlength and fBinary pass below only if ApplyLineSettings sets them
    // itself.
    DCB dcb{};
    dcb.XonChar = 0x55; // what the driver had
    dcb.XoffChar = 0x66;
    // Both flags start as the opposite of what is expected, so a setting merely left alone would
    // fail the test.
    dcb.fOutxCtsFlow = TRUE;
    dcb.fAbortOnError = TRUE;
    ApplyLineSettings(
        MakeLineSettings(row.baudRate, row.dataBits, row.stopBits, row.parity, row.bXonXoff), dcb);
    EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
    EXPECT_EQ(dcb.BaudRate, row.nBaudRate);
    EXPECT_EQ(dcb.ByteSize, row.nByteSize);
    EXPECT_EQ(dcb.Parity, row.nParity);
    // Parity checking has its own switch next to the parity kind, and the two must agree: on for
    // even and odd, off for NOPARITY.
    EXPECT_EQ(dcb.fParity, row.nParity != NOPARITY);
    EXPECT_EQ(dcb.StopBits, row.nStopBits);
    EXPECT_TRUE(dcb.fBinary);
    EXPECT_FALSE(dcb.fOutxCtsFlow);
    EXPECT_FALSE(dcb.fAbortOnError);
    EXPECT_EQ(dcb.fOutX, row.bXonXoff);
    EXPECT_EQ(dcb.fInX, row.bXonXoff);
    // With flow control on, the characters are the standard XON (0x11) and XOFF (0x13). With it
    // off, the driver's own 0x55 and 0x66 must survive.
    EXPECT_EQ(dcb.XonChar, row.bXonXoff ? 0x11 : 0x55);
    EXPECT_EQ(dcb.XoffChar, row.bXonXoff ? 0x13 : 0x66);
}

// The row name becomes part of the test name, so it must be unique in the table and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Rows, DcbTable, testing::ValuesIn(kDcbRows),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.pszName); });

// The text is compared by its start only, which leaves the rest of the message free to vary.
struct OpenFailureRow {
    DWORD nError;
    SerialError nExpected;
    const char* pszStart;
};

TEST(Win32OpenFailureTest, CausesOfAFailedCreateFile) {
    // Two Windows codes lead to each of NoSuchDevice and Busy. ERROR_GEN_FAILURE stands for a code
    // with no cause of its own: it gives Io, and the check stops at the opening bracket.
    const OpenFailureRow rows[] = {
        {ERROR_FILE_NOT_FOUND, SerialError::NoSuchDevice, "no such port"},
        {ERROR_PATH_NOT_FOUND, SerialError::NoSuchDevice, "no such port"},
        {ERROR_ACCESS_DENIED, SerialError::Busy, "held by another program"},
        {ERROR_SHARING_VIOLATION, SerialError::Busy, "held by another program"},
        {ERROR_GEN_FAILURE, SerialError::Io, "cannot be opened ("},
    };
    for (const OpenFailureRow& row : rows) {
        const CSerialFailure failure = MakeWin32OpenFailure(row.nError);
        EXPECT_EQ(failure.nError, row.nExpected) << row.nError;
        EXPECT_THAT(failure.strText, testing::StartsWith(row.pszStart)) << row.nError;
    }
}

// Fails every open as Windows does for a port another program holds.
class CBusyDevice : public CSerialDevice {
public:
    // Fills in the cause without a port name, which this device ignores. The name seen in the
    // final message is therefore put there by CSerialPort.
    int Open(const std::string&, CSerialFailure& failure) override {
        failure = MakeWin32OpenFailure(ERROR_ACCESS_DENIED);
        return -1;
    }
    // Since Open never yields a handle, the remaining methods just give failure or zero results to
    // complete the interface.
    bool Configure(int, const CSerialLineSettings&, CSerialFailure&) override { return false; }
    ssize_t Read(int, void*, std::size_t) override { return -1; }
    ssize_t Write(int, const void*, std::size_t) override { return -1; }
    SerialWaitResult Wait(int, SerialWaitFor, int) override { return SerialWaitResult::Failed; }
    std::size_t GetOutputQueue(int) override { return 0; }
    SerialWaitResult WaitForLine(int, std::chrono::microseconds, int) override {
        return SerialWaitResult::Failed;
    }
    std::size_t DrainOutput(int, std::chrono::microseconds, std::chrono::milliseconds) override {
        return 0;
    }
    void Close(int) override {}
};

TEST(Win32PortTest, BusyPortIsNamedWithItsCause) {
    // Declared before the port, so it is destroyed after it and stays valid for the port's whole
    // life.
    CBusyDevice device;
    CSerialPort port(device);
    EXPECT_FALSE(port.Open(5, BAUD_9600, DATABITS_7, STOPBITS_10, PARITY_NONE, true));
    EXPECT_EQ(port.GetFailure().nError, SerialError::Busy);
    // Number 5 becomes the "COM5: " prefix, followed by the text made from ERROR_ACCESS_DENIED.
    EXPECT_THAT(port.GetFailure().strText, testing::StartsWith("COM5: held by another program"));
    EXPECT_EQ(port.m_hComm, -1);
}

TEST(Win32PortTest, MissingPortIsNamedWithItsCause) {
    // No device is passed in, so this open goes to the system itself. The test relies on the
    // machine having no COM231.
    CSerialPort port;
    EXPECT_FALSE(port.Open(231, BAUD_9600, DATABITS_7, STOPBITS_10, PARITY_NONE, true));
    EXPECT_EQ(port.GetFailure().nError, SerialError::NoSuchDevice);
    EXPECT_THAT(port.GetFailure().strText, testing::StartsWith("COM231: no such port"));
    EXPECT_EQ(port.m_hComm, -1);
    // Closing a port that never opened counts as success.
    EXPECT_TRUE(port.Close());
}

TEST(Win32PortTest, ComNamesOpenThroughTheDeviceNamespace) {
    EXPECT_EQ(GetComPortPath(3), "COM3");
    EXPECT_EQ(GetWin32DevicePath("COM3"), L"\\\\.\\COM3");
    EXPECT_EQ(GetWin32DevicePath("com12"), L"\\\\.\\com12");
    EXPECT_EQ(GetWin32DevicePath("\\\\.\\COM4"), L"\\\\.\\COM4");
    EXPECT_EQ(GetWin32DevicePath("COMX"), L"COMX");
}

// Runs the shared drain cases from DrainOutputCases.h against the Win32 device type.
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, DrainOutputTest, CWin32SerialDevice);

// GetCommModemStatus's bits as Windows numbers them, written out here so that
// a mix-up of the MS_ names in the code shows. The word holds no outputs.
struct ModemStatusRow {
    const char* pszName;
    unsigned long nStatus;
    bool bCts, bDsr, bDcd;
};

class ModemStatusBits : public testing::TestWithParam<ModemStatusRow> {};

// Checks all three inputs for every status word, so a bit that sets the wrong line, or a second
// one as well, fails.
TEST_P(ModemStatusBits, GiveEachLineItsOwnState) {
    const ModemStatusRow& row = GetParam();
    const CModemLines lines = DecodeModemStatus(row.nStatus);
    EXPECT_EQ(lines.bCts, row.bCts);
    EXPECT_EQ(lines.bDsr, row.bDsr);
    EXPECT_EQ(lines.bDcd, row.bDcd);
    EXPECT_FALSE(lines.bRts);
    EXPECT_FALSE(lines.bDtr);
}

// The single-bit rows catch swapped lines. Ring (0x40) has no field here and must set nothing. All
// is 0x10 + 0x20 + 0x40 + 0x80 = 0xF0, showing that the bits are tested separately and not by
// comparing the whole word.
INSTANTIATE_TEST_SUITE_P(Rows, ModemStatusBits,
                         testing::Values(ModemStatusRow{"None", 0x00, false, false, false},
                                         ModemStatusRow{"Cts", 0x10, true, false, false},
                                         ModemStatusRow{"Dsr", 0x20, false, true, false},
                                         ModemStatusRow{"Ring", 0x40, false, false, false},
                                         ModemStatusRow{"Rlsd", 0x80, false, false, true},
                                         ModemStatusRow{"All", 0xF0, true, true, true}),
                         [](const testing::TestParamInfo<ModemStatusRow>& row) {
                             return std::string(row.param.pszName);
                         });

} // namespace
