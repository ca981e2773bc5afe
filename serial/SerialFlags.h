#pragma once
// Line-setting flags of Open, with the values that the port's callers use.

#include <cstdint>

inline constexpr std::uint32_t BAUD_1200 = 0x40;
inline constexpr std::uint32_t BAUD_2400 = 0x100;
inline constexpr std::uint32_t BAUD_4800 = 0x200;
inline constexpr std::uint32_t BAUD_9600 = 0x800;
inline constexpr std::uint32_t BAUD_19200 = 0x2000;
// Accepted by Open but not offered: the line runs at 9600 bit/s (SerialLine.h).
inline constexpr std::uint32_t BAUD_38400 = 0x4000;

inline constexpr std::uint32_t DATABITS_7 = 4;
inline constexpr std::uint32_t DATABITS_8 = 8;

inline constexpr std::uint32_t STOPBITS_10 = 1;
inline constexpr std::uint32_t STOPBITS_15 = 2;
inline constexpr std::uint32_t STOPBITS_20 = 4;

inline constexpr std::uint32_t PARITY_NONE = 0x100;
inline constexpr std::uint32_t PARITY_ODD = 0x200;
inline constexpr std::uint32_t PARITY_EVEN = 0x400;
