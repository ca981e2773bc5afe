#pragma once
// A second reading of the fast loader's lines, written from the format's
// description and not from the production decoder: base-85 digits "!" to
// "u", least significant first, 5 per big-endian group of 4 bytes; the
// CRC-16 (1021h, start FFFFh) over area, index, line number and bytes in 3
// digits; "CRC:" and the block's zip CRC-32 in 5 digits.

#include "base/ByteVector.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fastref {

inline std::uint16_t Crc16(const ByteVector& bytes) {
    std::uint32_t nCrc = 0xFFFF;
    for (const std::uint8_t nByte : bytes) {
        for (int nBit = 7; nBit >= 0; --nBit) {
            const bool bTop = ((nCrc >> 15) & 1) != ((nByte >> nBit) & 1);
            nCrc = (nCrc << 1) & 0xFFFF;
            if (bTop) {
                nCrc ^= 0x1021;
            }
        }
    }
    return static_cast<std::uint16_t>(nCrc);
}

inline std::uint32_t Crc32(const ByteVector& bytes) {
    std::uint32_t nCrc = 0xFFFFFFFF;
    for (const std::uint8_t nByte : bytes) {
        nCrc ^= nByte;
        for (int nBit = 0; nBit < 8; ++nBit) {
            nCrc = (nCrc >> 1) ^ (0xEDB88320u & (0u - (nCrc & 1)));
        }
    }
    return ~nCrc;
}

// The number that digits stand for; nothing when one is not a digit.
inline std::optional<std::uint64_t> Number(std::string_view digits) {
    std::uint64_t nValue = 0;
    std::uint64_t nWeight = 1;
    for (const char c : digits) {
        if (c < '!' || c > 'u') {
            return std::nullopt;
        }
        nValue += static_cast<std::uint64_t>(c - '!') * nWeight;
        nWeight *= 85;
    }
    return nValue;
}

inline std::string Digits(std::uint64_t nValue, int nCount) {
    std::string strDigits;
    for (int i = 0; i < nCount; ++i) {
        strDigits += static_cast<char>('!' + nValue % 85);
        nValue /= 85;
    }
    return strDigits;
}

struct CLine {
    ByteVector bytes;
    std::uint16_t nCrc = 0;
};

// A data line's bytes and the CRC it carries; nothing when its form is wrong.
inline std::optional<CLine> ReadDataLine(std::string_view line) {
    if (line.size() != 323) {
        return std::nullopt;
    }
    CLine out;
    for (std::size_t i = 0; i < 320; i += 5) {
        const std::optional<std::uint64_t> nGroup = Number(line.substr(i, 5));
        if (!nGroup || *nGroup > 0xFFFFFFFFu) {
            return std::nullopt;
        }
        for (int nShift = 24; nShift >= 0; nShift -= 8) {
            out.bytes.push_back(static_cast<std::uint8_t>(*nGroup >> nShift));
        }
    }
    const std::optional<std::uint64_t> nCrc = Number(line.substr(320));
    if (!nCrc || *nCrc > 0xFFFF) {
        return std::nullopt;
    }
    out.nCrc = static_cast<std::uint16_t>(*nCrc);
    return out;
}

// What the CRC of data line nLine of block nCode must be.
inline std::uint16_t LineCrc(std::uint16_t nCode, int nLine, const ByteVector& bytes) {
    ByteVector covered{static_cast<std::uint8_t>(nCode >> 8), static_cast<std::uint8_t>(nCode),
                       static_cast<std::uint8_t>(nLine)};
    covered.insert(covered.end(), bytes.begin(), bytes.end());
    return Crc16(covered);
}

inline std::string DataLine(std::uint16_t nCode, int nLine, const ByteVector& bytes) {
    std::string strLine;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint64_t nGroup = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            nGroup = nGroup << 8 | bytes[i + j];
        }
        strLine += Digits(nGroup, 5);
    }
    return strLine + Digits(LineCrc(nCode, nLine, bytes), 3);
}

inline std::string HexCode(std::uint16_t nCode) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string strCode;
    for (int nShift = 12; nShift >= 0; nShift -= 4) {
        strCode += HEX[(nCode >> nShift) & 0xF];
    }
    return strCode;
}

// Everything the fast loader sends for a block, CR LF after each line.
inline std::string BlockText(std::uint16_t nCode, const ByteVector& block) {
    std::string strText = "BLOCK:" + HexCode(nCode) + "\r\n";
    for (int nLine = 0; nLine < 32; ++nLine) {
        const ByteVector bytes(block.begin() + nLine * 256, block.begin() + (nLine + 1) * 256);
        strText += DataLine(nCode, nLine, bytes) + "\r\n";
    }
    return strText + "CRC:" + Digits(Crc32(block), 5) + "\r\n";
}

} // namespace fastref
