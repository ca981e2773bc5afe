#include "cli/CheckCommand.h"

#include "cli/CliLine.h"
#include "cli/LinkDiagnosis.h"
#include "cli/LinkReport.h"
#include "cli/SendQueue.h"
#include "transfer/LineProtocol.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>

namespace {

using namespace std::chrono_literals;

// Once what came is not the loader's text, this much quiet ends the wait.
constexpr std::chrono::milliseconds OFF_TRACK_QUIET{500};
// Time for the last "ABORT" to go out before the port closes.
constexpr std::chrono::milliseconds ABORT_SEND_LIMIT{1000};
constexpr RomBlockCode CHECK_BLOCK = 0x0000;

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

void SendText(CSerialPort& port, const std::string& strText) {
    port.Send(strText.data(), static_cast<int>(strText.size()));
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

ExitCode RunCheck(CSerialPort& port, CEventLoop& loop, CConsole& console, const CCheckJob& job) {
    std::optional<LinkClock::duration> timeout;
    if (job.dTimeoutSeconds > 0) {
        timeout = std::chrono::milliseconds(std::llround(job.dTimeoutSeconds * 1000));
    }
    SendText(port, GetRequestLine(CHECK_BLOCK));
    CLinkExchange exchange(LinkClock::now());
    LinkClock::time_point lastActivity = LinkClock::now();
    std::optional<ExitCode> nEarlyEnd;
    while (!exchange.IsOver()) {
        const LinkClock::time_point now = LinkClock::now();
        std::optional<LinkClock::duration> limit = timeout;
        if (exchange.IsOffTrack()) {
            limit = std::min<LinkClock::duration>(limit.value_or(OFF_TRACK_QUIET), OFF_TRACK_QUIET);
        }
        if (limit && now >= lastActivity + *limit) {
            break; // the line has gone quiet
        }
        std::optional<std::chrono::milliseconds> wait;
        if (limit) {
            wait = std::chrono::ceil<std::chrono::milliseconds>(lastActivity + *limit - now);
        }
        const CLoopEvents events = loop.Wait(wait);
        if (events.bInterrupted) {
            console.Message("interrupted; ABORT sent");
            nEarlyEnd = ExitCode::Interrupted;
            break;
        }
        if (events.bSerialFailed) {
            const std::string strCause = port.GetFailure().strText;
            console.Message(strCause.empty() ? job.strDevice + ": the line failed" : strCause);
            nEarlyEnd = ExitCode::Device;
            break;
        }
        if (events.bSerialReceived) {
            ByteVector received;
            port.Receive(received);
            if (!received.empty()) {
                lastActivity = LinkClock::now();
                exchange.OnBytes(std::string_view(reinterpret_cast<const char*>(received.data()),
                                                  received.size()),
                                 lastActivity);
            }
        }
        if (exchange.WantsAbort()) {
            SendText(port, GetAbortLine());
            exchange.OnAbortSent();
        }
    }
    // The loader may still be sending the block: the "ABORT" sends it back to waiting.
    if (!exchange.IsAbortSent() && !exchange.IsOver() && nEarlyEnd != ExitCode::Device) {
        ReleaseOutputHold(port);
        SendText(port, GetAbortLine());
    }
    WaitUntilSent(port, loop, ABORT_SEND_LIMIT);
    if (nEarlyEnd) {
        return *nEarlyEnd;
    }

    const CLinkDiagnosis diagnosis = DiagnoseLink(exchange.GetObservation());
    CLinkReportContext context;
    context.strDevice = job.strDevice;
    context.strRequest = WithoutLineEnd(GetRequestLine(CHECK_BLOCK));
    context.nBaud = job.nBaud;
    context.dTimeoutSeconds = job.dTimeoutSeconds;
    if (diagnosis.nVerdict == LinkVerdict::NoAnswer) {
        context.modemLines = job.readModemLines(port.m_hComm);
    }
    std::string strReport = FormatLinkReport(diagnosis, context);
    if (diagnosis.nVerdict == LinkVerdict::Ok) {
        console.Out() << strReport;
        console.Out().flush();
    } else {
        strReport.pop_back(); // Message ends the line itself
        console.Message(strReport);
    }
    return GetVerdictCode(diagnosis.nVerdict);
}
