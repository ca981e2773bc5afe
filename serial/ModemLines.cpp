#include "serial/ModemLines.h"

#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// UNIX 98 pty slaves (/dev/pts/N) have majors 136 to 143.
bool IsPseudoTerminal(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        return false;
    }
    const unsigned nMajor = major(st.st_rdev);
    return nMajor >= 136 && nMajor <= 143;
}

} // namespace

CModemLines DecodeModemStatus(unsigned long nStatus) {
    CModemLines lines;
    lines.bCts = (nStatus & TIOCM_CTS) != 0;
    lines.bDsr = (nStatus & TIOCM_DSR) != 0;
    lines.bDcd = (nStatus & TIOCM_CAR) != 0;
    lines.bRts = (nStatus & TIOCM_RTS) != 0;
    lines.bDtr = (nStatus & TIOCM_DTR) != 0;
    return lines;
}

CModemLineReading ReadModemLines(int fd) {
    CModemLineReading reading;
    reading.bPseudoTerminal = IsPseudoTerminal(fd);
    int nBits = 0;
    if (::ioctl(fd, TIOCMGET, &nBits) != 0) {
        reading.strCause = std::strerror(errno);
        return reading;
    }
    reading.lines = DecodeModemStatus(static_cast<unsigned>(nBits));
    return reading;
}
