/*
 * Turns the result of a link check into the text the user reads when it is over.
 * FormatLinkReportText looks first at how the check ended and reads the diagnosis only when there
 * is one, then hands it to the formatter for its verdict. Those formatters build the text from
 * string table entries, mostly through Line, which ends each entry with a newline. Nothing is kept
 * between calls: the figures come from the observation, and the speed and timeout from the
 * context, which must hold the values the check really ran with.
 */
#include "desktop/LinkReportText.h"

#include "res/Resource.h"
#include "res/StringTable.h"
#include "transfer/LineProtocol.h"
#include "transfer/TransferController.h"

#include <cstdio>
#include <initializer_list>
#include <iomanip>
#include <sstream>

namespace {

// A number with nDecimals places: "42.5", "1067".
std::string Fixed(double dValue, int nDecimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(nDecimals) << dValue;
    return text.str();
}

// "10", "0.5": the figure of a silence in seconds.
std::string Seconds(double dSeconds) {
    char text[32];
    // %g drops trailing zeros, so 10.0 gives "10" and 0.5 gives "0.5". It keeps six significant
    // digits, which fits the buffer with plenty to spare.
    std::snprintf(text, sizeof(text), "%g", dSeconds);
    return text;
}

std::string Count(std::size_t n) {
    return std::to_string(n);
}

// A text and its line end. A blank line before one is appended on its own:
// "\n" + a temporary string trips a false -Wrestrict in mingw's GCC 12.
std::string Line(int nId, std::initializer_list<std::string> args = {}) {
    return FormatResString(nId, args) + "\n";
}

// "ROM:0000", as the request goes out without its line end.
std::string GetRequestText() {
    std::string strLine = GetRequestLine(LINK_CHECK_BLOCK);
    // Cuts the two characters of the line end. The request line must be at least that long, or the
    // unsigned subtraction would wrap round.
    strLine.resize(strLine.size() - 2);
    return strLine;
}

std::string FormatOk(const CLinkDiagnosis& d, const CLinkReportTextContext& c) {
    const CLinkObservation& o = d.observation;
    std::string text = Line(IDS_LINK_OK) +
                       Line(o.bWholeBlock ? IDS_LINK_OK_WHOLE_BLOCK : IDS_LINK_OK_ABORT_ANSWERED,
                            {GetRequestText()});
    // An exchange without a measured round trip is shown as 0.0 ms.
    const double dRoundTripMs =
        std::chrono::duration<double, std::milli>(o.roundTrip.value_or(LinkClock::duration{}))
            .count();
    text += "\n";
    text += Line(IDS_LINK_ROUND_TRIP, {Fixed(dRoundTripMs, 1)});
    const double dAllowed = GetLineCharRate(c.nBaud);
    const std::string strAllowed =
        FormatResString(IDS_LINK_RATE_ALLOWED, {std::to_string(c.nBaud), Fixed(dAllowed, 0)});
    const std::string strLines =
        FormatResString(IDS_LINK_LINES_AFTER_HEADER, {std::to_string(o.nLinesAfterHeader)});
    // A good link can still lack a measured rate. The line count and the allowed rate are given
    // even so, but the percentage and the test for too high a rate need the measurement and are
    // skipped.
    if (!d.dCharsPerSecond) {
        return text + Line(IDS_LINK_RATE_UNMEASURED, {strLines, strAllowed});
    }
    // The last figure is the share of the allowed rate in per cent: 480 characters per second
    // measured where 960 are allowed gives 50.
    text += Line(IDS_LINK_RATE, {strLines, Fixed(*d.dCharsPerSecond, 0), strAllowed,
                                 Fixed(*d.dCharsPerSecond * 100.0 / dAllowed, 0)});
    // Half as much again as the speed allows is tolerated before the extra line appears: with 960
    // allowed, 1440 passes and 1441 does not.
    if (*d.dCharsPerSecond > dAllowed * 1.5) {
        text += Line(IDS_LINK_RATE_TOO_FAST);
    }
    return text;
}

std::string OnOff(bool bOn) {
    return FormatResString(bOn ? IDS_LINK_ON : IDS_LINK_OFF);
}

// A pseudo-terminal has no modem lines: nothing is said of them there.
std::string DescribeModemLines(const std::optional<CModemLineReading>& reading) {
    // A real port whose lines could not be read is not dropped here; it goes on to the line that
    // names the cause.
    if (!reading || (!reading->lines && reading->bPseudoTerminal)) {
        return {};
    }
    std::string text = "\n";
    text += Line(IDS_LINK_MODEM_LINES);
    if (!reading->lines) {
        return text + Line(IDS_LINK_MODEM_UNREADABLE, {reading->strCause});
    }
    const CModemLines& l = *reading->lines;
    text += Line(IDS_LINK_MODEM_STATE,
                 {OnOff(l.bCts), OnOff(l.bDsr), OnOff(l.bDcd), OnOff(l.bRts), OnOff(l.bDtr)});
    // Only the three inputs decide what is said next; RTS and DTR appear in the state line above
    // and nowhere else.
    if (!l.bCts && !l.bDsr && !l.bDcd) {
        return text + Line(IDS_LINK_MODEM_ALL_OFF);
    }
    if (l.bCts && l.bDsr && l.bDcd) {
        return text + Line(IDS_LINK_MODEM_ALL_ON);
    }
    // The two returns above leave only mixed states here. CTS gets a line either way, while DSR
    // and DCD are named only if off: CTS on, DSR off and DCD on gives the CTS line and one naming
    // "DSR".
    text += Line(l.bCts ? IDS_LINK_CTS_ON : IDS_LINK_CTS_OFF);
    if (!l.bDsr || !l.bDcd) {
        const std::string strOff = !l.bDsr && !l.bDcd ? FormatResString(IDS_LINK_DSR_AND_DCD)
                                   : !l.bDsr          ? "DSR"
                                                      : "DCD";
        text += Line(IDS_LINK_DTR_MISSING, {strOff});
    }
    return text;
}

std::string FormatNoAnswer(const CLinkReportTextContext& c,
                           const std::optional<CModemLineReading>& modemLines) {
    std::string text =
        Line(IDS_LINK_NO_ANSWER, {GetRequestText(), Seconds(c.dTimeoutSeconds)}) + "\n";
    text += Line(IDS_LINK_LIKELY_CAUSES) + Line(IDS_LINK_CAUSE_LOADER) +
            Line(IDS_LINK_CAUSE_HANDSHAKE) + Line(IDS_LINK_CAUSE_TXD_RXD) +
            Line(IDS_LINK_CAUSE_SPEED, {std::to_string(c.nBaud)});
    // The modem lines come last and bring their own blank line, so an empty description leaves no
    // gap.
    return text + DescribeModemLines(modemLines);
}

std::string FormatGarbled(const CLinkDiagnosis& d, const CLinkReportTextContext& c) {
    const CLinkObservation& o = d.observation;
    std::string text = Line(IDS_LINK_GARBLED, {GetRequestText()}) + "\n";
    // No line end yet: the count of wrong characters may follow on the same line, and the newline
    // after it serves both cases.
    text += FormatResString(IDS_LINK_RECEIVED,
                            {Count(o.nBytes), Count(o.nTopBitSet), Count(o.nNonPrintable)});
    if (o.nRightLengthWrong > 0) {
        text += FormatResString(IDS_LINK_WRONG_CHARS,
                                {Count(static_cast<std::size_t>(o.nRightLengthWrong))});
    }
    text += "\n";
    text += Line(IDS_LINK_LAST_BYTES, {QuoteBytes(o.strLastBytes)}) + "\n";
    if (o.bHeader) {
        text += Line(IDS_LINK_BAD_AFTER_HEADER, {Count(static_cast<std::size_t>(o.nBadLines))});
    }
    const std::string strBaud = std::to_string(c.nBaud);
    return text + Line(d.nGarbleCause == GarbleCause::DataBitsDiffer ? IDS_LINK_DATA_BITS
                                                                     : IDS_LINK_SPEED_DIFFERS,
                       {strBaud});
}

std::string FormatStalled(const CLinkDiagnosis& d, const CLinkReportTextContext& c) {
    const CLinkObservation& o = d.observation;
    // Progress is told in data lines once the header has come. Before that there are no data lines
    // to count, so the raw bytes are given.
    const std::string strCame =
        o.bHeader ? FormatResString(IDS_LINK_STALLED_IN_DATA,
                                    {Count(static_cast<std::size_t>(o.nDataLines))})
                  : FormatResString(IDS_LINK_STALLED_IN_HEADER, {Count(o.nBytes)});
    return Line(IDS_LINK_STALLED) +
           Line(IDS_LINK_STALLED_WAITED, {strCame, Seconds(c.dTimeoutSeconds)}) + "\n" +
           Line(IDS_LINK_LAST_BYTES, {QuoteBytes(o.strLastBytes)}) + "\n" +
           Line(IDS_LINK_STALLED_CAUSE);
}

} // namespace

std::string FormatLinkReportText(const CLinkCheckResult& result,
                                 const CLinkReportTextContext& context) {
    switch (result.nEnd) {
    case LinkCheckEnd::Cancelled:
        // An empty text tells the caller to show no message at all.
        return {};
    case LinkCheckEnd::PortFailed:
        // The port's own words go on a second line, and only if there are any, so that the message
        // does not end in an empty line.
        return context.strPortCause.empty()
                   ? LoadResString(IDS_PORT_FAILED)
                   : LoadResString(IDS_PORT_FAILED) + ("\n" + context.strPortCause);
    case LinkCheckEnd::Diagnosed:
        break;
    }
    switch (result.diagnosis.nVerdict) {
    case LinkVerdict::Ok:
        return FormatOk(result.diagnosis, context);
    case LinkVerdict::NoAnswer:
        return FormatNoAnswer(context, result.modemLines);
    case LinkVerdict::Garbled:
        return FormatGarbled(result.diagnosis, context);
    case LinkVerdict::Stalled:
        return FormatStalled(result.diagnosis, context);
    }
    return {};
}
