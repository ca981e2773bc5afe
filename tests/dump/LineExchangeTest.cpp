// The wait a front end's timer is given until an exchange's wake time.

#include "dump/LineExchange.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = CLineExchange::Clock;

// An exchange that only has a wake time.
class CWakingExchange : public CLineExchange {
public:
    explicit CWakingExchange(std::optional<Clock::time_point> wake) : m_wake(wake) {}
    void Start(Clock::time_point) override {}
    void OnSerialReceived(Clock::time_point) override {}
    void OnTimer(Clock::time_point) override {}
    std::optional<Clock::time_point> GetWakeTime() const override { return m_wake; }
    void Cancel() override {}
    void OnSerialFailed() override {}
    bool IsOver() const override { return false; }

private:
    std::optional<Clock::time_point> m_wake;
};

TEST(LineExchangeTest, TheWakeDelayIsWholeMillisecondsRoundedUpAndNeverBelowZero) {
    const Clock::time_point now{10s};
    const struct {
        std::optional<Clock::time_point> wake;
        std::optional<std::chrono::milliseconds> delay;
    } cases[] = {
        {std::nullopt, std::nullopt}, // waits only for bytes
        {now, 0ms},
        {now + 1200us, 2ms}, // never wakes it before its time
        {now + 313ms, 313ms},
        {now - 5ms, 0ms}, // overdue: at once
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetWakeDelay(CWakingExchange(c.wake), now), c.delay);
    }
}

} // namespace
