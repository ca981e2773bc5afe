#pragma once
// The words `veltrin-cli check` (and a receive that heard nothing) says about
// a link diagnosis: what happened, what it usually means, and what to try.

#include "dump/LinkDiagnosis.h"
#include "serial/ModemLines.h"

#include <optional>
#include <string>

struct CLinkReportContext {
    std::string strDevice;      // names the line
    std::string strRequest;     // the request without CR LF: "ROM:0000"
    int nBaud = 9600;           // the speed set on this side
    double dTimeoutSeconds = 0; // the silence that ended the wait
    // The PC's modem-status lines when nothing came back; read by the caller.
    std::optional<CModemLineReading> modemLines;
};

// What went wrong with a receive's answer, as a phrase for a retry message:
// "the speeds probably differ (...)". Empty for an answer that was right.
std::string DescribeAnswerFault(const CLinkDiagnosis& diagnosis, int nBaud);

// Several lines, the first naming the device and the verdict.
std::string FormatLinkReport(const CLinkDiagnosis& diagnosis, const CLinkReportContext& context);
