#include "cli/WaitClock.h"

#include <thread>

namespace {

class CSteadyWaitClock : public CWaitClock {
public:
    Clock::time_point Now() override { return Clock::now(); }
    CLoopEvents Wait(CEventLoop& loop, std::optional<std::chrono::milliseconds> timeout) override {
        return loop.Wait(timeout);
    }
    void SleepUntil(Clock::time_point then) override { std::this_thread::sleep_until(then); }
};

} // namespace

CWaitClock& GetSteadyWaitClock() {
    static CSteadyWaitClock clock;
    return clock;
}
