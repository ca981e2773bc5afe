// A line trace empties its file on opening: any name that reaches the output
// folder's journal or an image of the receive, through a link or another
// spelling, is a clash; a file of the same bytes elsewhere is not.

#include "dump/TraceTarget.h"
#include "rom/BlockJournal.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr RomFileType N88_FILE = 0;    // N88.ROM
constexpr RomFileType KANJI1_FILE = 7; // KANJI1.ROM

void WriteText(const fs::path& path, const char* pszText) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << pszText;
}

// An output folder holding a journal and N88.ROM, and a folder beside it for
// the links and copies that point into it.
class TraceTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_temp.Path().empty());
        fs::create_directory(m_out);
        fs::create_directory(m_elsewhere);
        WriteText(m_out / BLOCK_JOURNAL_NAME, "journal");
        WriteText(m_out / GetRomFileName(N88_FILE), "image");
    }

    std::optional<CTraceClash> Find(const fs::path& trace) const {
        const RomFileType types[] = {N88_FILE, KANJI1_FILE};
        return FindTraceClash(trace, m_out, types);
    }

    CTempDir m_temp;
    fs::path m_out = m_temp.Path() / "out";
    fs::path m_elsewhere = m_temp.Path() / "elsewhere";
};

struct CExpected {
    bool bClash;
    bool bJournal;
    RomFileType nImage;
};
constexpr CExpected NO_CLASH{false, false, 0};
constexpr CExpected JOURNAL{true, true, 0};
constexpr CExpected N88_IMAGE{true, false, N88_FILE};
constexpr CExpected KANJI1_IMAGE{true, false, KANJI1_FILE};

void ExpectClash(const std::optional<CTraceClash>& clash, const CExpected& expected) {
    ASSERT_EQ(clash.has_value(), expected.bClash);
    if (clash) {
        EXPECT_EQ(clash->bJournal, expected.bJournal);
        EXPECT_EQ(clash->nImage, expected.nImage);
    }
}

TEST_F(TraceTargetTest, NamesThatReachAFileOfTheReceiveByTheirSpelling) {
    const struct {
        const char* pszName;
        fs::path trace;
        CExpected expected;
    } cases[] = {
        {"standard output", "-", NO_CLASH},
        {"the journal", m_out / BLOCK_JOURNAL_NAME, JOURNAL},
        {"the image through ..", m_elsewhere / ".." / "out" / "N88.ROM", N88_IMAGE},
        // Not written yet, but the receive will write it.
        {"an image still to come", m_out / "KANJI1.ROM", KANJI1_IMAGE},
        {"an image of another receive", m_out / "N80.ROM", NO_CLASH},
        {"a new file beside them", m_out / "trace.txt", NO_CLASH},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        ExpectClash(Find(c.trace), c.expected);
    }
}

// A hard link is one file under two names that no path arithmetic relates.
TEST_F(TraceTargetTest, AHardLinkToTheJournalOrAnImageClashesACopyDoesNot) {
    const struct {
        const char* pszName;
        fs::path target;
        CExpected expected;
    } cases[] = {
        {"the journal", m_out / BLOCK_JOURNAL_NAME, JOURNAL},
        {"an image", m_out / "N88.ROM", N88_IMAGE},
    };
    int nLink = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const fs::path link = m_elsewhere / ("link" + std::to_string(nLink++));
        std::error_code error;
        fs::create_hard_link(c.target, link, error);
        ASSERT_FALSE(error) << link.string() << ": " << error.message();
        ExpectClash(Find(link), c.expected);
    }

    const fs::path copy = m_elsewhere / "N88.ROM";
    WriteText(copy, "image");
    ExpectClash(Find(copy), NO_CLASH);
}

// A symbolic link is a name elsewhere that resolves into the folder.
TEST_F(TraceTargetTest, ASymbolicLinkToTheJournalOrAnImageClashes) {
    const struct {
        const char* pszName;
        fs::path target;
        CExpected expected;
    } cases[] = {
        {"the journal", m_out / BLOCK_JOURNAL_NAME, JOURNAL},
        {"an image", m_out / "N88.ROM", N88_IMAGE},
        {"an image still to come", m_out / "KANJI1.ROM", KANJI1_IMAGE},
    };
    int nLink = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const fs::path link = m_elsewhere / ("link" + std::to_string(nLink++));
        std::error_code error;
        fs::create_symlink(c.target, link, error);
        if (error) {
            // The Windows build's standard library makes none.
            GTEST_SKIP() << "no symbolic links here: " << error.message();
        }
        ExpectClash(Find(link), c.expected);
    }
}

// Opening the trace through a dangling link creates what the link points at.
TEST(TraceTargetDanglingTest, ALinkToTheJournalOrAnImageStillToComeClashes) {
    CTempDir dir;
    const fs::path out = dir.Path() / "out";
    fs::create_directory(out);
    fs::create_directory(dir.Path() / "elsewhere");
    std::ofstream(dir.Path() / "elsewhere" / "kept.trace") << "old";
    const std::array<RomFileType, 1> types = {RomFileType(3)};
    const std::string strImage = GetRomFileName(types[0]);
    const struct {
        const char* pszName;
        fs::path link;                // made a symbolic link to target
        fs::path target;              // absent: left dangling
        std::optional<bool> bJournal; // the clash found, none for no clash
    } cases[] = {
        {"dangling link to the journal", dir.Path() / "a.trace", out / BLOCK_JOURNAL_NAME, true},
        {"dangling relative link to the journal", out / "b.trace", BLOCK_JOURNAL_NAME, true},
        {"dangling link to an image", dir.Path() / "c.trace", out / strImage, false},
        {"dangling link to a link to the journal", dir.Path() / "d.trace", dir.Path() / "a.trace",
         true},
        {"dangling link to a new file elsewhere", dir.Path() / "e.trace",
         dir.Path() / "elsewhere" / "new.trace", std::nullopt},
        {"link to a file elsewhere", dir.Path() / "f.trace",
         dir.Path() / "elsewhere" / "kept.trace", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::error_code error;
        fs::create_symlink(c.target, c.link, error);
        if (error) {
            // The Windows build's standard library makes none.
            GTEST_SKIP() << "no symbolic links here: " << error.message();
        }
        const std::optional<CTraceClash> clash = FindTraceClash(c.link, out, types);
        ASSERT_EQ(clash.has_value(), c.bJournal.has_value());
        if (clash) {
            EXPECT_EQ(clash->bJournal, *c.bJournal);
            if (!clash->bJournal) {
                EXPECT_EQ(clash->nImage, types[0]);
            }
        }
    }
}

} // namespace
