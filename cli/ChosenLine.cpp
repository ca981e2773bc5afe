#include "cli/ChosenLine.h"

#include "cli/CliLine.h"
#include "cli/LoaderCommands.h"
#include "serial/ComPortName.h"

std::optional<ExitCode> CChosenLine::Open(const CLineOptions& line, CConsole& console) {
    std::string strError;
    m_strDevice = line.strDevice;
    m_bFastLoader = line.bFastLoader;
    if (line.bSimulate) {
        m_simulated.emplace();
        // Paced only when asked: unpaced, a whole dump takes a second instead of minutes.
        if (!m_simulated->Start(line.romsDir,
                                line.bBaudGiven ? std::optional(line.nBaud) : std::nullopt,
                                strError)) {
            console.Message("virtual PC-8801: " + strError);
            return ExitCode::Device; // a bad --roms folder too: the machine cannot be used
        }
        m_strDevice = m_simulated->GetDevice();
    }
    m_port.m_hNotifyWnd = &m_loop;
    if (!OpenSerialLine(m_port, m_strDevice, line.nBaud, strError)) {
        console.Message(strError);
        return ExitCode::Device;
    }
    // Only now: a wrong device must not have emptied the trace file first.
    if (!line.traceFile.empty()) {
        if (!m_trace.Open(line.traceFile, strError)) {
            console.Message(strError);
            return ExitCode::File;
        }
        m_port.SetTrace(&m_trace);
    }
    return std::nullopt;
}

ExitCode CChosenLine::FinishTrace(ExitCode nCode, CConsole& console) const {
    const std::string strFailure = m_trace.GetFailure();
    if (strFailure.empty()) {
        return nCode;
    }
    console.Message(strFailure + "; the trace stopped there and is incomplete");
    return nCode == ExitCode::Success ? ExitCode::TraceIncomplete : nCode;
}

ExitCode CChosenLine::PrepareTarget(double dTimeoutSeconds, CConsole& console) {
    if (!m_simulated) {
        return ExitCode::Success;
    }
    const ExitCode nCode =
        SendLoader(m_port, m_loop, console, GetDeviceName(), dTimeoutSeconds, m_bFastLoader);
    return nCode == ExitCode::Success ? m_simulated->WaitUntilLoaderReady(m_loop, console) : nCode;
}

std::string CChosenLine::GetDeviceName() const {
    return m_simulated ? "virtual PC-8801 (" + m_strDevice + ")" : DescribeDevice(m_strDevice);
}
