#pragma once
// `veltrin-cli receive`: the ROM-receive command run to its end on an open
// line, with retries, a time-out on silence, and Ctrl-C as the Cancel.

#include "cli/Console.h"
#include "cli/EventLoop.h"
#include "cli/ExitCode.h"
#include "cli/WaitClock.h"
#include "dump/LineSettling.h"
#include "rom/RomFileSet.h"
#include "rom/VeltrinDoc.h"
#include "serial/SerialPort.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct CReceiveJob {
    std::vector<RomFileType> fileTypes; // in the order they are written
    std::string strDevice;              // names the line in messages
    int nBaud = 9600;                   // the speed set on this side, for the diagnosis
    int nRetries = 3;
    bool bVerify = false;
    double dTimeoutSeconds = 10.0; // time without a new byte of the block that fails it; 0: none
    std::chrono::milliseconds quietTime = GetQuietTime(9600);
    std::chrono::milliseconds settleLimit = GetSettleLimit(9600);
    // Bytes are taken from the port at most this often: a target that sends a
    // line at a time would otherwise cost a wake-up per line. Well inside the
    // loader's 5 ms from its checksum line to the next request.
    std::chrono::microseconds takeInterval{1000};
    // False: the files are not the output (a MAME set is written from the blocks).
    bool bListFiles = true;
    // Keeps the blocks stored so far (the block journal); none: nothing kept.
    std::function<void()> fnKeepBlocks;
};

// Receives the blocks of job's files that doc lacks, over port, whose
// notifications go to loop; writes the files into doc's output directory and
// lists them on the console's output, one line each with size, CRC32 and
// SHA-1. Blocks stay in doc whatever the outcome.
// Time is clock's.
ExitCode RunReceive(CVeltrinDoc& doc, CSerialPort& port, CEventLoop& loop, CConsole& console,
                    const CReceiveJob& job, CWaitClock& clock = GetSteadyWaitClock());
