#pragma once
// What differs between the systems the port runs on, beyond the device
// itself: which device a port uses by default and where COMn lives.

#include "serial/SerialDevice.h"

#include <optional>
#include <string>

// The device every CSerialPort uses unless it is given another: termios on
// POSIX, the Win32 communications API on Windows.
CSerialDevice& GetSystemSerialDevice();

// The path that opens COMn (n from 1): "/dev/ttyS(n-1)" on Linux, "COMn" on Windows.
std::string GetComPortPath(int nPort);
// The other way: the n of COMn that strPath opens; nothing for another device.
std::optional<int> GetComPortNumber(const std::string& strPath);
