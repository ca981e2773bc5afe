/*
 * Lists the serial ports and prints each as indented text or as one object of a JSON array.
 * ListPorts runs the scan once and hands each port to PrintText or PrintJson, which write to the
 * console's output stream. Both take their warnings from GetPortWarnings, so the two forms report
 * the same troubles. Facts that are not known are left out of the text but appear as null in the
 * JSON.
 */
#include "cli/PortsCommand.h"

#include "cli/AdapterWarning.h"
#include "serial/AccessAdvice.h"

#include <cstdio>
#include <ostream>

namespace {

// Quotes the text for JSON, escaping the quote, the backslash and bytes below 0x20. Bytes from
// 0x80 up pass unchanged, so the result is valid UTF-8 only if the input is.
std::string JsonString(const std::string& strText) {
    std::string json = "\"";
    for (const char ch : strText) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test
        // below 0x20 as a control character.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            json += '\\';
            json += ch;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
            json += escaped;
        } else {
            json += ch;
        }
    }
    return json + "\"";
}

// An empty text is null: the fact is not known.
std::string JsonText(const std::string& strText) {
    return strText.empty() ? "null" : JsonString(strText);
}

// Pads to four digits, so 0x403 gives "0403".
std::string HexId(std::uint16_t nId) {
    char text[8];
    std::snprintf(text, sizeof(text), "%04x", nId);
    return text;
}

void PrintText(std::ostream& out, const CSerialPortInfo& port) {
    out << port.GetDescription() << "\n";
    if (!port.strChipFamily.empty()) {
        out << "    chip: " << port.strChipFamily << "\n";
    }
    if (!port.strById.empty()) {
        out << "    stable name: " << port.strById << "\n";
    }
    if (!port.strSerialNumber.empty()) {
        out << "    serial number: " << port.strSerialNumber << "\n";
    }
    // Tests whether a value is present, not its size: a timer of 0 ms is still printed.
    if (port.nLatencyTimerMs) {
        out << "    latency timer: " << *port.nLatencyTimerMs << " ms\n";
    }
    for (const std::string& strWarning : GetPortWarnings(port)) {
        out << "    warning: " << strWarning << "\n";
    }
}

// Writes one object with no comma or line end after it, because ListPorts places the separators.
// The USB ids are null for other ports, so that an unset number is not read as an id.
void PrintJson(std::ostream& out, const CSerialPortInfo& port) {
    out << "  {\n"
        << "    \"path\": " << JsonString(port.strDevice) << ",\n"
        << "    \"name\": " << JsonString(port.strName) << ",\n"
        << "    \"by_id\": " << JsonText(port.strById) << ",\n"
        << "    \"driver\": " << JsonText(port.strDriver) << ",\n"
        << "    \"usb\": " << (port.bUsb ? "true" : "false") << ",\n"
        << "    \"vendor_id\": " << (port.bUsb ? JsonString(HexId(port.nVendorId)) : "null")
        << ",\n"
        << "    \"product_id\": " << (port.bUsb ? JsonString(HexId(port.nProductId)) : "null")
        << ",\n"
        << "    \"chip\": " << JsonText(port.strChipFamily) << ",\n"
        << "    \"manufacturer\": " << JsonText(port.strManufacturer) << ",\n"
        << "    \"product\": " << JsonText(port.strProduct) << ",\n"
        << "    \"serial_number\": " << JsonText(port.strSerialNumber) << ",\n"
        << "    \"latency_timer_ms\": "
        << (port.nLatencyTimerMs ? std::to_string(*port.nLatencyTimerMs) : "null") << ",\n"
        << "    \"may_open\": " << (port.bMayOpen ? "true" : "false") << ",\n"
        << "    \"group\": " << JsonText(port.strGroup) << ",\n"
        << "    \"held_by\": [";
    for (std::size_t i = 0; i < port.holders.size(); ++i) {
        out << (i == 0 ? "" : ", ") << "{\"pid\": " << port.holders[i].nPid
            << ", \"name\": " << JsonText(port.holders[i].strName) << "}";
    }
    out << "],\n    \"warnings\": [";
    const std::vector<std::string> warnings = GetPortWarnings(port);
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        out << (i == 0 ? "" : ", ") << JsonString(warnings[i]);
    }
    out << "]\n  }";
}

} // namespace

std::vector<std::string> GetPortWarnings(const CSerialPortInfo& port) {
    std::vector<std::string> warnings;
    // A timer of 1 ms, or one that is not known, gives no warning; 2 ms does.
    if (port.nLatencyTimerMs && *port.nLatencyTimerMs > 1) {
        warnings.push_back(FormatLatencyWarning(*port.nLatencyTimerMs, port.strLatencyTimerFile));
    }
    if (!port.bMayOpen) {
        warnings.push_back("this user may not open it: " +
                           DescribeAccessFix({port.strGroup, port.bGroupReadWrite}));
    }
    if (!port.holders.empty()) {
        warnings.push_back("in use by " + FormatHolders(port.holders) +
                           ": end it before using this port");
    }
    return warnings;
}

// The scan is taken by value, so setting the flag leaves the caller's copy alone. Finding no ports
// is still Success.
ExitCode ListPorts(CConsole& console, bool bJson, CSerialPortScan scan) {
    scan.bExamineUse = true;
    const std::vector<CSerialPortInfo> ports = ListSerialPorts(scan);
    std::ostream& out = console.Out();
    if (bJson) {
        out << "[";
        for (std::size_t i = 0; i < ports.size(); ++i) {
            out << (i == 0 ? "\n" : ",\n");
            PrintJson(out, ports[i]);
        }
        // No ports gives "[]" on one line, still a valid document; otherwise the bracket closes on
        // a line of its own.
        out << (ports.empty() ? "]\n" : "\n]\n");
    } else if (ports.empty()) {
        console.Message("no serial devices found");
    } else {
        for (const CSerialPortInfo& port : ports) {
            PrintText(out, port);
        }
    }
    out.flush();
    return ExitCode::Success;
}
