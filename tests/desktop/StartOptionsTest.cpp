// The output folder the desktop application starts with.

#include "desktop/StartOptions.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// The documents folder only when asked for and there; else the current directory (empty).
TEST(StartOptionsTest, TheDocumentsFolderIsTakenOnlyWhenAskedAndThere) {
    CTempDir dir;
    const fs::path documents = dir.Path() / "Documents";
    fs::create_directory(documents);
    const fs::path file = dir.Path() / "file";
    std::ofstream(file) << "x";
    const struct {
        const char* pszName;
        bool bAsked;
        fs::path documents;
        fs::path expected;
    } cases[] = {
        {"not asked", false, documents, {}},
        {"asked", true, documents, documents},
        {"asked, the system names none", true, {}, {}},
        {"asked, not there", true, dir.Path() / "gone", {}},
        {"asked, a file", true, file, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CStartOptions options;
        options.bDocuments = c.bAsked;
        EXPECT_EQ(GetStartOutputFolder(options, c.documents), c.expected);
    }
}

} // namespace
