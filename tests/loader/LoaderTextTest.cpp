#include "loader/LoaderProgram.h"
#include "tests/loader/LoaderTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

namespace {

ByteVector ReadAssembledRoutine() {
    std::ifstream file(VELTRIN_LOADER_ROUTINE_BIN, std::ios::binary);
    return ByteVector(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The statement of a program line, without its number.
std::string Statement(const std::string& strLine) {
    const std::size_t nSpace = strLine.find(' ');
    return nSpace == std::string::npos ? std::string() : strLine.substr(nSpace + 1);
}

} // namespace

TEST(LoaderTextTest, IsPlainAsciiWithCrLfAfterEveryLine) {
    const std::string_view text = GetLoaderText();
    ASSERT_GE(text.size(), LOADER_END_MARKER.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "lone CR at " << i;
        } else if (c == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "lone LF at " << i;
        } else {
            ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << int{c} << " at " << i;
        }
    }
    EXPECT_TRUE(text.ends_with(LOADER_END_MARKER));
}

TEST(LoaderTextTest, ProgramLinesAreNumberedFrom1000InStepsOf10ThenBeepAlone) {
    const std::vector<std::string> lines = SplitLoaderLines(GetLoaderText());
    ASSERT_GE(lines.size(), 2u);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string strNumber = std::to_string(1000 + 10 * i) + " ";
        EXPECT_TRUE(lines[i].starts_with(strNumber)) << lines[i];
    }
    EXPECT_EQ(lines.back(), "BEEP");
    EXPECT_EQ(lines.front(), "1000 ' Skimmer Ver. 1, 0, 0");
}

TEST(LoaderTextTest, DataLinesCarryExactlyTheAssembledRoutine) {
    const std::vector<std::string> lines = SplitLoaderLines(GetLoaderText());
    const std::regex countLine(R"(\d+ DATA (\d+))");
    const std::regex stringLine(R"(\d+ DATA "([0-9A-F]*))");

    std::size_t nCount = 0;
    std::vector<std::string> strings;
    for (const std::string& strLine : lines) {
        std::smatch match;
        if (std::regex_match(strLine, match, countLine)) {
            ASSERT_EQ(nCount, 0u) << "a second count line: " << strLine;
            ASSERT_TRUE(strings.empty()) << "the count line comes first";
            nCount = std::stoul(match[1]);
        } else if (std::regex_match(strLine, match, stringLine)) {
            strings.push_back(match[1]);
        } else {
            ASSERT_EQ(strLine.find("DATA"), std::string::npos) << "malformed: " << strLine;
        }
    }

    ASSERT_FALSE(strings.empty());
    for (std::size_t i = 0; i + 1 < strings.size(); ++i) {
        EXPECT_EQ(strings[i].size(), 64u) << "string " << i;
    }
    EXPECT_EQ(strings.back().size() % 2, 0u);
    EXPECT_LE(strings.back().size(), 64u);
    EXPECT_GE(strings.back().size(), 2u);

    const ByteVector routine = ReadAssembledRoutine();
    ASSERT_FALSE(routine.empty()) << "cannot read " << VELTRIN_LOADER_ROUTINE_BIN;
    EXPECT_EQ(nCount, routine.size());
    EXPECT_EQ(DecodeDataStrings(GetLoaderText()), routine);
}

TEST(LoaderTextTest, RoutineFitsTheMemoryPlan) {
    const ByteVector routine = DecodeDataStrings(GetLoaderText());
    // Three jumps at B000h, B003h and B006h into the routine itself.
    for (std::size_t nJump = 0; nJump < 9; nJump += 3) {
        ASSERT_EQ(routine.at(nJump), 0xC3) << "no jump at offset " << nJump;
        const int nTarget = routine.at(nJump + 1) | routine.at(nJump + 2) << 8;
        EXPECT_GE(nTarget, LOADER_ORIGIN + 9);
        EXPECT_LT(nTarget, LOADER_ORIGIN + static_cast<int>(routine.size()));
    }
    // Room for USR1's stack, which grows down from BFFFh, and for the
    // interrupt handlers that run on it.
    EXPECT_LE(LOADER_ORIGIN + routine.size(), 0xBF00u);
}

