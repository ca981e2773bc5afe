// ROMs from a folder of image files named as the "M88" family names them.

#include "sim/target/RomFolder.h"
#include "tests/support/IndependentImage.h"
#include "tests/support/RomPatterns.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace {

// ROMs whose every block is PatternBlock: other than the synthetic ones.
CPc88Roms PatternRoms() {
    CPc88Roms roms;
    for (int area = 0; area < ROM_AREA_COUNT; ++area) {
        const auto nArea = static_cast<RomArea>(area);
        ByteVector bytes;
        // The blocks are joined in index order up to the area's full size, because SetArea refuses
        // any other length.
        for (int i = 0; i < GetAreaBlockCount(nArea); ++i) {
            const ByteVector block =
                PatternBlock(MakeBlockCode(nArea, static_cast<std::uint8_t>(i)));
            bytes.insert(bytes.end(), block.begin(), block.end());
        }
        roms.SetArea(nArea, bytes);
    }
    return roms;
}

void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void WriteArea(const std::filesystem::path& folder, const CPc88Roms& roms, RomArea area) {
    WriteFile(folder / GetRomFolderFileName(area), roms.GetArea(area));
}

bool SameArea(const CPc88Roms& a, const CPc88Roms& b, RomArea area) {
    const auto bytesA = a.GetArea(area);
    const auto bytesB = b.GetArea(area);
    // The form of std::equal with both ends also compares the lengths, so areas of different size
    // are unequal and nothing is read past the shorter one.
    return std::equal(bytesA.begin(), bytesA.end(), bytesB.begin(), bytesB.end());
}

class RomFolder : public testing::Test {
protected:
    CTempDir m_dir;
    CPc88Roms m_roms; // synthetic until loaded
    std::vector<std::string> m_names;
    std::string m_strError;
};

TEST_F(RomFolder, TheNineImageFilesOfTheM88FamilyGiveTheNineAreas) {
    const CPc88Roms pattern = PatternRoms();
    for (int area = 0; area < ROM_AREA_COUNT; ++area) {
        WriteArea(m_dir.Path(), pattern, static_cast<RomArea>(area));
    }
    ASSERT_TRUE(LoadRomFolder(m_dir.Path(), m_roms, m_names, m_strError)) << m_strError;
    // The names come in area order, 0 to 8, and not in the order of the alphabet or of the
    // directory.
    EXPECT_EQ(m_names,
              (std::vector<std::string>{"N88.ROM", "N80.ROM", "N88_0.ROM", "N88_1.ROM", "N88_2.ROM",
                                        "N88_3.ROM", "DISK.ROM", "KANJI1.ROM", "KANJI2.ROM"}));
    // Goes through the image file types, which are numbered apart from the areas, and builds each
    // image with the tests' own IndependentImage. A file loaded into the wrong area would show up
    // here.
    for (RomFileType type = 0; type < 9; ++type) {
        EXPECT_EQ(IndependentImage(m_roms, type), IndependentImage(pattern, type))
            << GetRomFileName(type) << ": the images written back equal the files read";
    }
}

TEST_F(RomFolder, AFileNotThereLeavesItsAreaSynthetic) {
    const CPc88Roms pattern = PatternRoms();
    WriteArea(m_dir.Path(), pattern, 0);
    WriteArea(m_dir.Path(), pattern, 7);
    ASSERT_TRUE(LoadRomFolder(m_dir.Path(), m_roms, m_names, m_strError)) << m_strError;
    EXPECT_EQ(m_names, (std::vector<std::string>{"N88.ROM", "KANJI1.ROM"}));
    const CPc88Roms synthetic;
    for (int area = 0; area < ROM_AREA_COUNT; ++area) {
        const auto nArea = static_cast<RomArea>(area);
        // Areas 0 and 7 are the two files written above; the other seven must still equal a fresh
        // CPc88Roms.
        const bool bLoaded = area == 0 || area == 7;
        EXPECT_TRUE(SameArea(m_roms, bLoaded ? pattern : synthetic, nArea)) << area;
    }
}

