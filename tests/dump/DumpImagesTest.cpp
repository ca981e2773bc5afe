// Reading a dump back from image files: two files that disagree on a block.

#include "dump/DumpImages.h"
#include "rom/RomFileSet.h"
#include "tests/support/RomPatterns.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

void WriteAll(const fs::path& path, const ByteVector& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The N88 area (blocks 0000-0003) as one image.
ByteVector N88Image() {
    ByteVector image;
    for (RomBlockCode nCode = 0x0000; nCode <= 0x0003; ++nCode) {
        const ByteVector block = PatternBlock(nCode);
        image.insert(image.end(), block.begin(), block.end());
    }
    return image;
}

// Three copies of N88.ROM, the second with block 0002 changed and the third
// like the first: one conflict, named by the second file, the first kept.
TEST(DumpImagesTest, ABlockTwoFilesGiveDifferentlyIsReportedAndTheFirstKept) {
    CTempDir dir;
    const ByteVector good = N88Image();
    ByteVector changed = good;
    changed[2 * ROM_BLOCK_SIZE + 10] ^= 0x01;
    const std::vector<fs::path> folders = {dir.Path() / "a", dir.Path() / "b", dir.Path() / "c"};
    for (const fs::path& folder : folders) {
        fs::create_directory(folder);
        WriteAll(folder / "N88.ROM", folder == folders[1] ? changed : good);
    }

    CVeltrinDoc doc;
    std::vector<CImageConflict> conflicts;
    std::string strError;
    ASSERT_TRUE(LoadDumpImages(folders, doc, conflicts, strError)) << strError;
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].path, folders[1] / "N88.ROM");
    EXPECT_EQ(conflicts[0].nCode, 0x0002);
    EXPECT_EQ(doc.GetBlock(0, 2), PatternBlock(0x0002));
}

} // namespace
