#pragma once
// An exchange that has the open line to itself for a while (the machine
// check before a receive, the link check) and no loop of its own: its front
// end passes on the port's notifications and the user's cancel, and calls
// OnTimer once GetWakeTime has come.

#include <algorithm>
#include <chrono>
#include <optional>

class CLineExchange {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~CLineExchange() = default;

    // Sends its first request.
    virtual void Start(Clock::time_point now) = 0;
    // The port has bytes.
    virtual void OnSerialReceived(Clock::time_point now) = 0;
    // GetWakeTime has come (an earlier call does no harm).
    virtual void OnTimer(Clock::time_point now) = 0;
    // When it needs OnTimer if nothing arrives; nothing when it waits only
    // for bytes or is over.
    virtual std::optional<Clock::time_point> GetWakeTime() const = 0;
    // The user's cancel.
    virtual void Cancel() = 0;
    // The port reported that it stopped.
    virtual void OnSerialFailed() = 0;
    virtual bool IsOver() const = 0;
};

// What a front end's timer waits from now until the exchange's wake time, in
// whole milliseconds rounded up and never below zero; nothing when it has none.
inline std::optional<std::chrono::milliseconds> GetWakeDelay(const CLineExchange& exchange,
                                                             CLineExchange::Clock::time_point now) {
    const std::optional<CLineExchange::Clock::time_point> wake = exchange.GetWakeTime();
    if (!wake) {
        return std::nullopt;
    }
    return std::max(std::chrono::milliseconds::zero(),
                    std::chrono::ceil<std::chrono::milliseconds>(*wake - now));
}
