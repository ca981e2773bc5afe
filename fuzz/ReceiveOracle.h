#pragma once
// An independent reading of the bytes a receive fuzz run feeds in: CR LF
// lines, "ROM:" headers, hex data lines and checksum lines, without the
// receive states and without the system's protocol constants (a header
// prefix or block size mistaken there would be mistaken here too). The
// fuzzer asks it, whenever the controller stores a block, whether the answer
// to the last request carried that block whole under that request's code.
// Fast blocks ("BLOCK:", base-85 lines, "CRC:") it reads with the tests'
// own reference decoder.

#include "base/ByteVector.h"
#include "tests/support/FastLineReference.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CReceiveOracle {
public:
    static constexpr std::string_view HEADER_START = "ROM:";
    static constexpr std::size_t HEADER_SIZE = 8;   // "ROM:" and four hex digits
    static constexpr std::size_t BLOCK_SIZE = 8192; // bytes of data in an answer

    // A burst arrives; the controller takes it in next.
    void Feed(const std::uint8_t* pData, std::size_t nSize) {
        m_nBurstStart = m_strAll.size();
        m_strAll.append(pData, pData + nSize);
    }
    // The controller has taken in the burst.
    void BurstTaken() { m_nBurstStart = m_strAll.size(); }
    // A request went out: its answer is what comes after it. Sent while a
    // burst was being taken in, it may have come after any line of that
    // burst; a line begun before it still counts, as the controller may hold
    // its start.
    void Request(std::uint32_t nCode) {
        m_nRequestedCode = nCode;
        const std::size_t nLineEnd =
            m_nBurstStart < 2 ? std::string::npos : m_strAll.rfind("\r\n", m_nBurstStart - 2);
        m_nAnswerStart = nLineEnd == std::string::npos ? 0 : nLineEnd + 2;
    }
    std::optional<std::uint32_t> GetRequestedCode() const { return m_nRequestedCode; }
    // The answer to the last request carried block whole under its code,
    // with a matching checksum.
    bool AnswerCarried(const ByteVector& block) const {
        if (!m_nRequestedCode) {
            return false;
        }
        const std::string_view answer = std::string_view(m_strAll).substr(m_nAnswerStart);
        const std::vector<std::string_view> lines = Lines(answer);
        for (std::size_t h = 0; h < lines.size(); ++h) {
            if (IsHeaderOf(lines[h], *m_nRequestedCode) && BlockAt(lines, h + 1) == block) {
                return true;
            }
            if (lines[h] ==
                    "BLOCK:" + fastref::HexCode(static_cast<std::uint16_t>(*m_nRequestedCode)) &&
                FastBlockAt(lines, h + 1, *m_nRequestedCode) == block) {
                return true;
            }
        }
        return false;
    }

private:
    static std::optional<int> HexDigit(char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return std::nullopt;
    }
    // The bytes of a line of hex pairs; nothing for any other line.
    static std::optional<ByteVector> HexBytes(std::string_view line) {
        if (line.empty() || line.size() % 2 != 0) {
            return std::nullopt;
        }
        ByteVector bytes;
        for (std::size_t i = 0; i < line.size(); i += 2) {
            const auto hi = HexDigit(line[i]);
            const auto lo = HexDigit(line[i + 1]);
            if (!hi || !lo) {
                return std::nullopt;
            }
            bytes.push_back(static_cast<std::uint8_t>(*hi * 16 + *lo));
        }
        return bytes;
    }
    static std::vector<std::string_view> Lines(std::string_view text) {
        std::vector<std::string_view> lines;
        std::size_t nStart = 0;
        for (std::size_t i = 1; i < text.size(); ++i) {
            if (text[i] == '\n' && text[i - 1] == '\r') {
                lines.push_back(text.substr(nStart, i - 1 - nStart));
                nStart = i + 1;
            }
        }
        return lines;
    }
    static bool IsHeaderOf(std::string_view line, std::uint32_t nCode) {
        if (line.size() != HEADER_SIZE || !line.starts_with(HEADER_START)) {
            return false;
        }
        const auto code = HexBytes(line.substr(HEADER_START.size()));
        return code && static_cast<std::uint32_t>((*code)[0] << 8 | (*code)[1]) == nCode;
    }
    // The block whose data lines start at lines[nFirst], when the checksum
    // line after them matches; nothing otherwise.
    static std::optional<ByteVector> BlockAt(const std::vector<std::string_view>& lines,
                                             std::size_t nFirst) {
        ByteVector block;
        std::size_t i = nFirst;
        while (i < lines.size() && block.size() < BLOCK_SIZE) {
            const auto bytes = HexBytes(lines[i]);
            if (!bytes || block.size() + bytes->size() > BLOCK_SIZE) {
                break;
            }
            block.insert(block.end(), bytes->begin(), bytes->end());
            ++i;
        }
        if (block.size() != BLOCK_SIZE || i >= lines.size()) {
            return std::nullopt;
        }
        unsigned nSum = 0;
        for (const std::uint8_t b : block) {
            nSum += b;
        }
        // The checksum line: hex digits whose value is the sum's low byte.
        unsigned long nValue = 0;
        bool bHex = !lines[i].empty();
        for (const char c : lines[i]) {
            const auto d = HexDigit(c);
            bHex = bHex && d && nValue < 0x1000000;
            nValue = nValue * 16 + (d ? static_cast<unsigned>(*d) : 0);
        }
        if (!bHex || nValue != (nSum & 0xFF)) {
            return std::nullopt;
        }
        return block;
    }

    // The fast block whose 32 lines start at lines[nFirst], each with its
    // CRC-16 at its place, when the CRC-32 line after them matches.
    static std::optional<ByteVector> FastBlockAt(const std::vector<std::string_view>& lines,
                                                 std::size_t nFirst, std::uint32_t nCode) {
        if (nFirst + 33 > lines.size()) {
            return std::nullopt;
        }
        ByteVector block;
        for (int nLine = 0; nLine < 32; ++nLine) {
            const auto line =
                fastref::ReadDataLine(lines[nFirst + static_cast<std::size_t>(nLine)]);
            if (!line || line->nCrc != fastref::LineCrc(static_cast<std::uint16_t>(nCode), nLine,
                                                        line->bytes)) {
                return std::nullopt;
            }
            block.insert(block.end(), line->bytes.begin(), line->bytes.end());
        }
        if (lines[nFirst + 32] != "CRC:" + fastref::Digits(fastref::Crc32(block), 5)) {
            return std::nullopt;
        }
        return block;
    }

    std::string m_strAll;           // every byte fed
    std::size_t m_nBurstStart = 0;  // where the burst being taken in starts
    std::size_t m_nAnswerStart = 0; // where the answer to the last request may start
    std::optional<std::uint32_t> m_nRequestedCode;
};
