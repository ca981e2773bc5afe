// The line's pacing, with times given rather than taken from the clock.

#include "sim/target/LinePacer.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace std::chrono_literals;
using Clock = CLinePacer::Clock;

TEST(LinePacer, WithoutASpeedEveryByteCrossesAtOnce) {
    CLinePacer pacer(0, 8);
    const Clock::time_point now = Clock::now();
    // Speed 0 means no pacing: even after 100000 bytes the allowance stays at its maximum.
    pacer.Consume(100000, now);
    EXPECT_FALSE(pacer.IsPaced());
    EXPECT_EQ(pacer.GetAllowance(now), std::numeric_limits<std::size_t>::max());
}

TEST(LinePacer, CharactersCrossAtTheLineSpeedWithAShortCredit) {
    // 9600 bit/s, 7 data bits: 9 bits a character, 937.5 us.
    CLinePacer pacer(9600, 7);
    // Only a base for the offsets below; the test never sleeps.
    const Clock::time_point start = Clock::now();
    // Eight characters on credit and the one due now make 9.
    EXPECT_EQ(pacer.GetAllowance(start), 9u) << "an idle line lends 8 characters";
    pacer.Consume(9, start);
    EXPECT_EQ(pacer.GetAllowance(start), 0u);
    EXPECT_EQ(pacer.GetNextSlot() - start, 937500ns);
    EXPECT_EQ(pacer.GetAllowance(start + 937499ns), 0u);
    EXPECT_EQ(pacer.GetAllowance(start + 937500ns), 1u);
    EXPECT_EQ(pacer.GetAllowance(start + 4687500ns), 5u) << "five characters in their time";
    pacer.Consume(5, start + 4687500ns);
    EXPECT_EQ(pacer.GetAllowance(start + 4687500ns), 0u);
    // Nine characters at the start and five more at slot 5 use up the credit again, so the next
    // one is due at slot 6, 5.625 ms after the start.
    EXPECT_EQ(pacer.GetNextSlot() - start, 6 * 937500ns);
    EXPECT_EQ(pacer.GetAllowance(start + 1h), 9u) << "no more credit after a long idle time";

    CLinePacer eightBits(19200, 8); // 10 bits a character
    eightBits.Consume(9, start);
    // 10 / 19200 s is 520833.3 ns, and the fraction is cut off.
    EXPECT_EQ(eightBits.GetNextSlot() - start, 520833ns);
}

} // namespace
