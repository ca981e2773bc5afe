#include "cli/LinkReport.h"

#include "cli/CountText.h"

#include <cstdio>
#include <iomanip>
#include <sstream>

namespace {

constexpr const char* ECHO_ADVICE =
    "A loopback plug, or a device or adapter that echoes what it is sent, is on this line, "
    "not the PC-8801's loader (which follows its header with data lines at once): check "
    "which device this is and that the cable goes to the machine.";

std::string FormatSecondsText(double dSeconds) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g s", dSeconds);
    return text;
}

// A number with nDecimals places: "42.5", "1067".
std::string Fixed(double dValue, int nDecimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(nDecimals) << dValue;
    return text.str();
}

std::string FormatOk(const CLinkDiagnosis& d, const CLinkReportContext& c) {
    const CLinkObservation& o = d.observation;
    const double dRoundTripMs =
        std::chrono::duration<double, std::milli>(o.roundTrip.value_or(LinkClock::duration{}))
            .count();
    const double dAllowed = GetLineCharRate(c.nBaud);
    const std::string strAllowed =
        std::to_string(c.nBaud) + " bit/s allows " + Fixed(dAllowed, 0) + " characters/s";
    std::string text = c.strDevice + ": the link works: the loader answered " + c.strRequest +
                       (o.bWholeBlock ? " and sent the whole block before the ABORT reached it.\n"
                                      : " and then answered the ABORT.\n");
    text += "  round trip, request to header: " + Fixed(dRoundTripMs, 1) + " ms\n";
    const std::string strLines = CountText(o.nLinesAfterHeader, "line", "lines");
    if (!d.dCharsPerSecond) {
        text += "  character rate: the " + strLines +
                " after the header came too close together to be timed; " + strAllowed + "\n";
        return text;
    }
    text += "  character rate over the " + strLines +
            " after the header: " + Fixed(*d.dCharsPerSecond, 0) + " characters/s; " + strAllowed +
            " (" + Fixed(*d.dCharsPerSecond * 100.0 / dAllowed, 0) + " %)\n";
    if (*d.dCharsPerSecond > dAllowed * 1.5) {
        text += "  (faster than the speed allows: this line is not paced like a serial line)\n";
    }
    return text;
}

std::string DescribeModemLines(const std::optional<CModemLineReading>& reading) {
    if (!reading) {
        return {};
    }
    std::string text = "The PC's modem-status lines:\n";
    if (!reading->lines) {
        if (reading->bPseudoTerminal) {
            return text + "  CTS, DSR, DCD: cannot be read on a pseudo-terminal, which has no "
                          "modem lines.\n";
        }
        return text + "  CTS, DSR, DCD: cannot be read on this device (" + reading->strCause +
               ").\n";
    }
    const CModemLines& l = *reading->lines;
    const auto onOff = [](bool bOn) { return bOn ? "on" : "off"; };
    text += std::string("  CTS ") + onOff(l.bCts) + ", DSR " + onOff(l.bDsr) + ", DCD " +
            onOff(l.bDcd) + " (this PC drives RTS " + onOff(l.bRts) + ", DTR " + onOff(l.bDtr) +
            ")\n";
    if (!l.bCts && !l.bDsr && !l.bDcd) {
        return text + "  All low: nothing on the other end drives them. The machine is off, the "
                      "cable is loose, or its handshake lines are not wired: check the cable's "
                      "handshake wiring.\n";
    }
    if (l.bCts && l.bDsr && l.bDcd) {
        return text + "  All high: the other end drives them (or the cable loops them back): "
                      "the handshake side looks right; look at the loader and at TXD/RXD.\n";
    }
    if (!l.bCts) {
        text += "  CTS low: the machine's RTS does not reach this PC. A cable wired the same "
                "way back does not give the machine its CTS either, and then it never sends.\n";
    } else {
        text += "  CTS high: the machine's RTS reaches this PC.\n";
    }
    if (!l.bDsr || !l.bDcd) {
        text += std::string("  ") +
                (!l.bDsr && !l.bDcd ? "DSR and DCD"
                 : !l.bDsr          ? "DSR"
                                    : "DCD") +
                " low: the machine's DTR does not reach it; the cable does not carry or cross "
                "that pair.\n";
    }
    return text;
}

std::string FormatNoAnswer(const CLinkReportContext& c) {
    std::string text = c.strDevice + ": no answer to " + c.strRequest + " within " +
                       FormatSecondsText(c.dTimeoutSeconds) + ".\n";
    text += "Likely causes, the most likely first:\n"
            "  1. The loader is not running, or the machine still shows \"Initializing...\": "
            "wait for its three beeps and \"Waiting...\" (or send it again with send-loader "
            "and RUN it).\n"
            "  2. The cable's handshake lines are not crossed (RTS to CTS, DTR to DSR and DCD), "
            "so the machine never sends.\n"
            "  3. TXD and RXD are not crossed: use a null-modem (cross) cable.\n"
            "  4. The speeds differ, so the machine did not understand the request: this PC "
            "runs at " +
            std::to_string(c.nBaud) + " bit/s; compare it with the machine's RS-232C setting.\n";
    return text + DescribeModemLines(c.modemLines);
}

