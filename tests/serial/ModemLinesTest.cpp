// The modem-status lines on a pseudo-terminal, which has none: the reading
// must say so rather than report a state.

#include "serial/ModemLines.h"
#include "tests/serial/SerialTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace {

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
