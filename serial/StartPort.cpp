#include "serial/StartPort.h"

#include "res/Resource.h"
#include "res/StringTable.h"
#include "serial/Pc88Line.h"
#include "serial/SerialLine.h"
#include "serial/SerialSystem.h"

#include <cstdlib>
#include <iterator>
#include <set>

namespace {

// The row of the speed list; 9600 for any other row.
const CLineSpeed& GetLineSpeed(int nBaudRate) {
    static constexpr CLineSpeed DEFAULT_SPEED = {BAUD_9600, 9600};
    return nBaudRate >= 0 && nBaudRate < static_cast<int>(std::size(LINE_SPEEDS))
               ? LINE_SPEEDS[static_cast<std::size_t>(nBaudRate)]
               : DEFAULT_SPEED;
}

// Test-only, as the CLI's line: wine cannot give a COM port on a
// pseudo-terminal 7 data bits, so the end-to-end run under wine uses 8 (the
// protocol is 7-bit text) with the far end stripping the top bit.
CLineFraming GetLineFraming() {
    CLineFraming framing = PC88_FRAMING;
    if (std::getenv("VELTRIN_TEST_EIGHT_DATA_BITS") != nullptr) {
        framing.nDataBits = DATABITS_8;
    }
    return framing;
}

} // namespace

int GetChosenBitRate(const CCommChoice& choice) {
    return GetLineSpeed(choice.nBaudRate).nBitsPerSecond;
}

bool OpenChosenPort(CSerialPort& port, const CCommChoice& choice,
                    const std::vector<CPortChoice>& otherPorts) {
    const std::uint32_t nBaudFlag = GetLineSpeed(choice.nBaudRate).nFlag;
    if (choice.nPort < COM_PORT_COUNT) {
        return OpenPc88Line(port, choice.nPort + 1, nBaudFlag, GetLineFraming());
    }
    const CPortChoice& other =
        otherPorts.at(static_cast<std::size_t>(choice.nPort - COM_PORT_COUNT));
    return OpenPc88Line(port, other.strDevice, nBaudFlag, GetLineFraming());
}

std::string GetPortFailureMessage(const CSerialPort& port) {
    std::string strText = LoadResString(IDS_PORT_UNUSABLE);
    const std::string strCause = port.GetFailure().strText;
    if (!strCause.empty()) {
        strText += '\n' + strCause;
    }
    return strText;
}

bool OpenPortAtStart(CSerialPort& port, const std::string& strStartDevice, int nStartBitsPerSecond,
                     const std::vector<CPortChoice>& otherPorts, const AskCommSettings& ask,
                     const ShowPortMessage& show, int* pnBitsPerSecond) {
    if (!strStartDevice.empty()) {
        const std::optional<std::uint32_t> nFlag = GetBaudFlag(nStartBitsPerSecond);
        if (OpenPc88Line(port, strStartDevice, nFlag.value_or(BAUD_9600), GetLineFraming())) {
            if (pnBitsPerSecond != nullptr) {
                *pnBitsPerSecond = nFlag ? nStartBitsPerSecond : 9600;
            }
            return true;
        }
        show(GetPortFailureMessage(port));
    }
    for (;;) {
        const std::optional<CCommChoice> choice = ask();
        if (!choice.has_value()) {
            return false;
        }
        if (OpenChosenPort(port, *choice, otherPorts)) {
            if (pnBitsPerSecond != nullptr) {
                *pnBitsPerSecond = GetChosenBitRate(*choice);
            }
            return true;
        }
        show(GetPortFailureMessage(port));
    }
}

std::vector<CPortChoice> ListOtherPorts(const std::vector<CSerialPortInfo>& ports) {
    std::set<std::string> comPorts;
    for (int nPort = 1; nPort <= COM_PORT_COUNT; ++nPort) {
        comPorts.insert(GetComPortPath(nPort));
    }
    std::vector<CPortChoice> others;
    for (const CSerialPortInfo& info : ports) {
        if (!comPorts.contains(info.strDevice)) {
            others.push_back({info.strDevice, info.strDevice});
        }
    }
    return others;
}
