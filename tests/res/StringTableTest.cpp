// Filling in a text's figures: each %n by its argument wherever it stands, a
// "%" that names no argument left as written, and an argument taken as it is
// even when it holds a "%n" of its own (a path or a device's cause may).

#include "res/StringTable.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CFormatCase {
    const char* pszName;
    std::string strExpected;
    std::string strActual;
};

TEST(FormatResStringTest, FillsInFiguresAndLeavesTheRest) {
    const CFormatCase cases[] = {
        {"no figures", "回線は通じているでおさる。", FormatResString(IDS_LINK_OK)},
        {"figures in order, a percent sign kept", "文字の速さ (L): 毎秒900文字 (A、その94 %)",
         FormatResString(IDS_LINK_RATE, {"L", "900", "A", "94"})},
        {"too few figures", "文字の速さ (L): 毎秒%2文字 (%3、その%4 %)",
         FormatResString(IDS_LINK_RATE, {"L"})},
        {"a figure holding a placeholder", "%2 の a%1.rom",
         FormatResString(IDS_MATCH_FILE, {"%2", "a%1.rom"})},
    };
    for (const CFormatCase& test : cases) {
        EXPECT_EQ(test.strActual, test.strExpected) << test.pszName;
    }
}

} // namespace
