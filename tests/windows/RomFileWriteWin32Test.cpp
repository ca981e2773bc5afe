// Safe writing of image files on Windows: replaced whole or not at all, a
// file with the read-only attribute kept, paths in any script.

#include "rom/RomFileWriter.h"
#include "rom/Utf8Path.h"
#include "tests/support/TempDir.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the runtime from turning CR LF into LF, so comparisons see the exact bytes on
// disk. A file that cannot be opened reads as empty, which also fails a comparison with "old".
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts direct children only, subfolders included. A temporary file left beside a single target
// would make this 2 instead of 1.
std::size_t CountEntries(const fs::path& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// A view, not a copy: the string must outlive the span. A temporary passed inside a call, as in
// Bytes("new"), lives until that full expression ends, which covers the WriteFile call.
std::span<const std::uint8_t> Bytes(const std::string& strText) {
    return {reinterpret_cast<const std::uint8_t*>(strText.data()), strText.size()};
}

// Accepts the first nLimit bytes, then reports a full disk.
class CFillingWriter : public CRomFileWriter {
public:
    explicit CFillingWriter(std::size_t nLimit) : m_nLeft(nLimit) {}

protected:
    ssize_t WriteSome(int fd, const std::uint8_t* pData, std::size_t nSize) override {
        if (m_nLeft == 0) {
            errno = ENOSPC;
            return -1;
        }
        // May be a short write: with 1000 left and 131072 asked for, 1000 bytes go to the real
        // WriteSome and the next call fails with ENOSPC.
        const std::size_t n = std::min(nSize, m_nLeft);
        m_nLeft -= n;
        return CRomFileWriter::WriteSome(fd, pData, n);
    }

private:
    std::size_t m_nLeft;
};

TEST(RomFileWriteWin32Test, ReplacesWholeUnderAJapaneseName) {
    CTempDir dir;
    const fs::path folder = dir.Path() / PathFromUtf8("\xE6\x97\xA5\xE6\x9C\xAC");
    fs::create_directory(folder);
    const fs::path file = folder / "N88.ROM";
    // The unnamed stream is destroyed at the end of the statement, so "old" is flushed and the
    // handle closed before the writer runs.
    std::ofstream(file, std::ios::binary) << "old";
    CRomFileWriter writer;
    std::string strCause;
    const std::string strNew(32768, 'n');
    ASSERT_TRUE(writer.WriteFile(file, Bytes(strNew), strCause)) << strCause;
    EXPECT_EQ(ReadText(file), strNew);
    EXPECT_EQ(CountEntries(folder), 1U) << "no temporary file left";
}

TEST(RomFileWriteWin32Test, ReadOnlyFileIsKept) {
    CTempDir dir;
    const fs::path file = dir.Path() / "DISK.ROM";
    std::ofstream(file, std::ios::binary) << "old";
    // Put back to normal at the end of the test, because Windows refuses to delete a read-only
    // file and the folder could not be emptied.
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    CRomFileWriter writer;
    std::string strCause;
    EXPECT_FALSE(writer.WriteFile(file, Bytes("new"), strCause));
    EXPECT_EQ(strCause, "Permission denied (read-only file)");
    EXPECT_EQ(ReadText(file), "old");
    EXPECT_EQ(CountEntries(dir.Path()), 1U);
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(RomFileWriteWin32Test, FullDiskLeavesTheOldFile) {
    CTempDir dir;
    const fs::path file = dir.Path() / "KANJI1.ROM";
    std::ofstream(file, std::ios::binary) << "old";
    // Far below the 131072 bytes to be written, so the failure comes after part of the data has
    // been accepted, not at the first byte.
    CFillingWriter writer(1000);
    std::string strCause;
    EXPECT_FALSE(writer.WriteFile(file, Bytes(std::string(131072, 'k')), strCause));
    EXPECT_EQ(strCause, "No space left on device");
    EXPECT_EQ(ReadText(file), "old");
    EXPECT_EQ(CountEntries(dir.Path()), 1U);
}

TEST(RomFileWriteWin32Test, MissingFolderIsReported) {
    CTempDir dir;
    CRomFileWriter writer;
    std::string strCause;
    // The parent folder is never created. Only the presence of a cause is checked, not its
    // wording.
    EXPECT_FALSE(writer.WriteFile(dir.Path() / "missing" / "N88.ROM", Bytes("x"), strCause));
    EXPECT_FALSE(strCause.empty());
}

} // namespace
