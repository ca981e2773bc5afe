/*
 * Windows side of the system interface: COMn is itself the port's path, and ParseComPort reads the
 * number back.
 */
#include "serial/SerialSystem.h"

#include "serial/ComPortName.h"
#include "serial/SerialDeviceWin32.h"

CSerialDevice& GetSystemSerialDevice() {
    return GetWin32SerialDevice();
}

std::string GetComPortPath(int nPort) {
    return "COM" + std::to_string(nPort); // the device opens it as \\.\COMn
}

std::optional<int> GetComPortNumber(const std::string& strPath) {
    return ParseComPort(strPath);
}
