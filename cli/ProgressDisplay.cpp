#include "cli/ProgressDisplay.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace {

constexpr int BAR_WIDTH = 24;
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);
// Below this the rate is mostly the time to the first answer, not the line's speed.
constexpr double MIN_RATE_SECONDS = 0.5;

} // namespace

std::string FormatRate(double dBytesPerSecond) {
    char text[32];
    if (dBytesPerSecond < 1024) {
        std::snprintf(text, sizeof(text), "%.0f B/s", dBytesPerSecond);
    } else if (dBytesPerSecond < 10 * 1024) {
        std::snprintf(text, sizeof(text), "%.1f KB/s", dBytesPerSecond / 1024);
    } else {
        std::snprintf(text, sizeof(text), "%.0f KB/s", dBytesPerSecond / 1024);
    }
    return text;
}

std::string FormatDuration(double dSeconds) {
    const long long nTotal = std::max(0LL, static_cast<long long>(dSeconds + 0.5));
    const long long nHours = nTotal / 3600;
    const long long nMinutes = nTotal / 60 % 60;
    const long long nSeconds = nTotal % 60;
    char text[32];
    if (nHours > 0) {
        std::snprintf(text, sizeof(text), "%lld:%02lld:%02lld", nHours, nMinutes, nSeconds);
    } else {
        std::snprintf(text, sizeof(text), "%lld:%02lld", nMinutes, nSeconds);
    }
    return text;
}

std::string FormatSeconds(double dSeconds) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g s", dSeconds);
    return text;
}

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
        m_err << "\r\x1b[K" << std::flush;
        m_bLineShown = false;
    }
}

std::string CProgressDisplay::Describe(int nBytes, ProgressClock::time_point now) const {
    std::string strText;
    if (m_nBlockSize > 0) {
        strText += std::to_string(nBytes / m_nBlockSize) + "/" +
                   std::to_string(m_nTotalBytes / m_nBlockSize) + " blocks  ";
    }
    const long long nPercent =
        m_nTotalBytes > 0 ? static_cast<long long>(nBytes) * 100 / m_nTotalBytes : 100;
    strText += std::to_string(nBytes) + "/" + std::to_string(m_nTotalBytes) + " bytes  " +
               std::to_string(nPercent) + "%";
    const double dSeconds = std::chrono::duration<double>(now - m_start).count();
    if (nBytes >= m_nTotalBytes) {
        strText += "  done in " + FormatDuration(dSeconds);
    } else if (dSeconds >= MIN_RATE_SECONDS && nBytes > m_nStartBytes) {
        const double dRate = (nBytes - m_nStartBytes) / dSeconds;
        strText += "  " + FormatRate(dRate) + "  " +
                   FormatDuration((m_nTotalBytes - nBytes) / dRate) + " left";
    }
    return strText;
}

void CProgressDisplay::Draw(int nBytes, ProgressClock::time_point now) {
    const std::string strText = Describe(nBytes, now);
    if (m_bTerminal) {
        const int nFilled =
            m_nTotalBytes > 0
                ? static_cast<int>(static_cast<long long>(std::min(nBytes, m_nTotalBytes)) *
                                   BAR_WIDTH / m_nTotalBytes)
                : BAR_WIDTH;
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
