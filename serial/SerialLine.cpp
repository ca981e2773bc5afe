#include "serial/SerialLine.h"

#include "serial/SerialFlags.h"

namespace {

struct SpeedRow {
    std::uint32_t nFlag;
    int nBitsPerSecond;
};

constexpr SpeedRow kSpeeds[] = {
    {BAUD_1200, 1200}, {BAUD_2400, 2400}, {BAUD_4800, 4800}, {BAUD_9600, 9600}, {BAUD_19200, 19200},
};

} // namespace

CSerialLineSettings MakeLineSettings(std::uint32_t baudRate, std::uint32_t dataBits,
                                     std::uint32_t stopBits, std::uint32_t parity, bool xonXoff) {
    CSerialLineSettings s; // 9600 bit/s for any other speed flag
    for (const SpeedRow& row : kSpeeds) {
        if (row.nFlag == baudRate) {
            s.nBitsPerSecond = row.nBitsPerSecond;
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
