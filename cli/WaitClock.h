#pragma once
// The receive command's time: what it is now, and waiting on the loop for at
// most a while. Tests put a clock here whose time moves only while the
// command has nothing else to do, so that time-outs need no real waiting.

#include "cli/EventLoop.h"

#include <chrono>
#include <optional>

class CWaitClock {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~CWaitClock() = default;
    virtual Clock::time_point Now() = 0;
    // The loop's Wait: ends when something happens or timeout has passed.
    virtual CLoopEvents Wait(CEventLoop& loop,
                             std::optional<std::chrono::milliseconds> timeout) = 0;
    // Lets time pass until then; returns at once when then has passed.
    virtual void SleepUntil(Clock::time_point then) = 0;
};

// The steady clock and the loop's own waiting.
CWaitClock& GetSteadyWaitClock();
