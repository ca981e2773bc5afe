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

ExitCode RunCheck(CSerialPort& port, CEventLoop& loop, CConsole& console, const CCheckJob& job,
                  CWaitClock& clock) {
    using Clock = CWaitClock::Clock;
    std::optional<Clock::duration> timeout;
    if (job.dTimeoutSeconds > 0) {
        timeout = std::chrono::milliseconds(std::llround(job.dTimeoutSeconds * 1000));
    }
    SendText(port, GetRequestLine(CHECK_BLOCK));
    CLinkExchange exchange(clock.Now());
    // Only a new line of the loader's answer holds the time-out off: a flood,
    // a wrong device's text or a trickle of bytes must not keep the check going.
    Clock::time_point lastProgress = clock.Now();
    Clock::time_point lastByte = lastProgress;
    Clock::time_point lastTake = lastProgress;
    int nProgress = 0;
    std::optional<ExitCode> nEarlyEnd;
    while (!exchange.IsOver()) {
        std::optional<Clock::time_point> deadline;
        if (timeout) {
            deadline = lastProgress + *timeout;
        }
        if (exchange.IsOffTrack()) {
            deadline =
                std::min(deadline.value_or(Clock::time_point::max()), lastByte + OFF_TRACK_QUIET);
        }
        const Clock::time_point now = clock.Now();
        if (deadline && now >= *deadline) {
            break;
        }
        std::optional<std::chrono::milliseconds> wait;
        if (deadline) {
            wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now);
        }
        const CLoopEvents events = clock.Wait(loop, wait);
        if (events.bInterrupted) {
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
            clock.SleepUntil(lastTake + job.takeInterval);
            lastTake = clock.Now();
            ByteVector received;
            port.Receive(received);
            if (!received.empty()) {
                lastByte = lastTake;
                exchange.OnBytes(std::string_view(reinterpret_cast<const char*>(received.data()),
                                                  received.size()),
                                 lastByte);
                if (exchange.GetProgress() != nProgress) {
                    nProgress = exchange.GetProgress();
                    lastProgress = lastByte;
                }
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
    const bool bSent = WaitUntilSent(port, loop, ABORT_SEND_LIMIT);
    if (nEarlyEnd == ExitCode::Interrupted) {
        console.Message(bSent ? "interrupted; ABORT sent"
                              : "interrupted; ABORT could not be sent (the line holds our output: "
                                "XOFF from the PC-8801?)");
    }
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
