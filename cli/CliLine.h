#pragma once
// Opening the serial line that --device and --baud choose, with the framing
// the loader sets on the PC-8801 (serial/Pc88Line.h).

#include "serial/OutputHold.h"
#include "serial/SerialPort.h"

#include <string>

// Opens port on strDevice (a path or COMn). False, with strError naming the
// device and the cause, when it cannot be used.
bool OpenSerialLine(CSerialPort& port, const std::string& strDevice, int nBaud,
                    std::string& strError);
