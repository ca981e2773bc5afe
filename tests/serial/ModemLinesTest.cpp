// The modem-status lines: each of TIOCMGET's bits gives its own line, and on
// a pseudo-terminal, which has none, the reading says so rather than report a state.

#include "serial/ModemLines.h"
#include "tests/serial/SerialTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace {

// The bits as the kernel's ABI numbers them, written out here so that a
// mix-up of the names in the code shows.
struct CModemBitRow {
    const char* pszName;
    unsigned long nStatus;
    bool bCts, bDsr, bDcd, bRts, bDtr;
};

class ModemStatusBits : public testing::TestWithParam<CModemBitRow> {};

TEST_P(ModemStatusBits, GiveEachLineItsOwnState) {
    const CModemBitRow& row = GetParam();
    const CModemLines lines = DecodeModemStatus(row.nStatus);
    EXPECT_EQ(lines.bCts, row.bCts);
    EXPECT_EQ(lines.bDsr, row.bDsr);
    EXPECT_EQ(lines.bDcd, row.bDcd);
    EXPECT_EQ(lines.bRts, row.bRts);
    EXPECT_EQ(lines.bDtr, row.bDtr);
}

INSTANTIATE_TEST_SUITE_P(
    Linux, ModemStatusBits,
    testing::Values(CModemBitRow{"None", 0x000, false, false, false, false, false},
                    CModemBitRow{"Dtr", 0x002, false, false, false, false, true},
                    CModemBitRow{"Rts", 0x004, false, false, false, true, false},
                    CModemBitRow{"Cts", 0x020, true, false, false, false, false},
                    CModemBitRow{"Carrier", 0x040, false, false, true, false, false},
                    CModemBitRow{"Ring", 0x080, false, false, false, false, false},
                    CModemBitRow{"Dsr", 0x100, false, true, false, false, false},
                    CModemBitRow{"All", 0x1E6, true, true, true, true, true}),
    RowName<CModemBitRow>);

TEST(ModemLines, APseudoTerminalReportsNoLinesAndSaysWhy) {
    CPtyPair pty;
    ASSERT_TRUE(pty.IsValid());
    const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);

    const CModemLineReading reading = ReadModemLines(fd);
    ::close(fd);

    EXPECT_FALSE(reading.lines.has_value());
    EXPECT_TRUE(reading.bPseudoTerminal);
    EXPECT_FALSE(reading.strCause.empty());
}

TEST(ModemLines, AClosedDescriptorReportsNoLines) {
    const CModemLineReading reading = ReadModemLines(-1);
    EXPECT_FALSE(reading.lines.has_value());
    EXPECT_FALSE(reading.bPseudoTerminal);
    EXPECT_FALSE(reading.strCause.empty());
}

} // namespace
