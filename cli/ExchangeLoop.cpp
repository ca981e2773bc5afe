#include "cli/ExchangeLoop.h"

void RunLineExchange(CLineExchange& exchange, CEventLoop& loop, CWaitClock& clock,
                     std::chrono::microseconds takeInterval) {
    exchange.Start(clock.Now());
    CWaitClock::Clock::time_point lastTake = clock.Now();
    while (!exchange.IsOver()) {
        const CLoopEvents events = clock.Wait(loop, GetWakeDelay(exchange, clock.Now()));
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
