/*
 * Takes blocks back out of an image by learning its layout from the code that builds images. A
 * probe document of self-naming blocks is run through BuildRomImage, and the markers found in the
 * result give each block's offset. TakeBlocksFromImage then reads the real image at those offsets,
 * so a change of layout in BuildRomImage is followed here without a table to update.
 */
#include "rom/ImageFileBlocks.h"

#include <algorithm>
#include <cctype>

namespace {

// A block filled with its own code, so that where it lands in an image tells
// the layout without a second copy of it.
ByteVector MarkerBlock(RomBlockCode nCode) {
    ByteVector block(ROM_BLOCK_SIZE);
    // Area and index alternate through the block: area 7, index 3 gives 07 03 07 03 and so on.
    // Writing in pairs needs an even ROM_BLOCK_SIZE.
    for (std::size_t i = 0; i < block.size(); i += 2) {
        block[i] = GetBlockArea(nCode);
        block[i + 1] = GetBlockIndex(nCode);
    }
    return block;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // toupper is undefined for negative values other than EOF, so a char above 7Fh must become
        // unsigned first.
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

} // namespace

std::optional<RomFileType> RecogniseImageFile(std::string_view strFileName, std::uintmax_t nSize) {
    for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
        if (EqualsIgnoringCase(strFileName, GetRomFileName(type)) &&
            nSize == static_cast<std::uintmax_t>(GetRomFileSize(type))) {
            return type;
        }
    }
    return std::nullopt;
}

std::vector<CBlockPlacement> GetWholeBlockPlacements(RomFileType type) {
    CVeltrinDoc probe;
    for (RomArea area = 0; area < ROM_AREA_COUNT; ++area) {
        for (int i = 0; i < GetAreaBlockCount(area); ++i) {
            const RomBlockCode nCode = MakeBlockCode(area, static_cast<std::uint8_t>(i));
            probe.StoreBlock(nCode, MarkerBlock(nCode));
        }
    }
    ByteVector image;
    BuildRomImage(probe, type, image);

    std::vector<CBlockPlacement> placements;
    for (std::size_t nOffset = 0; nOffset + ROM_BLOCK_SIZE <= image.size();
         nOffset += ROM_BLOCK_SIZE) {
        const RomBlockCode nCode = MakeBlockCode(image[nOffset], image[nOffset + 1]);
        if (!IsValidBlockCode(nCode)) {
            continue;
        }
        // Two bytes can look like a valid code by chance, so the entire block must equal its
        // marker before it counts as placed.
        const ByteVector marker = MarkerBlock(nCode);
        if (std::equal(marker.begin(), marker.end(),
                       image.begin() + static_cast<std::ptrdiff_t>(nOffset))) {
            placements.push_back({static_cast<int>(nOffset), nCode});
        }
    }
    return placements;
}

std::vector<RomBlockCode> TakeBlocksFromImage(RomFileType type, std::span<const std::uint8_t> image,
                                              CVeltrinDoc& doc) {
    std::vector<RomBlockCode> conflicts;
    if (image.size() != static_cast<std::size_t>(GetRomFileSize(type))) {
        return conflicts;
    }
    for (const CBlockPlacement& placement : GetWholeBlockPlacements(type)) {
        const std::span<const std::uint8_t> bytes =
            image.subspan(static_cast<std::size_t>(placement.nOffset), ROM_BLOCK_SIZE);
        if (!doc.HasBlock(placement.nCode)) {
            doc.StoreBlock(placement.nCode, bytes);
            continue;
        }
        // The held bytes may come from an earlier placement in this same image, so two copies that
        // disagree within one file are reported too.
        const ByteVector& held =
            doc.GetBlock(GetBlockArea(placement.nCode), GetBlockIndex(placement.nCode));
        if (!std::equal(held.begin(), held.end(), bytes.begin(), bytes.end()) &&
            std::find(conflicts.begin(), conflicts.end(), placement.nCode) == conflicts.end()) {
            conflicts.push_back(placement.nCode);
        }
    }
    return conflicts;
}
