// A line trace empties its file: it must never be the folder's journal or an
// image file of the receive, by any name, a dangling link included (opening
// the trace creates what the link points at).

#include "dump/TraceTarget.h"
#include "rom/BlockJournal.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(TraceTargetTest, ALinkToTheJournalOrAnImageClashesEvenBeforeTheyExist) {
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
        fs::create_symlink(c.target, c.link);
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
