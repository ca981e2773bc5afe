// The modem-status lines on Windows: the inputs from GetCommModemStatus, this
// side's outputs from how the DCB drives them. Windows has no pseudo-terminals.
#include "serial/ModemLines.h"

#include "win32/WinText.h"

#include <windows.h>

#include <cstdint>

CModemLines DecodeModemStatus(unsigned long nStatus) {
    CModemLines lines;
    lines.bCts = (nStatus & MS_CTS_ON) != 0;
    lines.bDsr = (nStatus & MS_DSR_ON) != 0;
    lines.bDcd = (nStatus & MS_RLSD_ON) != 0;
    return lines;
}

CModemLineReading ReadModemLines(int fd) {
    CModemLineReading reading;
    const HANDLE hComm = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd));
    DWORD nStatus = 0;
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    if (!::GetCommModemStatus(hComm, &nStatus) || !::GetCommState(hComm, &dcb)) {
        reading.strCause = GetWin32ErrorText(::GetLastError());
        return reading;
    }
    CModemLines lines = DecodeModemStatus(nStatus);
    lines.bRts = dcb.fRtsControl != RTS_CONTROL_DISABLE;
    lines.bDtr = dcb.fDtrControl != DTR_CONTROL_DISABLE;
    reading.lines = lines;
    return reading;
}
