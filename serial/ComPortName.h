#pragma once
// Reading and showing the name COMn that a user may give for a port. Where
// COMn lives on this system is GetComPortPath's (SerialSystem.h).

#include <optional>
#include <string>

// "COM3" (any case) gives 3; any other text gives nothing.
std::optional<int> ParseComPort(const std::string& strDevice);
// How messages name the device: "COM1 (/dev/ttyS0)", or the path.
std::string DescribeDevice(const std::string& strDevice);
