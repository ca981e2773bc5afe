#pragma once
// The line that a command's options choose: a serial device, or the virtual
// PC-8801 started in this process, with the event loop the port reports to.

#include "cli/CliOptions.h"
#include "cli/Console.h"
#include "cli/EventLoop.h"
#include "cli/ExitCode.h"
#include "cli/SimulatedLine.h"
#include "serial/SerialPort.h"
#include "transfer/LineTrace.h"
#include "transfer/TracingSerialPort.h"

#include <optional>
#include <string>

// Members in this order: the port closes first, then the machine stops, and
// the loop outlives both (the port's threads report to it, and its signal
// mask must be in place before any thread starts).
class CChosenLine {
public:
    // Nothing when the line is open; the exit code after a failure, reported.
    std::optional<ExitCode> Open(const CLineOptions& line, CConsole& console);
    // With the virtual PC-8801: sends the loader and waits until it runs, as
    // a user does first at a real machine. Success at once otherwise.
    ExitCode PrepareTarget(double dTimeoutSeconds, CConsole& console);

    // After the command: a trace that could not be written whole is told
    // once, naming the file and the cause, and a success becomes
    // TraceIncomplete; nCode otherwise.
    ExitCode FinishTrace(ExitCode nCode, CConsole& console) const;

    // How messages name the line.
    std::string GetDeviceName() const;
    CEventLoop& GetLoop() { return m_loop; }
    CSerialPort& GetPort() { return m_port; }
    // The virtual PC-8801, or null on a serial device.
    const CSimulatedLine* GetSimulated() const { return m_simulated ? &*m_simulated : nullptr; }

private:
    CEventLoop m_loop;
    std::optional<CSimulatedLine> m_simulated;
    CLineTraceWriter m_trace;
    CTracingSerialPort m_port;
    std::string m_strDevice;
    bool m_bFastLoader = false; // the virtual PC-8801 is sent the fast loader
};
