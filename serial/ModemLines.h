#pragma once
// The modem-status lines of an open serial device, as this PC sees them: the
// inputs CTS, DSR and DCD that the other end's handshake outputs drive through
// the cable, and this side's own outputs RTS and DTR. A link check reads them
// to tell an unwired or uncrossed cable from a silent machine.

#include <functional>
#include <optional>
#include <string>

struct CModemLines {
    bool bCts = false; // clear to send: the other end's RTS, through a crossed cable
    bool bDsr = false; // data set ready: the other end's DTR
    bool bDcd = false; // carrier detect: usually the other end's DTR as well
    bool bRts = false; // this PC's request to send
    bool bDtr = false; // this PC's data terminal ready
};

struct CModemLineReading {
    std::optional<CModemLines> lines; // nothing when the device cannot report them
    bool bPseudoTerminal = false;     // the device is a pty, which has no modem lines
    std::string strCause;             // why they could not be read
};

// The lines in the status word the system reports: TIOCMGET's TIOCM_ bits on
// Linux; on Windows GetCommModemStatus's MS_ bits, which hold the inputs only,
// so RTS and DTR stay off there (ReadModemLines takes them from the DCB).
CModemLines DecodeModemStatus(unsigned long nStatus);

// Reads the lines of the open descriptor fd (TIOCMGET). Never invents a
// state: a device that cannot report them gives a reading without lines.
CModemLineReading ReadModemLines(int fd);

// How a link check reads the lines; tests put a fake one here.
using ModemLineReader = std::function<CModemLineReading(int fd)>;
