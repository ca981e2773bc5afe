/*
 * Keeps the start of the current silence and two flags, and works out from them when the hint is
 * due. Callers must act on the returned bools, which tell them to show or remove it.
 */
#include "desktop/SilenceWatch.h"

#include <algorithm>
#include <utility>

void CSilenceWatch::Start(Clock::time_point now) {
    m_silenceStart = now;
    m_bWatching = true;
    m_bHintShown = false;
}

bool CSilenceWatch::NoteBytes(Clock::time_point now) {
    if (!m_bWatching) {
        return false;
    }
    m_silenceStart = now;
    return std::exchange(m_bHintShown, false);
}

bool CSilenceWatch::Stop() {
    m_bWatching = false;
    return std::exchange(m_bHintShown, false);
}

bool CSilenceWatch::CheckHint(Clock::time_point now) {
    if (!m_bWatching || m_bHintShown || now - m_silenceStart < NO_ANSWER_DELAY) {
        return false;
    }
    m_bHintShown = true;
    return true;
}

std::optional<CSilenceWatch::Clock::duration>
CSilenceWatch::GetNextCheck(Clock::time_point now) const {
    if (!m_bWatching || m_bHintShown) {
        return std::nullopt;
    }
    // Three seconds into a silence this gives two; an overdue check gives zero, not a negative
    // wait.
    return std::max(Clock::duration::zero(), m_silenceStart + NO_ANSWER_DELAY - now);
}
