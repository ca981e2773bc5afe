/*
 * Draws the progress of a transfer, as a bar redrawn in place on a terminal or as separate lines
 * elsewhere. Start sets the totals and the zero of the clock and draws at once; Update does
 * nothing before it. Update then decides whether a new drawing is due, by time on a terminal and
 * by bytes otherwise. Draw writes the text that Describe builds and records what the next decision
 * needs.
 */
#include "cli/ProgressDisplay.h"

#include <algorithm>
#include <ostream>

namespace {

constexpr int BAR_WIDTH = 24;
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);

} // namespace

// The step is at least 1 because Update and Draw divide by it. The stream is held by reference and
// must outlive the display.
CProgressDisplay::CProgressDisplay(std::ostream& err, bool bTerminal, std::string strWhat,
                                   int nBlockSize, int nStepBytes)
    : m_err(err), m_bTerminal(bTerminal), m_strWhat(std::move(strWhat)), m_nBlockSize(nBlockSize),
      m_nStepBytes(std::max(nStepBytes, 1)) {}

void CProgressDisplay::Start(int nTotalBytes, ProgressClock::time_point now, int nDoneBytes) {
    m_bStarted = true;
    m_nTotalBytes = nTotalBytes;
    m_nStartBytes = nDoneBytes;
    m_start = now;
    m_nLastStep = -1;
    Draw(nDoneBytes, now);
}

void CProgressDisplay::Update(int nBytes, ProgressClock::time_point now) {
    if (!m_bStarted) {
        return;
    }
    // Reaching the total draws whatever the interval or step, so the final state is shown. With
    // steps of 256 bytes, 300 bytes after a line at 100 go from step 0 to step 1 and print.
    if (m_bTerminal) {
        if (!m_bLineShown || now - m_lastDraw >= REDRAW_INTERVAL || nBytes >= m_nTotalBytes) {
            Draw(nBytes, now);
        }
    } else if (nBytes / m_nStepBytes > m_nLastStep || nBytes >= m_nTotalBytes) {
        Draw(nBytes, now);
    }
}

void CProgressDisplay::Hide() {
    if (m_bTerminal && m_bLineShown) {
        // Returns to the first column and erases to the end of the line, leaving the cursor where
        // a message can start.
        m_err << "\r\x1b[K" << std::flush;
        m_bLineShown = false;
    }
}

std::string CProgressDisplay::Describe(int nBytes, ProgressClock::time_point now) const {
    const CProgressFigures figures =
        ComputeProgressFigures(m_nStartBytes, nBytes, m_nTotalBytes, m_nBlockSize,
                               std::chrono::duration<double>(now - m_start).count());
    std::string strText;
    if (m_nBlockSize > 0) {
        strText += std::to_string(figures.nBlocks) + "/" + std::to_string(figures.nTotalBlocks) +
                   " blocks  ";
    }
    strText += std::to_string(nBytes) + "/" + std::to_string(m_nTotalBytes) + " bytes  " +
               std::to_string(figures.nPercent) + "%";
    if (figures.bDone) {
        strText += "  done in " + FormatDuration(figures.dSeconds);
    } else if (figures.dRate) {
        // Relies on the time left being set whenever the rate is.
        strText += "  " + FormatRate(*figures.dRate) + "  " +
                   FormatDuration(*figures.dSecondsLeft) + " left";
    }
    return strText;
}

void CProgressDisplay::Draw(int nBytes, ProgressClock::time_point now) {
    const std::string strText = Describe(nBytes, now);
    if (m_bTerminal) {
        // The product is formed in long long, since 100,000,000 bytes times 24 overflows a 32-bit
        // int. With 512 of 2048 bytes, 6 of the 24 cells are filled. Capping the bytes at the
        // total keeps the count of dots from going negative, and a total of 0 shows a full bar.
        const int nFilled =
            m_nTotalBytes > 0
                ? static_cast<int>(static_cast<long long>(std::min(nBytes, m_nTotalBytes)) *
                                   BAR_WIDTH / m_nTotalBytes)
                : BAR_WIDTH;
        // The erase comes after the text, to clear what a longer earlier line left behind.
        m_err << "\r" << m_strWhat << " [" << std::string(static_cast<std::size_t>(nFilled), '#')
              << std::string(static_cast<std::size_t>(BAR_WIDTH - nFilled), '.') << "] " << strText
              << "\x1b[K" << std::flush;
        m_bLineShown = true;
        m_lastDraw = now;
    } else {
        m_err << m_strWhat << ": " << strText << "\n" << std::flush;
        m_nLastStep = nBytes / m_nStepBytes;
    }
}
