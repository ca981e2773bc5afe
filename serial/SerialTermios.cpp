#include "serial/SerialTermios.h"

speed_t GetTermiosSpeed(int nBitsPerSecond) {
    switch (nBitsPerSecond) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 19200:
        return B19200;
    default:
        return B9600;
    }
}

void ApplyLineSettings(const CSerialLineSettings& settings, termios& t) {
    // Input: bytes as they come, no break or CR/NL translation, no stripping to
    // 7 bits (the character size already does that on a real line). With no
    // parity, IGNPAR drops bytes with framing errors; with parity, INPCK checks
    // it and a bad byte reads as 0, which the line protocol rejects.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IMAXBEL | IUCLC | INPCK | IGNPAR | IXON | IXOFF | IXANY);
    if (settings.nParity == SerialParity::None) {
        t.c_iflag |= IGNPAR;
    } else {
        t.c_iflag |= INPCK;
    }
    // XON/XOFF both ways; no IXANY, or any byte from the target would restart
    // our output while it still holds us off.
    if (settings.bXonXoff) {
        t.c_iflag |= IXON | IXOFF;
        t.c_cc[VSTART] = 0x11;
        t.c_cc[VSTOP] = 0x13;
    }

    t.c_oflag &= ~static_cast<tcflag_t>(OPOST | ONLCR | OCRNL);

    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD | (settings.nDataBits == 7 ? CS7 : CS8);
    if (settings.nStopBits == 2) {
        t.c_cflag |= CSTOPB;
    }
    if (settings.nParity != SerialParity::None) {
        t.c_cflag |= PARENB;
        if (settings.nParity == SerialParity::Odd) {
            t.c_cflag |= PARODD;
        }
    }

    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);

    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, GetTermiosSpeed(settings.nBitsPerSecond));
    cfsetospeed(&t, GetTermiosSpeed(settings.nBitsPerSecond));
}
