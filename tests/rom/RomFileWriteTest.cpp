#include "rom/VeltrinDoc.h"
#include "tests/support/RomPatterns.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Report {
    fs::path file;
    std::string strCause;
};

ByteVector ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<fs::path> DirEntries(const fs::path& dir) {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// How the writer gets its temporary file.
enum class TemporaryKind { Unnamed, Named };

// The system's writer, or one on a file system without unnamed files.
class CTestWriter : public CRomFileWriter {
public:
    explicit CTestWriter(TemporaryKind kind) : m_kind(kind) {}

protected:
    int OpenUnnamedFile(const fs::path& dir) override {
        if (m_kind == TemporaryKind::Named) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return CRomFileWriter::OpenUnnamedFile(dir);
    }

private:
    TemporaryKind m_kind;
};

// Accepts the first nLimit bytes, then reports a full disk.
class CFillingWriter : public CTestWriter {
public:
    CFillingWriter(std::size_t nLimit, TemporaryKind kind) : CTestWriter(kind), m_nLeft(nLimit) {}

protected:
    ssize_t WriteSome(int fd, const std::uint8_t* pData, std::size_t nSize) override {
        if (m_nLeft == 0) {
            errno = ENOSPC;
            return -1;
        }
        const std::size_t n = std::min(nSize, m_nLeft);
        m_nLeft -= n;
        return CTestWriter::WriteSome(fd, pData, n);
    }

private:
    std::size_t m_nLeft;
};

// A folder that refuses new files, as one without write permission does for
// any user but root.
class CRefusingFolderWriter : public CRomFileWriter {
protected:
    int OpenUnnamedFile(const fs::path&) override {
        errno = EACCES;
        return -1;
    }
    int CreateNamedFile(std::string&) override {
        errno = EACCES;
        return -1;
    }
};

// Writes half of what it is given, then the process is killed.
class CKilledWriter : public CRomFileWriter {
protected:
    ssize_t WriteSome(int fd, const std::uint8_t* pData, std::size_t nSize) override {
        CRomFileWriter::WriteSome(fd, pData, nSize / 2);
        ::raise(SIGKILL);
        return -1;
    }
};

// Whether the file system under dir offers unnamed files.
bool HasUnnamedFiles(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

class RomFileWrite : public testing::Test {
protected:
    RomFileWrite() {
        FillAllBlocks(m_doc);
        m_doc.SetOutputDirectory(m_dir.Path());
        m_doc.SetSaveFailureHandler([this](const fs::path& file, const std::string& strCause) {
            m_reports.push_back({file, strCause});
        });
    }

    // The failure left exactly one report naming the file, and nothing but the old file.
    void ExpectOneReportFor(const fs::path& file) {
        ASSERT_EQ(m_reports.size(), 1u);
        EXPECT_EQ(m_reports[0].file, file);
        EXPECT_FALSE(m_reports[0].strCause.empty());
    }

    CTempDir m_dir;
    CVeltrinDoc m_doc;
    std::vector<Report> m_reports;
};

TEST_F(RomFileWrite, WritesEveryImageWithItsSize) {
    for (RomFileType type = 0; type < ROM_FILE_TYPE_COUNT; ++type) {
        ASSERT_TRUE(m_doc.WriteRomFile(type)) << GetRomFileName(type);
        ByteVector expected;
        ASSERT_TRUE(BuildRomImage(m_doc, type, expected));
        EXPECT_TRUE(ReadFile(m_dir.Path() / GetRomFileName(type)) == expected);
    }
    EXPECT_EQ(DirEntries(m_dir.Path()).size(), ROM_FILE_TYPE_COUNT);
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(RomFileWrite, ReplacesAnExistingFileOfAnotherLength) {
    const fs::path path = m_dir.Path() / "N88.ROM";
    WriteText(path, std::string(100000, 'x'));
    ASSERT_TRUE(m_doc.WriteRomFile(0));
    EXPECT_EQ(fs::file_size(path), 32768u);
}

TEST_F(RomFileWrite, NewFileGetsTheUsualPermissions) {
    const mode_t oldMask = ::umask(022);
    ASSERT_TRUE(m_doc.WriteRomFile(6));
    ::umask(oldMask);
    EXPECT_EQ(fs::status(m_dir.Path() / "DISK.ROM").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

TEST_F(RomFileWrite, IncompleteBlockWritesNothingAndReportsNothing) {
    m_doc.StoreBlock(0x0600, ByteVector(100, 0));
    WriteText(m_dir.Path() / "PC88.ROM", "old");
    EXPECT_FALSE(m_doc.WriteRomFile(9));
    EXPECT_EQ(ReadFile(m_dir.Path() / "PC88.ROM"), (ByteVector{'o', 'l', 'd'}));
    EXPECT_TRUE(m_reports.empty());
    EXPECT_EQ(DirEntries(m_dir.Path()), std::vector<fs::path>{"PC88.ROM"});
}

TEST_F(RomFileWrite, ReadOnlyFileStaysAsItWas) {
    const fs::path path = m_dir.Path() / "DISK.ROM";
    WriteText(path, "old disk rom");
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_FALSE(m_doc.WriteRomFile(6));
    ExpectOneReportFor(path);
    EXPECT_EQ(fs::file_size(path), 12u);
    EXPECT_EQ(DirEntries(m_dir.Path()), std::vector<fs::path>{"DISK.ROM"});
}

// A FIFO or a device named like an image stays what it is, and the check
// before a long receive says so already.
TEST_F(RomFileWrite, AFifoOrADeviceUnderTheNameIsNotReplaced) {
    const fs::path fifo = m_dir.Path() / "N88.ROM";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path link = m_dir.Path() / "DISK.ROM";
    fs::create_symlink("/dev/null", link);
    for (const auto& [nType, path] :
         {std::pair{RomFileType{0}, fifo}, std::pair{RomFileType{6}, link}}) {
        m_reports.clear();
        EXPECT_FALSE(m_doc.WriteRomFile(nType)) << path;
        ExpectOneReportFor(path);
        EXPECT_NE(m_reports[0].strCause.find("not a plain file"), std::string::npos)
            << m_reports[0].strCause;
        std::string strCause;
        EXPECT_FALSE(CRomFileWriter::ProbeWrite(path, strCause)) << path;
        EXPECT_NE(strCause.find("not a plain file"), std::string::npos) << strCause;
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(DirEntries(m_dir.Path()), (std::vector<fs::path>{"DISK.ROM", "N88.ROM"}));
}

TEST_F(RomFileWrite, MissingDirectoryIsReported) {
    m_doc.SetOutputDirectory(m_dir.Path() / "nowhere");
    EXPECT_FALSE(m_doc.WriteRomFile(0));
    ExpectOneReportFor(m_dir.Path() / "nowhere" / "N88.ROM");
    EXPECT_NE(m_reports[0].strCause.find("No such file"), std::string::npos);
}

// The same refusal for every user: the tests run as root here.
TEST_F(RomFileWrite, AFolderRefusingNewFilesIsReportedAndKeepsTheOldFile) {
    const fs::path path = m_dir.Path() / "N88.ROM";
    WriteText(path, "old");
    m_doc.SetFileWriter(std::make_unique<CRefusingFolderWriter>());
    EXPECT_FALSE(m_doc.WriteRomFile(0));
    ExpectOneReportFor(path);
    EXPECT_NE(m_reports[0].strCause.find("Permission denied"), std::string::npos)
        << m_reports[0].strCause;
    EXPECT_EQ(ReadFile(path), (ByteVector{'o', 'l', 'd'}));
    EXPECT_EQ(DirEntries(m_dir.Path()), std::vector<fs::path>{"N88.ROM"});
}

TEST_F(RomFileWrite, DiskFullPartWayKeepsTheOldFile) {
    const fs::path path = m_dir.Path() / "KANJI1.ROM";
    const std::string strOld = "previous kanji rom";
    WriteText(path, strOld);
    for (const TemporaryKind kind : {TemporaryKind::Unnamed, TemporaryKind::Named}) {
        for (std::size_t limit :
             {std::size_t{0}, std::size_t{1}, std::size_t{65536}, std::size_t{131071}}) {
            m_reports.clear();
            m_doc.SetFileWriter(std::make_unique<CFillingWriter>(limit, kind));
            EXPECT_FALSE(m_doc.WriteRomFile(7)) << limit;
            ExpectOneReportFor(path);
            EXPECT_NE(m_reports[0].strCause.find("No space"), std::string::npos);
            EXPECT_EQ(ReadFile(path), ByteVector(strOld.begin(), strOld.end()));
            EXPECT_EQ(DirEntries(m_dir.Path()), std::vector<fs::path>{"KANJI1.ROM"});
        }
    }
}

TEST_F(RomFileWrite, BothKindsOfTemporaryFileReplaceTheOldFileAndLeaveNothingElse) {
    const fs::path path = m_dir.Path() / "N88.ROM";
    ByteVector expected;
    ASSERT_TRUE(BuildRomImage(m_doc, 0, expected));
    for (const TemporaryKind kind : {TemporaryKind::Unnamed, TemporaryKind::Named}) {
        WriteText(path, "old");
        m_doc.SetFileWriter(std::make_unique<CTestWriter>(kind));
        ASSERT_TRUE(m_doc.WriteRomFile(0));
        EXPECT_TRUE(ReadFile(path) == expected);
        EXPECT_EQ(DirEntries(m_dir.Path()), std::vector<fs::path>{"N88.ROM"});
    }
    EXPECT_TRUE(m_reports.empty());
}

// A temporary file gets its name only once complete: a process killed while
// writing leaves the old file and nothing else in the folder.
TEST_F(RomFileWrite, AProcessKilledWhileWritingLeavesOnlyTheOldFile) {
    if (!HasUnnamedFiles(m_dir.Path())) {
        GTEST_SKIP() << "the file system has no unnamed files; the named temporary file stays";
    }
    const fs::path path = m_dir.Path() / "N80.ROM";
    WriteText(path, "old");
    m_doc.SetFileWriter(std::make_unique<CKilledWriter>());
    EXPECT_EXIT(m_doc.WriteRomFile(1), testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(DirEntries(m_dir.Path()), std::vector<fs::path>{"N80.ROM"});
    EXPECT_EQ(ReadFile(path), (ByteVector{'o', 'l', 'd'}));
}

} // namespace
