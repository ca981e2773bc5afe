#pragma once
// The framing the loader sets on the PC-8801 with OPEN "COM:N71XN", and
// opening a port with it: both front ends open their line here.

#include "serial/SerialFlags.h"
#include "serial/SerialPort.h"

#include <cstdint>
#include <string>

struct CLineFraming {
    std::uint32_t nDataBits;
    std::uint32_t nStopBits;
    std::uint32_t nParity;
    bool bXonXoff;
};

// 7 data bits, no parity, 1 stop bit, XON/XOFF in both directions.
inline constexpr CLineFraming PC88_FRAMING = {DATABITS_7, STOPBITS_10, PARITY_NONE, true};

// What the user types in N88-BASIC to take the loader in over this framing:
// the settings in the name as the loader's own OPEN writes them.
inline constexpr const char* PC88_LOAD_STATEMENT = "LOAD \"COM:N71XN\"";

// Opens COMn (nComPort from 1) at the speed of nBaudFlag.
bool OpenPc88Line(CSerialPort& port, int nComPort, std::uint32_t nBaudFlag,
                  const CLineFraming& framing = PC88_FRAMING);
// Opens a device path at the speed of nBaudFlag.
bool OpenPc88Line(CSerialPort& port, const std::string& strDevice, std::uint32_t nBaudFlag,
                  const CLineFraming& framing = PC88_FRAMING);
