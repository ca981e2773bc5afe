#include "desktop/SilenceWatch.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Clock = CSilenceWatch::Clock;

const Clock::time_point T0 = Clock::time_point() + 1h;

} // namespace

TEST(SilenceWatch, TheHintIsDueOnceTheWholeDelayHasPassedWithoutAByte) {
    CSilenceWatch watch;
    watch.Start(T0);
    EXPECT_EQ(watch.GetNextCheck(T0), Clock::duration(NO_ANSWER_DELAY));
    EXPECT_EQ(watch.GetNextCheck(T0 + 2s), NO_ANSWER_DELAY - 2s);
    // A timer that fires a little early finds nothing due and is armed for the rest.
    EXPECT_FALSE(watch.CheckHint(T0 + NO_ANSWER_DELAY - 1ms));
    EXPECT_EQ(watch.GetNextCheck(T0 + NO_ANSWER_DELAY - 1ms), 1ms);

    EXPECT_TRUE(watch.CheckHint(T0 + NO_ANSWER_DELAY));
    EXPECT_TRUE(watch.IsHintShown());
    // Shown once; no timer while it shows.
    EXPECT_FALSE(watch.CheckHint(T0 + NO_ANSWER_DELAY + 1h));
    EXPECT_EQ(watch.GetNextCheck(T0 + NO_ANSWER_DELAY), std::nullopt);
}

TEST(SilenceWatch, BytesBeginTheSilenceAgainAndTakeTheHintAway) {
    CSilenceWatch watch;
    watch.Start(T0);
    EXPECT_FALSE(watch.NoteBytes(T0 + 4s)); // no hint showed
    // The timer armed at the start fires: the new silence is only 2 s old.
    EXPECT_FALSE(watch.CheckHint(T0 + NO_ANSWER_DELAY + 1s));
    EXPECT_EQ(watch.GetNextCheck(T0 + NO_ANSWER_DELAY + 1s), NO_ANSWER_DELAY - 2s);
    EXPECT_TRUE(watch.CheckHint(T0 + 4s + NO_ANSWER_DELAY));

    EXPECT_TRUE(watch.NoteBytes(T0 + 20s));
    EXPECT_FALSE(watch.IsHintShown());
    EXPECT_EQ(watch.GetNextCheck(T0 + 20s), Clock::duration(NO_ANSWER_DELAY));
    // A second silence shows the hint again.
    EXPECT_TRUE(watch.CheckHint(T0 + 20s + NO_ANSWER_DELAY));
}

TEST(SilenceWatch, ALateTimerIsToFireAtOnce) {
    CSilenceWatch watch;
    watch.Start(T0);
    EXPECT_EQ(watch.GetNextCheck(T0 + NO_ANSWER_DELAY + 3s), Clock::duration::zero());
}

TEST(SilenceWatch, NothingIsWatchedOutsideAReceive) {
    CSilenceWatch watch;
    EXPECT_EQ(watch.GetNextCheck(T0), std::nullopt);
    EXPECT_FALSE(watch.NoteBytes(T0));
    EXPECT_FALSE(watch.CheckHint(T0 + 1h));

    watch.Start(T0);
    EXPECT_FALSE(watch.Stop()); // no hint showed
    EXPECT_FALSE(watch.CheckHint(T0 + 1h));
    EXPECT_EQ(watch.GetNextCheck(T0 + 1h), std::nullopt);

    // The receive that ends with the hint showing takes it away; the next starts afresh.
    watch.Start(T0 + 2h);
    EXPECT_TRUE(watch.CheckHint(T0 + 2h + NO_ANSWER_DELAY));
    EXPECT_TRUE(watch.Stop());
    EXPECT_FALSE(watch.IsHintShown());
    EXPECT_FALSE(watch.NoteBytes(T0 + 3h));
    watch.Start(T0 + 3h);
    EXPECT_FALSE(watch.CheckHint(T0 + 3h + 1s));
    EXPECT_EQ(watch.GetNextCheck(T0 + 3h), Clock::duration(NO_ANSWER_DELAY));
}
