#pragma once
// Whether a running receive has heard nothing for long enough to tell the
// user: a wrong speed or a loader that is not running leaves the line silent
// and the progress at 0 % for ever. Free of any toolkit and of any clock: the
// desktop forms hand in the time and run a timer for as long as
// GetNextCheck asks, which is never while no receive waits.

#include <chrono>
#include <optional>

// How long a receive may hear nothing before the user is told.
inline constexpr std::chrono::seconds NO_ANSWER_DELAY{5};

class CSilenceWatch {
public:
    using Clock = std::chrono::steady_clock;

    // The request has gone out: the silence begins now, no hint shows.
    void Start(Clock::time_point now);
    // Bytes arrived: the silence begins again. True when the hint showed
    // and is to go.
    bool NoteBytes(Clock::time_point now);
    // The receive ended. True when the hint showed and is to go.
    bool Stop();
    // True once per silence, when it has lasted NO_ANSWER_DELAY: the hint
    // is to show now.
    bool CheckHint(Clock::time_point now);
    // How long from now the timer is to wait before CheckHint; nothing when
    // no receive runs or the hint already shows (only bytes end it then).
    std::optional<Clock::duration> GetNextCheck(Clock::time_point now) const;

    bool IsWatching() const { return m_bWatching; }
    bool IsHintShown() const { return m_bHintShown; }

private:
    Clock::time_point m_silenceStart;
    bool m_bWatching = false;
    bool m_bHintShown = false;
};
