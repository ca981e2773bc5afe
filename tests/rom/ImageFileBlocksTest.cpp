// Blocks taken back out of image files: every family's layout inverted, files
// told by name and size, and two files of one dump that disagree.

#include "rom/ImageFileBlocks.h"
#include "tests/support/RomPatterns.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageFileBlocksTest, EveryImageGivesBackTheBlocksItWasBuiltFrom) {
    CVeltrinDoc source;
    FillAllBlocks(source);
    for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
        ByteVector image;
        ASSERT_TRUE(BuildRomImage(source, type, image));
        CVeltrinDoc taken;
        EXPECT_TRUE(TakeBlocksFromImage(type, image, taken).empty()) << GetRomFileName(type);
        // The block lists name every block a file holds whole; the fonts hold none.
        const bool bFont = type == 10 || type == 14;
        for (int i = 0; i < GetFileBlockCount(type); ++i) {
            const RomBlockCode nCode = GetFileBlockCode(type, i);
            EXPECT_EQ(taken.HasBlock(nCode), !bFont) << GetRomFileName(type) << " " << nCode;
            if (!bFont) {
                EXPECT_EQ(taken.GetBlock(GetBlockArea(nCode), GetBlockIndex(nCode)),
                          source.GetBlock(GetBlockArea(nCode), GetBlockIndex(nCode)));
            }
        }
    }
}

TEST(ImageFileBlocksTest, PlacementsOfTheCombinedImage) {
    const std::vector<CBlockPlacement> placements = GetWholeBlockPlacements(9); // PC88.ROM
    ASSERT_EQ(placements.size(), 14u);
    EXPECT_EQ(placements[4].nOffset, 0x8000);
    EXPECT_EQ(placements[4].nCode, 0x0103);
    EXPECT_EQ(placements[5].nOffset, 0xA000);
    EXPECT_EQ(placements[5].nCode, 0x0003);
    EXPECT_EQ(placements[13].nOffset, 0x1A000);
    EXPECT_EQ(placements[13].nCode, 0x0102);
    EXPECT_TRUE(GetWholeBlockPlacements(10).empty());
}

TEST(ImageFileBlocksTest, FilesAreToldByNameAndSize) {
    EXPECT_EQ(RecogniseImageFile("N88.ROM", 32768), RomFileType{0});
    EXPECT_EQ(RecogniseImageFile("n88.rom", 32768), RomFileType{0});
    EXPECT_EQ(RecogniseImageFile("8801-4th.rom", 8192), RomFileType{13});
    EXPECT_EQ(RecogniseImageFile("N88.ROM", 32767), std::nullopt);
    EXPECT_EQ(RecogniseImageFile("N88.BIN", 32768), std::nullopt);
}

TEST(ImageFileBlocksTest, TwoFilesThatDisagreeKeepTheFirst) {
    CVeltrinDoc source;
    FillAllBlocks(source);
    ByteVector n88;
    ASSERT_TRUE(BuildRomImage(source, 0, n88));
    ByteVector pc88;
    ASSERT_TRUE(BuildRomImage(source, 9, pc88));
    pc88[0xA000 + 10] ^= 0x01; // the second copy of block 0003

    CVeltrinDoc taken;
    EXPECT_TRUE(TakeBlocksFromImage(0, n88, taken).empty());
    EXPECT_EQ(TakeBlocksFromImage(9, pc88, taken), std::vector<RomBlockCode>{0x0003});
    EXPECT_EQ(taken.GetBlock(0, 3), source.GetBlock(0, 3));
    // An image of the wrong size gives nothing.
    CVeltrinDoc none;
    EXPECT_TRUE(TakeBlocksFromImage(0, ByteVector(100), none).empty());
    EXPECT_FALSE(none.HasBlock(0x0000));
}

} // namespace
