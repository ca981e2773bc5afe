// The flag tables of Open and their termios form.

#include "serial/SerialFlags.h"
#include "serial/SerialTermios.h"
#include "tests/serial/SerialTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Turns the raw flag values and the XON/XOFF switch into line settings with MakeLineSettings, then
// into a termios with ApplyLineSettings, and checks both stages. A table of rows covers accepted
// values and those replaced by a fallback, each row carrying its inputs and the expected results
// of both stages. Separate tests start from a termios with every bit set, or with HUPCL alone, to
// show what ApplyLineSettings clears, sets or leaves alone. Everything happens in memory, and no
// device is opened.
struct LineRow {
    const char* pszName; // what the row shows
    // Kept as raw numbers so that a row can pass a value with no named constant, such as 5 data
    // bits, and reach the fallback.
    std::uint32_t baudRate, dataBits, stopBits, parity;
    bool bXonXoff;
    // A speed_t is a code that need not equal the rate as a number, so the termios speed has its
    // own expectation beside nBitsPerSecond.
    speed_t nSpeed; // expected
    int nBitsPerSecond, nDataBits, nStopBits;
    SerialParity nParity;
};

const LineRow kLineRows[] = {
    // The system's line: 7 data bits, no parity, 1 stop bit, XON/XOFF.
    {"SystemLineAt9600", BAUD_9600, DATABITS_7, STOPBITS_10, PARITY_NONE, true, B9600, 9600, 7, 1,
     SerialParity::None},
    {"Baud1200", BAUD_1200, DATABITS_7, STOPBITS_10, PARITY_NONE, true, B1200, 1200, 7, 1,
     SerialParity::None},
    {"Baud2400", BAUD_2400, DATABITS_7, STOPBITS_10, PARITY_NONE, true, B2400, 2400, 7, 1,
     SerialParity::None},
    {"Baud4800", BAUD_4800, DATABITS_7, STOPBITS_10, PARITY_NONE, true, B4800, 4800, 7, 1,
     SerialParity::None},
    {"Baud19200", BAUD_19200, DATABITS_7, STOPBITS_10, PARITY_NONE, true, B19200, 19200, 7, 1,
     SerialParity::None},
    // "any other value" rows
    {"BaudZeroGives9600", 0, DATABITS_7, STOPBITS_10, PARITY_NONE, true, B9600, 9600, 7, 1,
     SerialParity::None},
    {"Baud38400Gives9600", BAUD_38400, DATABITS_7, STOPBITS_10, PARITY_NONE, true, B9600, 9600, 7,
     1, SerialParity::None},
    {"DataBits8", BAUD_9600, DATABITS_8, STOPBITS_10, PARITY_NONE, true, B9600, 9600, 8, 1,
     SerialParity::None},
    {"DataBits5Gives8", BAUD_9600, 5, STOPBITS_10, PARITY_NONE, true, B9600, 9600, 8, 1,
     SerialParity::None},
    // termios has no 1.5 stop bits; 2 is the nearest that is not shorter.
    {"StopBits15GivesTwo", BAUD_9600, DATABITS_7, STOPBITS_15, PARITY_NONE, true, B9600, 9600, 7, 2,
     SerialParity::None},
    {"StopBits20", BAUD_9600, DATABITS_7, STOPBITS_20, PARITY_NONE, true, B9600, 9600, 7, 2,
     SerialParity::None},
    {"StopBits3GivesOne", BAUD_9600, DATABITS_7, 3, PARITY_NONE, true, B9600, 9600, 7, 1,
     SerialParity::None},
    {"ParityOdd", BAUD_9600, DATABITS_7, STOPBITS_10, PARITY_ODD, true, B9600, 9600, 7, 1,
     SerialParity::Odd},
    {"ParityEven", BAUD_9600, DATABITS_7, STOPBITS_10, PARITY_EVEN, true, B9600, 9600, 7, 1,
     SerialParity::Even},
    {"ParityZeroGivesNone", BAUD_9600, DATABITS_7, STOPBITS_10, 0, true, B9600, 9600, 7, 1,
     SerialParity::None},
    {"XonXoffOff", BAUD_9600, DATABITS_8, STOPBITS_10, PARITY_NONE, false, B9600, 9600, 8, 1,
     SerialParity::None},
};

// gtest finds this by argument-dependent lookup, so it must stay in LineRow's namespace; without
// it a failure would print the struct's raw bytes.
void PrintTo(const LineRow& row, std::ostream* os) {
    *os << row.pszName;
}

