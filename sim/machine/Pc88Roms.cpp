#include "sim/machine/Pc88Roms.h"

namespace {

constexpr int ROW_SIZE = 16;

} // namespace

CPc88Roms::CPc88Roms() {
    for (int area = 0; area < ROM_AREA_COUNT; ++area) {
        const auto nArea = static_cast<RomArea>(area);
        ByteVector& bytes = m_areas[nArea];
        for (int i = 0; i < GetAreaBlockCount(nArea); ++i) {
            const ByteVector block =
                MakeSyntheticBlock(MakeBlockCode(nArea, static_cast<std::uint8_t>(i)));
            bytes.insert(bytes.end(), block.begin(), block.end());
        }
    }
}

std::size_t CPc88Roms::GetAreaSize(RomArea area) {
    return static_cast<std::size_t>(GetAreaBlockCount(area)) * ROM_BLOCK_SIZE;
}

std::span<const std::uint8_t> CPc88Roms::GetArea(RomArea area) const {
    if (area >= ROM_AREA_COUNT) {
        return {};
    }
    return m_areas[area];
}

bool CPc88Roms::SetArea(RomArea area, std::span<const std::uint8_t> bytes) {
    if (area >= ROM_AREA_COUNT || bytes.size() != GetAreaSize(area)) {
        return false;
    }
    m_areas[area].assign(bytes.begin(), bytes.end());
    return true;
}

ByteVector CPc88Roms::GetBlock(RomBlockCode code) const {
    const auto block = GetCompleteBlock(code);
    return ByteVector(block.begin(), block.end());
}

std::span<const std::uint8_t> CPc88Roms::GetCompleteBlock(RomBlockCode code) const {
    if (!IsValidBlockCode(code)) {
        return {};
    }
    return GetArea(GetBlockArea(code))
        .subspan(static_cast<std::size_t>(GetBlockIndex(code)) * ROM_BLOCK_SIZE, ROM_BLOCK_SIZE);
}

ByteVector MakeSyntheticBlock(RomBlockCode code) {
    const int nArea = GetBlockArea(code);
    const int nIndex = GetBlockIndex(code);
    ByteVector block(ROM_BLOCK_SIZE);
    for (int nOffset = 0; nOffset < ROM_BLOCK_SIZE; ++nOffset) {
        const int nColumn = nOffset % ROW_SIZE;
        const int nRowStart = nOffset - nColumn;
        int nValue = 0;
        switch (nColumn) {
        case 0:
            nValue = nArea;
            break;
        case 1:
            nValue = nIndex;
            break;
        case 2:
            nValue = nRowStart >> 8;
            break;
        case 3:
            nValue = nRowStart;
            break;
        default:
            nValue = nRowStart / ROW_SIZE * 5 + nColumn * 17 + nArea * 29 + nIndex * 11;
            break;
        }
        block[static_cast<std::size_t>(nOffset)] = static_cast<std::uint8_t>(nValue & 0xFF);
    }
    return block;
}

ByteVector BuildExpectedRomImage(const CPc88Roms& roms, RomFileType type) {
    ByteVector image;
    BuildRomImage(roms, type, image);
    return image;
}
