#pragma once
// Block contents that reveal a misplaced block or byte range: every byte
// depends on the block's code and on its offset within the block, mixed so
// that no run of bytes repeats elsewhere in the same or another block (a
// font slice taken from the wrong place cannot match by chance).

#include "rom/RomCatalog.h"
#include "rom/VeltrinDoc.h"

#include <cstdint>
#include <span>

inline std::uint8_t PatternByte(RomBlockCode code, int offset) {
    std::uint32_t n =
        (std::uint32_t{code} << 16 | static_cast<std::uint32_t>(offset)) * 0x9E3779B1u;
    n ^= n >> 15;
    n *= 0x85EBCA6Bu;
    n ^= n >> 13;
    return static_cast<std::uint8_t>(n >> 24);
}

inline ByteVector PatternBlock(RomBlockCode code) {
    ByteVector block(ROM_BLOCK_SIZE);
    for (int i = 0; i < ROM_BLOCK_SIZE; ++i) {
        block[static_cast<std::size_t>(i)] = PatternByte(code, i);
    }
    return block;
}

// The areas that FillAllBlocks stores, for IndependentImage.
class CPatternAreas {
public:
    CPatternAreas() {
        for (int area = 0; area < ROM_AREA_COUNT; ++area) {
            for (int i = 0; i < GetAreaBlockCount(static_cast<RomArea>(area)); ++i) {
                const ByteVector block = PatternBlock(
                    MakeBlockCode(static_cast<RomArea>(area), static_cast<std::uint8_t>(i)));
                m_areas[area].insert(m_areas[area].end(), block.begin(), block.end());
            }
        }
    }
    std::span<const std::uint8_t> GetArea(RomArea area) const { return m_areas[area]; }

private:
    ByteVector m_areas[ROM_AREA_COUNT];
};

inline void FillAllBlocks(CVeltrinDoc& doc) {
    for (int area = 0; area < ROM_AREA_COUNT; ++area) {
        for (int i = 0; i < GetAreaBlockCount(static_cast<RomArea>(area)); ++i) {
            const RomBlockCode code =
                MakeBlockCode(static_cast<RomArea>(area), static_cast<std::uint8_t>(i));
            doc.StoreBlock(code, PatternBlock(code));
        }
    }
}
