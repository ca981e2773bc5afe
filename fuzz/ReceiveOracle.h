#pragma once
// An independent reading of the bytes a receive fuzz run feeds in: CR LF
// lines, "ROM:" headers, hex data lines and checksum lines, without the
// receive states. It lists every block that the stream carried whole under a
// header with a matching checksum, so that the fuzzer can check that each
// block the controller stored is one of them, under a code it asked for.

#include "base/ByteVector.h"
#include "rom/RomCatalog.h"
#include "transfer/LineProtocol.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CReceiveOracle {
public:
    // Bytes as they arrive; a command boundary (cancel or new command) also
    // ends the reading of any block that was open, as a reader would not
    // carry a half line over it.
    void Feed(const std::uint8_t* pData, std::size_t nSize) {
        m_strPart.append(pData, pData + nSize);
    }
    void Boundary() {
        Read(m_strPart, m_blocks);
        m_strAll += m_strPart;
        m_strPart.clear();
    }
    // Blocks carried whole: the code of the header and the bytes. Read both
    // per command and over the whole stream, since where the controller
    // drops a half line at a boundary is its own business.
    std::set<std::pair<RomBlockCode, ByteVector>> Blocks() {
        Boundary();
        std::set<std::pair<RomBlockCode, ByteVector>> blocks = m_blocks;
        Read(m_strAll, blocks);
        return blocks;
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
    static void Read(std::string_view text, std::set<std::pair<RomBlockCode, ByteVector>>& blocks) {
        const std::vector<std::string_view> lines = Lines(text);
        for (std::size_t h = 0; h < lines.size(); ++h) {
            const std::string_view header = lines[h];
            if (header.size() != HEADER_LENGTH || !header.starts_with(HEADER_PREFIX)) {
                continue;
            }
            const auto code = HexBytes(header.substr(HEADER_PREFIX.size()));
            if (!code) {
                continue;
            }
            ByteVector block;
            std::size_t i = h + 1;
            while (i < lines.size() && block.size() < ROM_BLOCK_SIZE) {
                const auto bytes = HexBytes(lines[i]);
                if (!bytes || block.size() + bytes->size() > ROM_BLOCK_SIZE) {
                    break;
                }
                block.insert(block.end(), bytes->begin(), bytes->end());
                ++i;
            }
            if (block.size() != ROM_BLOCK_SIZE || i >= lines.size()) {
                continue;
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
            if (bHex && nValue == (nSum & 0xFF)) {
                blocks.emplace(static_cast<RomBlockCode>((*code)[0] << 8 | (*code)[1]),
                               std::move(block));
            }
        }
    }

    std::string m_strPart;
    std::string m_strAll;
    std::set<std::pair<RomBlockCode, ByteVector>> m_blocks;
};
