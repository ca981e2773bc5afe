#include "transfer/ProgressFigures.h"

#include <algorithm>
#include <cstdio>

namespace {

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

CProgressFigures ComputeProgressFigures(int nKeptBytes, int nBytes, int nTotalBytes, int nBlockSize,
                                        double dSeconds) {
    CProgressFigures figures;
    figures.nBytes = nBytes;
    figures.nTotalBytes = nTotalBytes;
    if (nBlockSize > 0) {
        figures.nBlocks = nBytes / nBlockSize;
        figures.nTotalBlocks = nTotalBytes / nBlockSize;
    }
    figures.nPercent = nTotalBytes > 0 ? static_cast<long long>(nBytes) * 100 / nTotalBytes : 100;
    figures.dSeconds = dSeconds;
    figures.bDone = nBytes >= nTotalBytes;
    const int nRunBytes = nBytes - nKeptBytes;
    if (!figures.bDone && dSeconds >= MIN_RATE_SECONDS && nRunBytes > 0) {
        figures.dRate = nRunBytes / dSeconds;
        figures.dSecondsLeft = (nTotalBytes - nBytes) / *figures.dRate;
    }
    return figures;
}
