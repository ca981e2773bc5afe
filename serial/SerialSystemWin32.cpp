#include "serial/SerialSystem.h"

#include "serial/SerialDeviceWin32.h"

CSerialDevice& GetSystemSerialDevice() {
    return GetWin32SerialDevice();
}

std::string GetComPortPath(int nPort) {
    return "COM" + std::to_string(nPort); // the device opens it as \\.\COMn
}
