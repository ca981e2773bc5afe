#include "cli/ExchangeLoop.h"

#include <algorithm>
#include <optional>

void RunLineExchange(CLineExchange& exchange, CEventLoop& loop, CWaitClock& clock,
                     std::chrono::microseconds takeInterval) {
    exchange.Start(clock.Now());
    CWaitClock::Clock::time_point lastTake = clock.Now();
    while (!exchange.IsOver()) {
        std::optional<std::chrono::milliseconds> wait;
        if (const std::optional<CLineExchange::Clock::time_point> wake = exchange.GetWakeTime()) {
            wait = std::max(std::chrono::milliseconds::zero(),
                            std::chrono::ceil<std::chrono::milliseconds>(*wake - clock.Now()));
        }
        const CLoopEvents events = clock.Wait(loop, wait);
        if (events.bInterrupted) {
            exchange.Cancel();
        } else if (events.bSerialFailed) {
            exchange.OnSerialFailed();
        } else if (events.bSerialReceived) {
            clock.SleepUntil(lastTake + takeInterval);
            lastTake = clock.Now();
            exchange.OnSerialReceived(lastTake);
        } else {
            exchange.OnTimer(clock.Now());
        }
    }
}
