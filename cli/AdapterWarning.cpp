#include "cli/AdapterWarning.h"

#include "serial/ComPortName.h"
#include "serial/SerialSystem.h"

std::string FormatLatencyWarning(int nLatencyMs, const std::string& strFile) {
    const std::string strMs = std::to_string(nLatencyMs) + " ms";
    return "the FTDI latency timer is " + strMs + ", so short replies are held up to " + strMs +
           "; set it to 1 ms with: echo 1 | sudo tee " + strFile;
}

void WarnOfAdapterLatency(const CLineOptions& line, CConsole& console,
                          const CSerialPortScan& scan) {
    if (line.bSimulate) {
        return;
    }
    const std::optional<int> nPort = ParseComPort(line.strDevice);
    const std::string strPath = nPort ? GetComPortPath(*nPort) : line.strDevice;
    std::string strFile;
    const std::optional<int> nLatency = ReadLatencyTimer(strPath, strFile, scan);
    if (nLatency && *nLatency > 1) {
        console.Message(DescribeDevice(line.strDevice) + ": " +
                        FormatLatencyWarning(*nLatency, strFile));
    }
}
