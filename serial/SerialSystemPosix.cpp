#include "serial/SerialSystem.h"

CSerialDevice& GetSystemSerialDevice() {
    return GetPosixSerialDevice();
}

std::string GetComPortPath(int nPort) {
    return "/dev/ttyS" + std::to_string(nPort - 1);
}
