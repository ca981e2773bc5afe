#pragma once
// The line settings of Open: the flag values of SerialFlags.h read through
// fixed tables (with a default for any other value). Each system's device
// turns them into its own form (SerialTermios.h, SerialDeviceWin32.h).

#include "serial/SerialFlags.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The speeds the port offers, slowest first: the rows of the speed lists of
// both front ends.
struct CLineSpeed {
    std::uint32_t nFlag;
    int nBitsPerSecond;
};
inline constexpr CLineSpeed LINE_SPEEDS[] = {
    {BAUD_1200, 1200}, {BAUD_2400, 2400}, {BAUD_4800, 4800}, {BAUD_9600, 9600}, {BAUD_19200, 19200},
};

// The flag of a speed in bit/s; nothing for a speed the port does not offer.
std::optional<std::uint32_t> GetBaudFlag(int nBitsPerSecond);
// The speeds in bit/s, slowest first: the choices of a --baud option.
std::vector<int> GetOfferedBitRates();

enum class SerialParity { None, Odd, Even };

struct CSerialLineSettings {
    int nBitsPerSecond = 9600;
    int nDataBits = 8; // 7 or 8
    int nStopBits = 1; // 1 or 2 (termios has no 1.5)
    SerialParity nParity = SerialParity::None;
    bool bXonXoff = false; // XON/XOFF in both directions

    bool operator==(const CSerialLineSettings&) const = default;
};

// The tables: a speed flag outside LINE_SPEEDS gives 9600 (BAUD_38400 too:
// the flag exists, but the port does not offer the speed); DATABITS_7 gives 7
// and any other value 8; STOPBITS_20 gives 2, any other value but STOPBITS_15
// gives 1; PARITY_ODD and PARITY_EVEN give their parity, any other value none.
// STOPBITS_15 gives 2: termios has only 1 and 2, and a sender's longer stop is
// plain idle time to a receiver that expects 1.5, whereas 1 would be too short.
CSerialLineSettings MakeLineSettings(std::uint32_t baudRate, std::uint32_t dataBits,
                                     std::uint32_t stopBits, std::uint32_t parity, bool xonXoff);

// For messages: "9600 bit/s, 7 data bits, no parity, 1 stop bit, XON/XOFF".
std::string DescribeSettings(const CSerialLineSettings& s);
