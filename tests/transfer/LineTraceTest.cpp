// The line trace: bursts written as text and parsed back byte for byte, and
// a file that holds each burst as soon as it is recorded.

#include "transfer/LineTrace.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using ::testing::HasSubstr;

namespace {

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(LineTraceTest, EscapesEverythingOutsidePrintableAscii) {
    const ByteVector bytes = {'R',  'O',  'M',  ':',  '0',  '\r', '\n',
                              '\\', '\t', 0x00, 0x13, 0x7F, 0xFF};
    EXPECT_EQ(FormatTraceLine(std::chrono::microseconds(1012345), TraceDirection::Received, bytes),
              "+1.012345 PC< ROM:0\\r\\n\\\\\\t\\x00\\x13\\x7F\\xFF");
    EXPECT_EQ(
        FormatTraceLine(std::chrono::microseconds(12), TraceDirection::Sent, ByteVector{'A', 'B'}),
        "+0.000012 PC> AB");
}

TEST(LineTraceTest, EveryByteValueReadsBackInOrderWithItsDirectionAndTime) {
    CTempDir dir;
    const std::filesystem::path file = dir.Path() / "trace.txt";
    ByteVector every(256);
    for (int i = 0; i < 256; ++i) {
        every[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    {
        CLineTraceWriter writer;
        std::string strError;
        ASSERT_TRUE(writer.Open(file, strError)) << strError;
        writer.Record(TraceDirection::Sent, ByteVector{'R', 'O', 'M', ':', '0', '0', '0', '0'});
        writer.Record(TraceDirection::Received, every);
        // Nothing closed or flushed yet: a killed program leaves this much.
        const std::string text = ReadText(file);
        EXPECT_TRUE(IsLineTrace(text));
        std::vector<CTraceBurst> bursts;
        std::size_t nCutLine = 0;
        ASSERT_TRUE(ParseLineTrace(text, bursts, nCutLine, strError)) << strError;
        EXPECT_EQ(nCutLine, 0u);
        ASSERT_EQ(bursts.size(), 2u);
        EXPECT_EQ(bursts[0].nDirection, TraceDirection::Sent);
        EXPECT_EQ(bursts[0].bytes, (ByteVector{'R', 'O', 'M', ':', '0', '0', '0', '0'}));
        EXPECT_EQ(bursts[1].nDirection, TraceDirection::Received);
        EXPECT_EQ(bursts[1].bytes, every);
        EXPECT_EQ(bursts[1].nLine, 3u);
        EXPECT_LE(bursts[0].elapsed, bursts[1].elapsed);
    }
}

TEST(LineTraceTest, ALineThatIsNotATraceLineIsNamed) {
    const std::string strTitle = std::string(LINE_TRACE_TITLE) + "\n";
    for (const char* pszBad : {"+0.1 PC> x", "+0.000001 XX> x", "+0.000001 PC> \\q",
                               "+0.000001 PC> \\x4", "0.000001 PC> x", "+0.000001PC> x"}) {
        std::vector<CTraceBurst> bursts;
        std::size_t nCutLine = 0;
        std::string strError;
        EXPECT_FALSE(ParseLineTrace(strTitle + "+0.000001 PC< ok\n" + pszBad + "\n", bursts,
                                    nCutLine, strError))
            << pszBad;
        EXPECT_EQ(strError, "line 3 is not a trace line") << pszBad;
    }
}

// A trace cut anywhere in its last line: the whole lines, and what is whole
// of the last one, are read; the cut line is named.
TEST(LineTraceTest, ATraceCutShortKeepsWhatIsWholeAndNamesTheCutLine) {
    const std::string strWhole = std::string(LINE_TRACE_TITLE) + "\n+0.000001 PC< ROM:0000\\r\\n\n";
    const struct {
        const char* pszCut;
        ByteVector lastBytes; // empty: no burst from the cut line
    } cases[] = {
        {"+0.000002 PC< AB\\x4", {'A', 'B'}},
        {"+0.000002 PC< AB\\x", {'A', 'B'}},
        {"+0.000002 PC< AB\\", {'A', 'B'}},
        {"+0.000002 PC< AB\\\\", {'A', 'B', '\\'}},
        {"+0.000002 PC< AB\\\\x4", {'A', 'B', '\\', 'x', '4'}},
        {"+0.000002 PC< AB\\x41", {'A', 'B', 'A'}},
        {"+0.000002 PC< AB\\r", {'A', 'B', '\r'}},
        {"+0.0000", {}},
        {"+0.000002 PC", {}},
    };
    for (const auto& c : cases) {
        std::vector<CTraceBurst> bursts;
        std::size_t nCutLine = 0;
        std::string strError;
        ASSERT_TRUE(ParseLineTrace(strWhole + c.pszCut, bursts, nCutLine, strError))
            << c.pszCut << ": " << strError;
        EXPECT_EQ(nCutLine, 3u) << c.pszCut;
        ASSERT_EQ(bursts.size(), c.lastBytes.empty() ? 1u : 2u) << c.pszCut;
        EXPECT_EQ(bursts[0].bytes,
                  (ByteVector{'R', 'O', 'M', ':', '0', '0', '0', '0', '\r', '\n'}));
        if (!c.lastBytes.empty()) {
            EXPECT_EQ(bursts[1].bytes, c.lastBytes) << c.pszCut;
        }
    }
}

TEST(LineTraceTest, AFileThatCannotBeCreatedIsNamed) {
    CLineTraceWriter writer;
    std::string strError;
    EXPECT_FALSE(writer.Open("/nonexistent-folder/trace.txt", strError));
    EXPECT_THAT(strError, HasSubstr("/nonexistent-folder/trace.txt: cannot write: "));
}

} // namespace
