#include "serial/ComPortName.h"

#include "serial/SerialSystem.h"

#include <cctype>

std::optional<int> ParseComPort(const std::string& strDevice) {
    if (strDevice.size() < 4 || strDevice.size() > 6) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(strDevice[i])) != "COM"[i]) {
            return std::nullopt;
        }
    }
    int nPort = 0;
    for (std::size_t i = 3; i < strDevice.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(strDevice[i]))) {
            return std::nullopt;
        }
        nPort = nPort * 10 + (strDevice[i] - '0');
    }
    return nPort >= 1 ? std::optional<int>(nPort) : std::nullopt;
}

std::string DescribeDevice(const std::string& strDevice) {
    const std::optional<int> nPort = ParseComPort(strDevice);
    if (!nPort) {
        return strDevice;
    }
    const std::string strName = "COM" + std::to_string(*nPort);
    const std::string strPath = GetComPortPath(*nPort);
    return strPath == strName ? strName : strName + " (" + strPath + ")";
}
