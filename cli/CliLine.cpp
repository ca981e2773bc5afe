#include "cli/CliLine.h"

#include "serial/SerialFlags.h"
#include "serial/SerialSystem.h"

#include <cctype>
#include <cstdlib>

std::optional<std::uint32_t> GetBaudFlag(int nBaud) {
    switch (nBaud) {
    case 1200:
        return BAUD_1200;
    case 2400:
        return BAUD_2400;
    case 4800:
        return BAUD_4800;
    case 9600:
        return BAUD_9600;
    case 19200:
        return BAUD_19200;
    default:
        return std::nullopt;
    }
}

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

bool OpenSerialLine(CSerialPort& port, const std::string& strDevice, int nBaud,
                    std::string& strError) {
    const std::optional<std::uint32_t> nBaudFlag = GetBaudFlag(nBaud);
    if (!nBaudFlag) {
        strError = DescribeDevice(strDevice) + ": the line cannot run at " + std::to_string(nBaud) +
                   " bit/s";
        return false;
    }
    // Test-only: wine cannot give a COM port on a pseudo-terminal 7 data bits,
    // so the end-to-end test under wine runs the line at 8 (the protocol is
    // 7-bit text) with the far end stripping the top bit as the machine does.
    const std::uint32_t nDataBits =
        std::getenv("VELTRIN_TEST_EIGHT_DATA_BITS") != nullptr ? DATABITS_8 : DATABITS_7;
    const std::optional<int> nPort = ParseComPort(strDevice);
    const bool bOpened =
        nPort ? port.Open(*nPort, *nBaudFlag, nDataBits, STOPBITS_10, PARITY_NONE, true)
              : port.OpenDevice(strDevice, *nBaudFlag, nDataBits, STOPBITS_10, PARITY_NONE, true);
    if (!bOpened) {
        const std::string strCause = port.GetFailure().strText;
        strError = strCause.empty() ? DescribeDevice(strDevice) + ": cannot open" : strCause;
    }
    return bOpened;
}
