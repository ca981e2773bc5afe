#pragma once
// The words the desktop application shows when a link check is over, the
// same in both of its forms: the verdict, the likely causes in the order the
// command-line program gives them, the modem lines as read, the round trip
// and the character rate against what the speed allows. UTF-8.

#include "dump/LinkCheck.h"

#include <string>

struct CLinkReportTextContext {
    int nBaud = 9600;           // the speed the line was opened at
    double dTimeoutSeconds = 0; // the silence that ends the check
    std::string strPortCause;   // the port's failure text, for a check the port ended
};

// Several lines, the verdict first; empty for a check the user cancelled.
std::string FormatLinkReportText(const CLinkCheckResult& result,
                                 const CLinkReportTextContext& context);
