#include "serial/OutputHold.h"

#include <windows.h>

#include <cstdint>

void ReleaseOutputHold(CSerialPort& port) {
    if (port.m_hComm < 0) {
        return;
    }
    // The driver goes on as if XON had come.
    ::EscapeCommFunction(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(port.m_hComm)),
                         SETXON);
}
