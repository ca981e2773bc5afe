#pragma once
// Progress of a long transfer on standard error: on a terminal, one line
// redrawn in place with a bar; otherwise (a log, a pipe) a plain line at each
// step, so that logs stay readable. It shows bytes, the rate, the time left
// and, for a receive, blocks.

#include "transfer/ProgressFigures.h"

#include <chrono>
#include <iosfwd>
#include <string>

using ProgressClock = std::chrono::steady_clock;

class CProgressDisplay {
public:
    // strWhat names the work ("receive", "send-loader"). nBlockSize, when not
    // 0, adds a count of blocks; nStepBytes is how far apart plain lines are.
    CProgressDisplay(std::ostream& err, bool bTerminal, std::string strWhat, int nBlockSize,
                     int nStepBytes);

    // Opens the display at nDoneBytes (done before, as by an earlier run) of
    // nTotalBytes; the rate counts what is done from now.
    void Start(int nTotalBytes, ProgressClock::time_point now, int nDoneBytes = 0);
    // nBytes done so far. A terminal line is redrawn at most ten times a second.
    void Update(int nBytes, ProgressClock::time_point now);
    // Takes the terminal line away, so that a message can follow; the next
    // Update draws it again.
    void Hide();
    bool IsStarted() const { return m_bStarted; }

    // The text of the line for nBytes at now, without bar or line end.
    std::string Describe(int nBytes, ProgressClock::time_point now) const;

private:
    void Draw(int nBytes, ProgressClock::time_point now);

    std::ostream& m_err;
    bool m_bTerminal;
    std::string m_strWhat;
    int m_nBlockSize;
    int m_nStepBytes;
    bool m_bStarted = false;
    int m_nTotalBytes = 0;
    int m_nStartBytes = 0;
    ProgressClock::time_point m_start;
    ProgressClock::time_point m_lastDraw;
    bool m_bLineShown = false; // the terminal line is on screen
    int m_nLastStep = -1;      // plain lines: the last step printed
};