std::string FormatEchoed(const CLinkDiagnosis& d, const CLinkReportContext& c) {
    return c.strDevice +
           ": only our own request came back: " + QuoteBytes(d.observation.strLastBytes) +
           ", and nothing after it.\n  " + std::string(ECHO_ADVICE) + "\n";
}

std::string FormatGarbled(const CLinkDiagnosis& d, const CLinkReportContext& c) {
    const CLinkObservation& o = d.observation;
    if (d.nGarbleCause == GarbleCause::OwnRequestEchoed) {
        return FormatEchoed(d, c);
    }
    std::string text =
        c.strDevice + ": bytes came back, but not the expected line " + c.strRequest + ".\n";
    text += "  received " + CountText(static_cast<long long>(o.nBytes), "byte", "bytes") + ": " +
            std::to_string(o.nTopBitSet) + " with the top bit set, " +
            std::to_string(o.nNonPrintable) + " outside printable ASCII";
    if (o.nRightLengthWrong > 0) {
        text += ", " + CountText(o.nRightLengthWrong, "line", "lines") +
                " of the right length with wrong characters";
    }
    text += "\n  last bytes: " + QuoteBytes(o.strLastBytes) + "\n";
    if (o.bHeader) {
        text += "  The header came right, then " +
                CountText(o.nBadLines, "line came", "lines came") +
                " damaged: noise on the line, or a speed at the edge of what the two sides "
                "tolerate.\n";
    }
    const std::string strSpeed = std::to_string(c.nBaud) + " bit/s";
    if (d.nGarbleCause == GarbleCause::DataBitsDiffer) {
        text += "  7/8 data bits differ: the bytes are the loader's text with an 8th bit set. "
                "This PC is set to " +
                strSpeed +
                ", 7 data bits, no parity, 1 stop bit; compare it with the machine's RS-232C "
                "setting (a USB adapter that cannot do 7 data bits does this too).\n";
    } else {
        text += "  The speeds probably differ: this PC is set to " + strSpeed +
                ". Compare it with the machine's RS-232C setting and give the same to --baud.\n";
    }
    return text;
}

std::string FormatStalled(const CLinkDiagnosis& d, const CLinkReportContext& c) {
    const CLinkObservation& o = d.observation;
    std::string text = c.strDevice + ": the line stalled part-way: ";
    text += o.bHeader ? "after the header and " + CountText(o.nDataLines, "data line", "data lines")
                      : "after " + CountText(static_cast<long long>(o.nBytes), "byte", "bytes") +
                            " of the header";
    text += ", no further line came for " + FormatSecondsText(c.dTimeoutSeconds) + ".\n";
    text += "  last bytes seen: " + QuoteBytes(o.strLastBytes) + "\n";
    text += "  The machine stopped sending: an XOFF holds it, ESC or STOP was pressed there, or "
            "the loader stopped. Look at its screen.\n";
    return text;
}

} // namespace

std::string DescribeAnswerFault(const CLinkDiagnosis& d, int nBaud) {
    const CLinkObservation& o = d.observation;
    const std::string strSpeed = std::to_string(nBaud) + " bit/s";
    switch (d.nVerdict) {
    case LinkVerdict::Ok:
        return {};
    case LinkVerdict::NoAnswer:
        return "not a byte came back";
    case LinkVerdict::Garbled:
        if (d.nGarbleCause == GarbleCause::OwnRequestEchoed) {
            return "only our own request came back (a loopback plug or an echoing device, not "
                   "the loader)";
        }
        if (o.bHeader) {
            return "the header came right, then a damaged line (noise on the line)";
        }
        return "bytes came back, but not the loader's lines (" +
               CountText(static_cast<long long>(o.nBytes), "byte", "bytes") + ", last " +
               QuoteBytes(o.strLastBytes) + "): " +
               (d.nGarbleCause == GarbleCause::DataBitsDiffer
                    ? "7/8 data bits differ (this PC uses 7 data bits, no parity, 1 stop bit)"
                    : "the speeds probably differ (this PC is set to " + strSpeed +
                          "; compare the machine's RS-232C setting)");
    case LinkVerdict::Stalled:
        return "the answer stalled part-way, " +
               (o.bHeader
                    ? "after the header and " + CountText(o.nDataLines, "data line", "data lines")
                    : "after " + CountText(static_cast<long long>(o.nBytes), "byte", "bytes") +
                          " of the header") +
               " (the machine stopped sending: look at its screen)";
    }
    return {};
}

std::string FormatLinkReport(const CLinkDiagnosis& diagnosis, const CLinkReportContext& context) {
    switch (diagnosis.nVerdict) {
    case LinkVerdict::Ok:
        return FormatOk(diagnosis, context);
    case LinkVerdict::NoAnswer:
        return FormatNoAnswer(context);
    case LinkVerdict::Garbled:
        return FormatGarbled(diagnosis, context);
    case LinkVerdict::Stalled:
        return FormatStalled(diagnosis, context);
    }
    return {};
}
