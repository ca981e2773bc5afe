#pragma once
// The fast loader's lines, each fact in one place. The PC asks with "FAST:"
// and the block code; the fast loader answers "BLOCK:" and the code, 32 data
// lines of 256 bytes, and "CRC:" with the CRC-32 of the block's 8192 bytes.
// The standard loader ignores a "FAST:" line: no answer means it runs.
//
// Why base-85: a 7-bit printable character carries at most 6.5 bits. Base-85
// carries 6.4 (4 bytes in 5 characters) where base-64 carries 6 and
// hexadecimal 4, and its division by 85 is cheap on the Z80 one byte at a
// time; base-91's extra tenth of a bit costs a bit stream the Z80 handles
// slowly. A digit d is the character 21h + d ("!" to "u"): no blank, no
// control character, so neither XON/XOFF nor any line discipline meets one.
// Each group of 4 bytes is their big-endian 32-bit value in 5 digits, least
// significant first: the routine sends each digit as soon as one division
// has made it. Five digits reach 85^5 - 1, beyond FFFFFFFFh: such a group
// makes the line bad.
//
// Each data line ends with its CRC-16 (polynomial 1021h, start FFFFh, MSB
// first) in 3 digits, over the block's area, its index, the line's number
// in the block and its 256 bytes: a line that is dropped, repeated, or from
// another block fails its check, as does any change within a line. The
// block's CRC-32 then covers what the line checks cannot tell apart.

#include "base/ByteVector.h"
#include "rom/RomCatalog.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::string_view FAST_REQUEST_PREFIX = "FAST:";
inline constexpr std::string_view FAST_HEADER_PREFIX = "BLOCK:";
inline constexpr std::string_view FAST_CRC_PREFIX = "CRC:";
inline constexpr std::size_t FAST_LINE_BYTES = 256;
inline constexpr int FAST_BLOCK_LINES = ROM_BLOCK_SIZE / static_cast<int>(FAST_LINE_BYTES);
inline constexpr std::size_t FAST_GROUP_BYTES = 4;
inline constexpr std::size_t FAST_GROUP_DIGITS = 5;
inline constexpr std::size_t FAST_LINE_CRC_DIGITS = 3;
inline constexpr std::size_t FAST_DATA_LINE_LENGTH =
    FAST_LINE_BYTES / FAST_GROUP_BYTES * FAST_GROUP_DIGITS + FAST_LINE_CRC_DIGITS;
inline constexpr std::size_t FAST_CRC_LINE_LENGTH = FAST_CRC_PREFIX.size() + FAST_GROUP_DIGITS;
inline constexpr char BASE85_ZERO = '!';
inline constexpr int BASE85_RADIX = 85;

// The PC's fast request, CR LF included: "FAST:0703\r\n".
std::string GetFastRequestLine(RomBlockCode nCode);
// The fast loader's header without its line end: "BLOCK:0703".
std::string GetFastHeaderText(RomBlockCode nCode);
// The code of a fast header, valid or not; nothing when the line is no fast header.
std::optional<RomBlockCode> ParseFastHeader(std::string_view strLine);

// The check of data line nLine (0 to 31) of block nCode.
std::uint16_t GetFastLineCrc(RomBlockCode nCode, int nLine, std::span<const std::uint8_t> bytes);
// Decodes data line nLine of block nCode into its 256 bytes; false, with
// out unstandard, unless the line has the right length, every digit is one,
// every group fits and its CRC-16 matches.
bool DecodeFastDataLine(std::string_view strLine, RomBlockCode nCode, int nLine,
                        std::span<std::uint8_t, FAST_LINE_BYTES> out);
// Whether a line looks like a fast data line, its CRC unchecked: the rest
// of a block the PC abandoned.
bool HasFastDataLineForm(std::string_view strLine);
// The line the fast loader sends for 256 bytes, without its line end.
std::string FormatFastDataLine(RomBlockCode nCode, int nLine, std::span<const std::uint8_t> bytes);

// The CRC-32 of a block (rom/Crc32.h), as the end line carries it.
std::uint32_t GetFastBlockCrc(std::span<const std::uint8_t> block);
// The CRC-32 of an end line "CRC:" and 5 digits; nothing when it is none.
std::optional<std::uint32_t> ParseFastCrcLine(std::string_view strLine);
std::string FormatFastCrcLine(std::uint32_t nCrc);
