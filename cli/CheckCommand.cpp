#include "cli/CheckCommand.h"

#include "cli/CountText.h"
#include "cli/ExchangeLoop.h"
#include "cli/LinkReport.h"
#include "cli/SendQueue.h"
#include "dump/LinkCheck.h"
#include "transfer/LineProtocol.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>

namespace {

// Time for the last "ABORT" to go out before the port closes.
constexpr std::chrono::milliseconds ABORT_SEND_LIMIT{1000};

std::string WithoutLineEnd(std::string strLine) {
    strLine.resize(strLine.size() - 2);
    return strLine;
}

// What the wait has brought: "nothing yet", "12 bytes: the header, 2 data lines".
std::string DescribeSoFar(const CLinkObservation& o) {
    if (o.nBytes == 0) {
        return "nothing yet";
    }
    std::string text = CountText(static_cast<long long>(o.nBytes), "byte", "bytes");
    if (o.bHeader) {
        text += ": the header, " + CountText(o.nDataLines, "data line", "data lines");
    }
    return text;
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
    const CWaitClock::Clock::time_point start = clock.Now();
    std::function<void()> fnShowWait;
    if (console.IsTerminal()) {
        fnShowWait = [&] {
            console.ShowStatus(
                "check: waiting for the answer to " +
                WithoutLineEnd(GetRequestLine(LINK_CHECK_BLOCK)) + "  " +
                FormatDuration(std::chrono::duration<double>(clock.Now() - start).count()) + "  " +
                DescribeSoFar(check.GetObservation()));
        };
    }
    RunLineExchange(check, loop, clock, job.takeInterval, fnShowWait);
    console.HideStatus();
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
