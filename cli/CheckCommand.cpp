#include "cli/CheckCommand.h"

#include "cli/ExchangeLoop.h"
#include "cli/LinkReport.h"
#include "cli/SendQueue.h"
#include "dump/LinkCheck.h"
#include "transfer/LineProtocol.h"

#include <algorithm>
#include <optional>
#include <ostream>

namespace {

// Time for the last "ABORT" to go out before the port closes.
constexpr std::chrono::milliseconds ABORT_SEND_LIMIT{1000};

std::string WithoutLineEnd(std::string strLine) {
    strLine.resize(strLine.size() - 2);
    return strLine;
}

ExitCode GetVerdictCode(LinkVerdict nVerdict) {
    switch (nVerdict) {
    case LinkVerdict::Ok:
        return ExitCode::Success;
    case LinkVerdict::NoAnswer:
        return ExitCode::NoAnswer;
    case LinkVerdict::Garbled:
        return ExitCode::Garbled;
    case LinkVerdict::Stalled:
        return ExitCode::Stalled;
    }
    return ExitCode::Transfer;
}

} // namespace

std::string DescribeSilentLine(const CSerialPort& port, RomBlockCode nCode,
                               const std::string& strDevice, int nBaud, double dTimeoutSeconds,
                               const ModemLineReader& readModemLines) {
    CLinkReportContext context;
    context.strDevice = strDevice;
    context.strRequest = WithoutLineEnd(GetRequestLine(nCode));
    context.nBaud = nBaud;
    context.dTimeoutSeconds = dTimeoutSeconds;
    context.modemLines = readModemLines(port.m_hComm);
    return FormatLinkReport(DiagnoseLink(CLinkObservation{}), context);
}

ExitCode RunCheck(CSerialPort& port, CEventLoop& loop, CConsole& console, const CCheckJob& job,
                  CWaitClock& clock) {
    CLinkCheckSettings settings;
    settings.dTimeoutSeconds = job.dTimeoutSeconds;
    settings.readModemLines = job.readModemLines;
    CLinkCheck check(port, settings);
    RunLineExchange(check, loop, clock, job.takeInterval);
    const CLinkCheckResult& result = check.GetResult();
    if (result.nEnd == LinkCheckEnd::PortFailed) {
        const std::string strCause = port.GetFailure().strText;
        console.Message(strCause.empty() ? job.strDevice + ": the line failed" : strCause);
    }
    const bool bSent = WaitUntilSent(port, loop, ABORT_SEND_LIMIT);
    if (result.nEnd == LinkCheckEnd::Cancelled) {
        console.Message(bSent ? "interrupted; ABORT sent"
                              : "interrupted; ABORT could not be sent (the line holds our output: "
                                "XOFF from the PC-8801?)");
        return ExitCode::Interrupted;
    }
    if (result.nEnd == LinkCheckEnd::PortFailed) {
        return ExitCode::Device;
    }

    CLinkReportContext context;
    context.strDevice = job.strDevice;
    context.strRequest = WithoutLineEnd(GetRequestLine(LINK_CHECK_BLOCK));
    context.nBaud = job.nBaud;
    context.dTimeoutSeconds = job.dTimeoutSeconds;
    context.modemLines = result.modemLines;
    std::string strReport = FormatLinkReport(result.diagnosis, context);
    if (result.diagnosis.nVerdict == LinkVerdict::Ok) {
        console.Out() << strReport;
        console.Out().flush();
    } else {
        strReport.pop_back(); // Message ends the line itself
        console.Message(strReport);
    }
    return GetVerdictCode(result.diagnosis.nVerdict);
}
