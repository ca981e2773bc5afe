#include "serial/SerialLine.h"

std::optional<std::uint32_t> GetBaudFlag(int nBitsPerSecond) {
    for (const CLineSpeed& speed : LINE_SPEEDS) {
        if (speed.nBitsPerSecond == nBitsPerSecond) {
            return speed.nFlag;
        }
    }
    return std::nullopt;
}

std::vector<int> GetOfferedBitRates() {
    std::vector<int> bitRates;
    for (const CLineSpeed& speed : LINE_SPEEDS) {
        bitRates.push_back(speed.nBitsPerSecond);
    }
    return bitRates;
}

CSerialLineSettings MakeLineSettings(std::uint32_t baudRate, std::uint32_t dataBits,
                                     std::uint32_t stopBits, std::uint32_t parity, bool xonXoff) {
    CSerialLineSettings s; // 9600 bit/s for any other speed flag, BAUD_38400 among them
    for (const CLineSpeed& speed : LINE_SPEEDS) {
        if (speed.nFlag == baudRate) {
            s.nBitsPerSecond = speed.nBitsPerSecond;
        }
    }
    s.nDataBits = dataBits == DATABITS_7 ? 7 : 8;
    s.nStopBits = (stopBits == STOPBITS_15 || stopBits == STOPBITS_20) ? 2 : 1;
    s.nParity = parity == PARITY_ODD    ? SerialParity::Odd
                : parity == PARITY_EVEN ? SerialParity::Even
                                        : SerialParity::None;
    s.bXonXoff = xonXoff;
    return s;
}

std::string DescribeSettings(const CSerialLineSettings& s) {
    std::string text = std::to_string(s.nBitsPerSecond) + " bit/s, " + std::to_string(s.nDataBits) +
                       " data bits, ";
    text += s.nParity == SerialParity::None  ? "no parity"
            : s.nParity == SerialParity::Odd ? "odd parity"
                                             : "even parity";
    text += s.nStopBits == 2 ? ", 2 stop bits" : ", 1 stop bit";
    if (s.bXonXoff) {
        text += ", XON/XOFF";
    }
    return text;
}
