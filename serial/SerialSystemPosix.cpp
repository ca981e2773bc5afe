/*
 * Maps COM numbers to the ttyS devices, which count from 0, and supplies the POSIX serial device.
 */
#include "serial/SerialSystem.h"

#include <algorithm>
#include <cctype>
#include <string_view>

CSerialDevice& GetSystemSerialDevice() {
    return GetPosixSerialDevice();
}

namespace {

constexpr std::string_view COM_PORT_PREFIX = "/dev/ttyS";

} // namespace

std::string GetComPortPath(int nPort) {
    return std::string(COM_PORT_PREFIX) + std::to_string(nPort - 1);
}

std::optional<int> GetComPortNumber(const std::string& strPath) {
    // Without the prefix the view is empty and gives nothing. Three digits at most keep stoi in
    // range: "/dev/ttyS0" gives 1.
    const std::string_view number = std::string_view(strPath).substr(
        strPath.starts_with(COM_PORT_PREFIX) ? COM_PORT_PREFIX.size() : strPath.size());
    if (number.empty() || number.size() > 3 ||
        !std::all_of(number.begin(), number.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        return std::nullopt;
    }
    return std::stoi(std::string(number)) + 1;
}
