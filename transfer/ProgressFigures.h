#pragma once
// The figures of a long transfer's progress, as every front end shows them:
// blocks and bytes done of the whole, the per cent, the rate and the time
// left. Free of any toolkit and of any clock: the caller hands in the time
// since the transfer began.

#include <optional>
#include <string>

// "512 B/s", "1.2 KB/s", "34 KB/s" (1 KB = 1024 bytes).
std::string FormatRate(double dBytesPerSecond);
// "0:07", "12:34", "1:02:03".
std::string FormatDuration(double dSeconds);
// A time-out as given on the command line: "10 s", "0.5 s".
std::string FormatSeconds(double dSeconds);

struct CProgressFigures {
    int nBytes = 0;      // done of the whole, the part kept before this run included
    int nTotalBytes = 0; // the whole
    int nBlocks = 0;     // nBytes in whole blocks; 0 without a block size
    int nTotalBlocks = 0;
    long long nPercent = 0;
    double dSeconds = 0; // since this run began
    bool bDone = false;
    // Once this run has carried enough to tell: its bytes per second and the
    // seconds the rest takes at that rate.
    std::optional<double> dRate;
    std::optional<double> dSecondsLeft;
};

// nBytes of nTotalBytes done after dSeconds, of which nKeptBytes were done
// before this run began and count as done but not towards the rate.
// nBlockSize 0 counts no blocks.
CProgressFigures ComputeProgressFigures(int nKeptBytes, int nBytes, int nTotalBytes, int nBlockSize,
                                        double dSeconds);
