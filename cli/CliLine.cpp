#include "cli/CliLine.h"

#include "serial/ComPortName.h"
#include "serial/Pc88Line.h"
#include "serial/SerialLine.h"
#include "serial/SerialSystem.h"

#include <cstdlib>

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
    CLineFraming framing = PC88_FRAMING;
    if (std::getenv("VELTRIN_TEST_EIGHT_DATA_BITS") != nullptr) {
        framing.nDataBits = DATABITS_8;
    }
    const std::optional<int> nPort = ParseComPort(strDevice);
    const bool bOpened = nPort ? OpenPc88Line(port, *nPort, *nBaudFlag, framing)
                               : OpenPc88Line(port, strDevice, *nBaudFlag, framing);
    if (!bOpened) {
        std::string strCause = port.GetFailure().strText;
        // The port names the device by its path; the user named it COMn.
        if (const std::string strPath = nPort ? GetComPortPath(*nPort) + ": " : std::string();
            nPort && strCause.starts_with(strPath)) {
            strCause.replace(0, strPath.size(), DescribeDevice(strDevice) + ": ");
        }
        strError = strCause.empty() ? DescribeDevice(strDevice) + ": cannot open" : strCause;
    }
    return bOpened;
}
