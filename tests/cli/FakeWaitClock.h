#pragma once
// Time for the receive command's tests: it moves only when the command waits
// and nothing is ready on the loop, straight to the end of that wait or to the
// next moment a test has scheduled. So a ten-second time-out costs no real
// time, and the order of events does not depend on the machine's speed.

#include "cli/WaitClock.h"

#include <functional>
#include <map>

class CFakeWaitClock : public CWaitClock {
public:
    // A run that is still waiting after this much time would wait for ever.
    static constexpr std::chrono::hours LIMIT{1};

    Clock::time_point Now() override { return m_now; }

    CLoopEvents Wait(CEventLoop& loop, std::optional<std::chrono::milliseconds> timeout) override {
        CLoopEvents events = loop.Wait(std::chrono::milliseconds::zero());
        if (events.bSerialReceived || events.bSerialFailed || events.bInterrupted) {
            return events;
        }
        const Clock::time_point until = timeout ? m_now + *timeout : START + LIMIT;
        if (!m_alarms.empty() && m_alarms.begin()->first <= until) {
            auto alarm = m_alarms.extract(m_alarms.begin());
            m_now = std::max(m_now, alarm.key());
            alarm.mapped()();
            return loop.Wait(std::chrono::milliseconds::zero());
        }
        if (!timeout || until >= START + LIMIT) {
            // Ends the run as a Ctrl-C would; the test sees m_bRanOut.
            m_bRanOut = true;
            events.bInterrupted = true;
            return events;
        }
        m_now = until;
        events.bTimedOut = true;
        return events;
    }

    void SleepUntil(Clock::time_point then) override { m_now = std::max(m_now, then); }

    // Runs fn once the clock has reached now + after.
    void At(Clock::duration after, std::function<void()> fn) {
        m_alarms.emplace(m_now + after, std::move(fn));
    }

    bool m_bRanOut = false; // the run waited past LIMIT

private:
    static constexpr Clock::time_point START = Clock::time_point(std::chrono::hours(1));
    Clock::time_point m_now = START;
    std::multimap<Clock::time_point, std::function<void()>> m_alarms;
};