class SerialLineTable : public testing::TestWithParam<LineRow> {};

TEST_P(SerialLineTable, FlagsGiveTheSettingsAndTheirTermios) {
    const LineRow& row = GetParam();
    const CSerialLineSettings s =
        MakeLineSettings(row.baudRate, row.dataBits, row.stopBits, row.parity, row.bXonXoff);
    EXPECT_EQ(s.nBitsPerSecond, row.nBitsPerSecond);
    EXPECT_EQ(s.nDataBits, row.nDataBits);
    EXPECT_EQ(s.nStopBits, row.nStopBits);
    EXPECT_EQ(s.nParity, row.nParity);
    EXPECT_EQ(s.bXonXoff, row.bXonXoff);

    // Starts from zero, so a flag found set below was set by ApplyLineSettings; clearing old flags
    // is tested separately.
    termios t{};
    ApplyLineSettings(s, t);
    EXPECT_EQ(cfgetospeed(&t), row.nSpeed);
    EXPECT_EQ(cfgetispeed(&t), row.nSpeed);
    // CSIZE is a field of several bits, so the masked value is compared whole; CS7 and CS8 share a
    // bit on Linux.
    EXPECT_EQ(t.c_cflag & CSIZE, row.nDataBits == 7 ? CS7 : CS8);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, row.nStopBits == 2);
    EXPECT_EQ((t.c_cflag & PARENB) != 0, row.nParity != SerialParity::None);
    // Even parity is PARENB without PARODD: the ParityEven row expects the first set and the
    // second clear.
    EXPECT_EQ((t.c_cflag & PARODD) != 0, row.nParity == SerialParity::Odd);
    EXPECT_EQ((t.c_iflag & INPCK) != 0, row.nParity != SerialParity::None);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), row.bXonXoff ? (IXON | IXOFF) : 0U);
}

INSTANTIATE_TEST_SUITE_P(Rows, SerialLineTable, testing::ValuesIn(kLineRows), RowName<LineRow>);

// Every flag that a previous user of the device may have left on is cleared;
// cfmakeraw would have forced CS8 and dropped IXON.
TEST(SerialLine, SystemLineIsRawSevenBitsWithXonXoffWhateverTheDeviceHeld) {
    termios t;
    // Fills the control characters with 0xFF as well, so the VSTART, VSTOP, VMIN and VTIME values
    // below must have been written, not inherited.
    std::memset(&t, 0xFF, sizeof t);
    ApplyLineSettings(MakeLineSettings(BAUD_9600, DATABITS_7, STOPBITS_10, PARITY_NONE, true), t);

    EXPECT_EQ(t.c_iflag & (IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IMAXBEL |
                           IUCLC | INPCK | IXANY),
              0U);
    // IGNPAR is expected even without parity, because it also discards bytes with framing errors.
    EXPECT_EQ(t.c_iflag & (IGNPAR | IXON | IXOFF), IGNPAR | IXON | IXOFF);
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    EXPECT_EQ(t.c_oflag & (OPOST | ONLCR | OCRNL), 0U);
    EXPECT_EQ(t.c_cflag & (CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS), CS7);
    // CLOCAL makes the line ignore carrier, and CREAD turns the receiver on.
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN), 0U);
    // VMIN 1 on a non-blocking descriptor: EAGAIN when nothing has come, so
    // that a read of 0 can only mean a hang-up.
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetospeed(&t), B9600);
}

// Needs both starting points: code that forced HUPCL on or off would still pass one of them.
TEST(SerialLine, HupclIsLeftAsTheDeviceHadIt) {
    const CSerialLineSettings s =
        MakeLineSettings(BAUD_9600, DATABITS_7, STOPBITS_10, PARITY_NONE, true);
    termios on{};
    on.c_cflag = HUPCL;
    ApplyLineSettings(s, on);
    EXPECT_NE(on.c_cflag & HUPCL, 0U);
    termios off{};
    ApplyLineSettings(s, off);
    EXPECT_EQ(off.c_cflag & HUPCL, 0U);
}

TEST(SerialLine, WithoutXonXoffNoSoftwareFlowControlIsLeftOn) {
    termios t;
    std::memset(&t, 0xFF, sizeof t);
    ApplyLineSettings(MakeLineSettings(BAUD_9600, DATABITS_8, STOPBITS_10, PARITY_NONE, false), t);
    // IXANY is checked here because the table looks only at IXON and IXOFF.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0U);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0U);
}

} // namespace
