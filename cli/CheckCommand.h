#pragma once
// `veltrin-cli check`: one request and an abort on an open line, to tell
// whether the loader answers, and if not, what is likely wrong with the
// cable, the speed or the machine.

#include "cli/Console.h"
#include "cli/EventLoop.h"
#include "cli/ExitCode.h"
#include "cli/WaitClock.h"
#include "rom/RomCatalog.h"
#include "serial/ModemLines.h"
#include "serial/SerialPort.h"

#include <string>

struct CCheckJob {
    std::string strDevice; // names the line in messages
    int nBaud = 9600;      // the speed set on this side
    // Time without a new line of the loader's answer that ends the wait; 0: wait forever.
    double dTimeoutSeconds = 10.0;
    // Bytes are taken from the port at most this often, so that a flood costs
    // a wake-up per interval rather than one per byte.
    std::chrono::microseconds takeInterval{1000};
    ModemLineReader readModemLines = ReadModemLines;
};

// Sends "ROM:0000", waits for the header and a few data lines, sends
// "ABORT" and waits for the loader's own. Success with the round trip and
// the character rate on the console's output; otherwise the diagnosis on its
// error stream, with NoAnswer, Garbled or Stalled. Time is clock's.
ExitCode RunCheck(CSerialPort& port, CEventLoop& loop, CConsole& console, const CCheckJob& job,
                  CWaitClock& clock = GetSteadyWaitClock());

// The diagnosis of a line on which nothing came back to the request for
// nCode within dTimeoutSeconds, the modem-status lines of port included.
std::string DescribeSilentLine(const CSerialPort& port, RomBlockCode nCode,
                               const std::string& strDevice, int nBaud, double dTimeoutSeconds,
                               const ModemLineReader& readModemLines = ReadModemLines);