TEST(LoaderTextTest, StatementsFollowInTheirOrderWithTheirLiterals) {
    const std::vector<std::string> lines = SplitLoaderLines(GetLoaderText());
    const std::string strCount =
        "DATA " + std::to_string(DecodeDataStrings(GetLoaderText()).size());
    // Each statement is a whole line; the empty WHILE body spins until the
    // line handler stores a request.
    const std::vector<std::string> expected = {
        "' Skimmer Ver. 1, 0, 0",
        "CLEAR, &HAFFF:DEFINT A-Z",
        "PRINT \"Initializing...\"",
        "*MCPOKE",
        strCount,
        "DEF USR0=&HB000:DEF USR1=&HB003:DEF USR2=&HB006",
        "ON COM GOSUB *COMREAD",
        "OPEN \"COM:N71XN\" AS #1",
        "COM ON",
        "A=USR2(3)",
        "*WAITLOOP",
        "ROMKIND=&HFFFF",
        "PRINT \"Waiting...\"",
        "WHILE ROMKIND=&HFFFF",
        "WEND",
        "PRINT \"Reading...\"",
        "A=USR0(ROMKIND)",
        "PRINT #1,\"ROM:\"+RIGHT$(\"000\"+HEX$(ROMKIND),4)",
        "PRINT \"Transfering...\"",
        "WHILE I<&H2000 AND QUIT=0",
        "ADR=&HC000+I",
        "SUM=(SUM+USR1(ADR)) MOD 256",
        "I=I+16",
        "IF ABORT<>0 THEN QUIT=1 ELSE IF INKEY$=CHR$(&H1B) THEN QUIT=1",
        "WEND",
        "IF QUIT<>0 THEN GOTO *TRANSABORT",
        "PRINT #1,RIGHT$(\"0\"+HEX$(SUM),2)",
        "GOTO *WAITLOOP",
        "*TRANSABORT",
        "PRINT \"Aborted\"",
        "PRINT #1,\"ABORT\"",
        "GOTO *WAITLOOP",
        "*COMREAD",
        "*COMREAD2",
        "RETURN",
    };
    std::size_t nNext = 0;
    for (std::size_t i = 0; i + 1 < lines.size() && nNext < expected.size(); ++i) {
        if (Statement(lines[i]) == expected[nNext]) {
            ++nNext;
        }
    }
    ASSERT_EQ(nNext, expected.size()) << "missing or out of order: " << expected[nNext];
    EXPECT_EQ(Statement(lines[lines.size() - 2]), "RETURN") << "the handler ends the program";
}

// A jump out of a WHILE leaves its entry on BASIC's stack: a loader that
// did so on every abort would stop with "Out of memory" after a few hundred.
TEST(LoaderTextTest, EveryLoopEndsThroughItsWend) {
    const std::vector<std::string> lines = SplitLoaderLines(GetLoaderText());
    int nDepth = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string strStatement = Statement(lines[i]);
        if (strStatement.starts_with("WHILE ")) {
            ++nDepth;
        } else if (strStatement == "WEND") {
            --nDepth;
        } else if (nDepth > 0) {
            EXPECT_EQ(strStatement.find("GOTO"), std::string::npos)
                << "jumps out of a loop: " << lines[i];
        }
    }
    EXPECT_EQ(nDepth, 0);
}

TEST(LoaderTextTest, TheWholeTextIsSent) {
    const std::string_view text = GetLoaderText();
    EXPECT_EQ(GetLoaderSendLength(text), static_cast<int>(text.size()));
    EXPECT_EQ(text.find(LOADER_END_MARKER), text.size() - LOADER_END_MARKER.size());
}

TEST(LoaderTextTest, SendLengthEndsAfterTheFirstMarkerWithinTheText) {
    const struct {
        const char* pszName;
        std::string_view text;
        int nExpected;
    } cases[] = {
        {"marker at the end", "10 X\r\nBEEP\r\n", 12},
        {"first of two markers", "1\r\nBEEP\r\n2\r\nBEEP\r\n", 9},
        {"text after the marker is not sent", "1\r\nBEEP\r\nJUNK", 9},
        {"marker alone", "\r\nBEEP\r\n", 8},
        {"no marker", "10 BEEP\r\n", 0},
        {"lower case is not the marker", "1\r\nbeep\r\n", 0},
        {"empty text", "", 0},
        // The view ends before the marker's last byte: the search must not
        // look past the text's own size.
        {"marker cut by the text's end", std::string_view("1\r\nBEEP\r\n").substr(0, 8), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetLoaderSendLength(c.text), c.nExpected) << c.pszName;
    }
}
