#include "serial/Pc88Line.h"

bool OpenPc88Line(CSerialPort& port, int nComPort, std::uint32_t nBaudFlag,
                  const CLineFraming& framing) {
    return port.Open(nComPort, nBaudFlag, framing.nDataBits, framing.nStopBits, framing.nParity,
                     framing.bXonXoff);
}

bool OpenPc88Line(CSerialPort& port, const std::string& strDevice, std::uint32_t nBaudFlag,
                  const CLineFraming& framing) {
    return port.OpenDevice(strDevice, nBaudFlag, framing.nDataBits, framing.nStopBits,
                           framing.nParity, framing.bXonXoff);
}
