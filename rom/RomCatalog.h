#pragma once
// The target machine's ROMs as the system fetches them: nine areas cut into
// 8 KB blocks, 45 blocks in all, each named by a RomBlockCode.

#include "base/ByteVector.h"

#include <cstdint>

inline constexpr int ROM_BLOCK_SIZE = 8192;

// High byte: the RomArea; low byte: the block index within the area.
using RomBlockCode = std::uint16_t;
using RomArea = std::uint8_t;

inline constexpr int ROM_AREA_COUNT = 9;
inline constexpr int ROM_BLOCK_TOTAL = 45;
inline constexpr RomBlockCode NO_BLOCK_CODE = 0xFFFF;

constexpr RomBlockCode MakeBlockCode(RomArea area, std::uint8_t index) {
    return static_cast<RomBlockCode>((area << 8) | index);
}
constexpr RomArea GetBlockArea(RomBlockCode code) {
    return static_cast<RomArea>(code >> 8);
}
constexpr std::uint8_t GetBlockIndex(RomBlockCode code) {
    return static_cast<std::uint8_t>(code & 0xFF);
}

// 4, 4, 1, 1, 1, 1, 1, 16, 16 for areas 0 to 8; 0 for any other area.
int GetAreaBlockCount(RomArea area);

// "N88", "N", "IE0" ... "KANJI2"; null for an area above 8.
const char* GetAreaLabel(RomArea area);

bool IsValidBlockCode(RomBlockCode code);
