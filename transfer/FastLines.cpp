#include "transfer/FastLines.h"

#include "rom/Crc32.h"
#include "transfer/HexConversion.h"
#include "transfer/LineProtocol.h"

#include <cstdio>

namespace {

// nDigits base-85 digits of nValue, least significant first.
void AppendDigits(std::string& strOut, std::uint32_t nValue, std::size_t nDigits) {
    for (std::size_t i = 0; i < nDigits; ++i) {
        strOut += static_cast<char>(BASE85_ZERO + nValue % BASE85_RADIX);
        nValue /= BASE85_RADIX;
    }
}

// The value of nDigits digits, least significant first; nothing when a
// character is no digit or the value needs more than nBytes bytes.
std::optional<std::uint32_t> ReadDigits(std::string_view strDigits, std::size_t nBytes) {
    std::uint64_t nValue = 0;
    for (std::size_t i = strDigits.size(); i-- > 0;) {
        const int nDigit = static_cast<unsigned char>(strDigits[i]) - BASE85_ZERO;
        if (nDigit < 0 || nDigit >= BASE85_RADIX) {
            return std::nullopt;
        }
        nValue = nValue * BASE85_RADIX + static_cast<std::uint64_t>(nDigit);
    }
    if (nValue >> (8 * nBytes) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(nValue);
}

std::uint16_t AddCrc16(std::uint16_t nCrc, std::uint8_t nByte) {
    nCrc ^= static_cast<std::uint16_t>(nByte << 8);
    for (int nBit = 0; nBit < 8; ++nBit) {
        nCrc = (nCrc & 0x8000) != 0 ? static_cast<std::uint16_t>((nCrc << 1) ^ 0x1021)
                                    : static_cast<std::uint16_t>(nCrc << 1);
    }
    return nCrc;
}

std::string FormatCode(std::string_view strPrefix, RomBlockCode nCode) {
    char digits[CODE_DIGITS + 1];
    std::snprintf(digits, sizeof(digits), "%04X", static_cast<unsigned>(nCode));
    return std::string(strPrefix) + digits;
}

} // namespace

std::string GetFastRequestLine(RomBlockCode nCode) {
    return FormatCode(FAST_REQUEST_PREFIX, nCode) + std::string(LINE_END);
}

std::string GetFastHeaderText(RomBlockCode nCode) {
    return FormatCode(FAST_HEADER_PREFIX, nCode);
}

std::optional<RomBlockCode> ParseFastHeader(std::string_view strLine) {
    long nValue = 0;
    if (strLine.size() != FAST_HEADER_PREFIX.size() + CODE_DIGITS ||
        !strLine.starts_with(FAST_HEADER_PREFIX)) {
        return std::nullopt;
    }
    // Exactly four hex digits: the conversion's leniency (blanks, signs) stays with the old lines.
    for (const char c : strLine.substr(FAST_HEADER_PREFIX.size())) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) {
            return std::nullopt;
        }
    }
    if (!ConvertHex(strLine.substr(FAST_HEADER_PREFIX.size()), nValue)) {
        return std::nullopt;
    }
    return static_cast<RomBlockCode>(nValue & 0xFFFF);
}

std::uint16_t GetFastLineCrc(RomBlockCode nCode, int nLine, std::span<const std::uint8_t> bytes) {
    std::uint16_t nCrc = 0xFFFF;
    nCrc = AddCrc16(nCrc, static_cast<std::uint8_t>(nCode >> 8));
    nCrc = AddCrc16(nCrc, static_cast<std::uint8_t>(nCode & 0xFF));
    nCrc = AddCrc16(nCrc, static_cast<std::uint8_t>(nLine));
    for (const std::uint8_t nByte : bytes) {
        nCrc = AddCrc16(nCrc, nByte);
    }
    return nCrc;
}

bool DecodeFastDataLine(std::string_view strLine, RomBlockCode nCode, int nLine,
                        std::span<std::uint8_t, FAST_LINE_BYTES> out) {
    if (strLine.size() != FAST_DATA_LINE_LENGTH) {
        return false;
    }
    for (std::size_t nGroup = 0; nGroup < FAST_LINE_BYTES / FAST_GROUP_BYTES; ++nGroup) {
        const std::optional<std::uint32_t> nValue = ReadDigits(
            strLine.substr(nGroup * FAST_GROUP_DIGITS, FAST_GROUP_DIGITS), FAST_GROUP_BYTES);
        if (!nValue) {
            return false;
        }
        for (std::size_t i = 0; i < FAST_GROUP_BYTES; ++i) {
            out[nGroup * FAST_GROUP_BYTES + i] =
                static_cast<std::uint8_t>(*nValue >> (8 * (FAST_GROUP_BYTES - 1 - i)));
        }
    }
    const std::optional<std::uint32_t> nCrc =
        ReadDigits(strLine.substr(FAST_DATA_LINE_LENGTH - FAST_LINE_CRC_DIGITS), 2);
    return nCrc && *nCrc == GetFastLineCrc(nCode, nLine, out);
}

bool HasFastDataLineForm(std::string_view strLine) {
    for (const char c : strLine) {
        if (c < BASE85_ZERO || c >= BASE85_ZERO + BASE85_RADIX) {
            return false;
        }
    }
    return strLine.size() == FAST_DATA_LINE_LENGTH;
}

std::string FormatFastDataLine(RomBlockCode nCode, int nLine, std::span<const std::uint8_t> bytes) {
    std::string strLine;
    strLine.reserve(FAST_DATA_LINE_LENGTH);
    for (std::size_t i = 0; i + FAST_GROUP_BYTES <= bytes.size(); i += FAST_GROUP_BYTES) {
        const std::uint32_t nValue = static_cast<std::uint32_t>(bytes[i]) << 24 |
                                     static_cast<std::uint32_t>(bytes[i + 1]) << 16 |
                                     static_cast<std::uint32_t>(bytes[i + 2]) << 8 | bytes[i + 3];
        AppendDigits(strLine, nValue, FAST_GROUP_DIGITS);
    }
    AppendDigits(strLine, GetFastLineCrc(nCode, nLine, bytes), FAST_LINE_CRC_DIGITS);
    return strLine;
}

std::uint32_t GetFastBlockCrc(std::span<const std::uint8_t> block) {
    return UpdateCrc32(0, block);
}

std::optional<std::uint32_t> ParseFastCrcLine(std::string_view strLine) {
    if (strLine.size() != FAST_CRC_LINE_LENGTH || !strLine.starts_with(FAST_CRC_PREFIX)) {
        return std::nullopt;
    }
    return ReadDigits(strLine.substr(FAST_CRC_PREFIX.size()), 4);
}

std::string FormatFastCrcLine(std::uint32_t nCrc) {
    std::string strLine(FAST_CRC_PREFIX);
    AppendDigits(strLine, nCrc, FAST_GROUP_DIGITS);
    return strLine;
}
