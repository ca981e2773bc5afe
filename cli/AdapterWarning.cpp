#include "cli/AdapterWarning.h"

#include "serial/ComPortName.h"
#include "serial/SerialSystem.h"

std::string FormatLatencyWarning(int nLatencyMs, const std::string& strFile) {
    const std::string strMs = std::to_string(nLatencyMs) + " ms";
    return "the FTDI latency timer is " + strMs + ", so short replies are held up to " + strMs +
           "; set it to 1 ms with: echo 1 | sudo tee " + strFile;
}

std::string FormatHolders(const std::vector<CPortHolder>& holders) {
    std::string text;
    for (const CPortHolder& holder : holders) {
        text += text.empty() ? "" : ", ";
        text += (holder.strName.empty() ? "a process" : holder.strName) + " (pid " +
                std::to_string(holder.nPid) + ")";
    }
    return text;
}

void WarnOfOtherHolders(const CLineOptions& line, CConsole& console, const CSerialPortScan& scan) {
    if (line.bSimulate) {
        return;
    }
    const std::optional<int> nPort = ParseComPort(line.strDevice);
    const std::string strPath = nPort ? GetComPortPath(*nPort) : line.strDevice;
    const std::vector<CPortHolder> holders = FindPortHolders(strPath, scan.procDir, scan.nSelfPid);
    if (!holders.empty()) {
        console.Message(DescribeDevice(line.strDevice) + ": also open in " +
                        FormatHolders(holders) +
                        ": what it reads is lost to this command; end it before using this port");
    }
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
