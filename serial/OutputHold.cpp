#include "serial/OutputHold.h"

#include <termios.h>

void ReleaseOutputHold(CSerialPort& port) {
    termios settings{};
    if (port.m_hComm < 0 || ::tcgetattr(port.m_hComm, &settings) != 0 ||
        (settings.c_iflag & IXON) == 0) {
        return;
    }
    termios released = settings;
    released.c_iflag &= ~static_cast<tcflag_t>(IXON);
    ::tcsetattr(port.m_hComm, TCSANOW, &released);
    ::tcsetattr(port.m_hComm, TCSANOW, &settings);
}