TEST_F(RomFolder, FailuresNameTheFolderOrTheFileAndChangeNothing) {
    const CPc88Roms pattern = PatternRoms();
    // One byte short of the 131072 that a kanji image holds, the smallest possible error in size.
    const ByteVector shortKanji(131071);
    const struct {
        const char* pszName;
        // Gets a new empty directory, sets up the failure in it and returns the path to load,
        // which need not be that directory itself.
        std::function<std::filesystem::path(const std::filesystem::path&)> prepare;
        std::vector<std::string> needles; // parts of the error text
    } cases[] = {
        {"no such folder", [](const auto& dir) { return dir / "missing"; }, {"missing"}},
        {"a file, not a folder",
         [&](const auto& dir) {
             WriteArea(dir, pattern, 0);
             return dir / "N88.ROM";
         },
         {"N88.ROM", "not a folder"}},
        {"empty folder", [](const auto& dir) { return dir; }, {"none of", "N88.ROM"}},
        {"wrong size",
         [&](const auto& dir) {
             // A good N88.ROM stands beside the bad file. If areas were taken over one by one as
             // files are read, area 0 would have changed before the failure was found.
             WriteArea(dir, pattern, 0);
             WriteFile(dir / "KANJI1.ROM", shortKanji);
             return dir;
         },
         {"KANJI1.ROM: 131071 bytes", "131072"}},
        {"not a file",
         [&](const auto& dir) {
             std::filesystem::create_directory(dir / "DISK.ROM");
             return dir;
         },
         {"DISK.ROM: not a file"}},
    };
    for (const auto& c : cases) {
        CTempDir dir;
        const std::filesystem::path folder = c.prepare(dir.Path());
        CPc88Roms roms;
        std::string strError;
        EXPECT_FALSE(LoadRomFolder(folder, roms, m_names, strError)) << c.pszName;
        for (const std::string& needle : c.needles) {
            EXPECT_NE(strError.find(needle), std::string::npos) << c.pszName << ": " << strError;
        }
        // Area 0 is the one to compare, since N88.ROM is the only valid image that the cases
        // write.
        EXPECT_TRUE(SameArea(roms, CPc88Roms(), 0)) << c.pszName;
    }
}

// Bytes this process has read so far, or none where the system does not count them.
std::optional<std::uint64_t> BytesReadByThisProcess() {
    std::ifstream io("/proc/self/io");
    // The file holds pairs of a key and a number, such as "rchar: 12345". Where it does not exist
    // the first read fails, the loop body never runs and the result is nullopt.
    for (std::string strKey; io >> strKey;) {
        std::uint64_t nValue = 0;
        io >> nValue;
        // This counter takes in all bytes returned by read calls, also those that come from the
        // page cache and not from the disk.
        if (strKey == "rchar:") {
            return nValue;
        }
    }
    return std::nullopt;
}

TEST_F(RomFolder, AFileOfTheWrongSizeIsRefusedBeforeItIsRead) {
    WriteArea(m_dir.Path(), PatternRoms(), 0);
    // 64 MiB in the place of 128 KiB, without taking the disk space.
    const std::filesystem::path huge = m_dir.Path() / "KANJI2.ROM";
    // The file has to exist before resize_file can extend it, so it is created empty and closed
    // first.
    std::ofstream{huge}.close();
    std::filesystem::resize_file(huge, std::uintmax_t{64} << 20);
    // Taken right before the load, so that writing the test files does not blur the difference.
    const std::optional<std::uint64_t> nReadBefore = BytesReadByThisProcess();
    if (!nReadBefore) {
        GTEST_SKIP() << "this system does not count the bytes a process reads";
    }
    EXPECT_FALSE(LoadRomFolder(m_dir.Path(), m_roms, m_names, m_strError));
    EXPECT_NE(m_strError.find("KANJI2.ROM: 67108864 bytes, but KANJI2.ROM must hold 131072 bytes"),
              std::string::npos)
        << m_strError;
    // Reading the large file would add 64 MiB. The limit of 1 MiB leaves room for the 32 KB of
    // N88.ROM and for reading the counter itself.
    EXPECT_LT(*BytesReadByThisProcess() - *nReadBefore, std::uint64_t{1} << 20);
}

} // namespace
