/*
 * Drives one exchange from Start until IsOver, handing it one event per pass: an interrupt goes
 * before a port failure, and a failure before received bytes.
 */
#include "cli/ExchangeLoop.h"

#include <algorithm>

void RunLineExchange(CLineExchange& exchange, CEventLoop& loop, CWaitClock& clock,
                     std::chrono::microseconds takeInterval, const std::function<void()>& fnTick) {
    exchange.Start(clock.Now());
    CWaitClock::Clock::time_point lastTake = clock.Now();
    while (!exchange.IsOver()) {
        if (fnTick) {
            fnTick();
        }
        std::optional<std::chrono::milliseconds> delay = GetWakeDelay(exchange, clock.Now());
        if (fnTick) {
            // No wake time becomes 250 ms, 400 ms is cut to 250, and 100 ms stays.
            delay = std::min(delay.value_or(EXCHANGE_TICK), EXCHANGE_TICK);
        }
        const CLoopEvents events = clock.Wait(loop, delay);
        if (events.bInterrupted) {
            exchange.Cancel();
        } else if (events.bSerialFailed) {
            exchange.OnSerialFailed();
        } else if (events.bSerialReceived) {
            // With a 20 ms interval, bytes reported 5 ms after the last take wait another 15.
            clock.SleepUntil(lastTake + takeInterval);
            lastTake = clock.Now();
            exchange.OnSerialReceived(lastTake);
        } else {
            exchange.OnTimer(clock.Now());
        }
    }
}
