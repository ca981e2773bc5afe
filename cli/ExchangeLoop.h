#pragma once
// A check that has the line to itself (the machine check, the link check)
// run to its end on the CLI's event loop: Ctrl-C is the user's cancel, and
// the loop waits until the check's wake time. Time is clock's.

#include "cli/EventLoop.h"
#include "cli/WaitClock.h"
#include "dump/LineExchange.h"

#include <chrono>
#include <functional>

// How often a waiting display is redrawn.
inline constexpr std::chrono::milliseconds EXCHANGE_TICK{250};

// Bytes are taken from the port at most once per takeInterval, so that a
// flood costs a wake-up per interval rather than one per byte; zero takes
// them as they come. fnTick, when given, runs after each event and at least
// every EXCHANGE_TICK, for a display of the wait.
void RunLineExchange(CLineExchange& exchange, CEventLoop& loop, CWaitClock& clock,
                     std::chrono::microseconds takeInterval,
                     const std::function<void()>& fnTick = {});
