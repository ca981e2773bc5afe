// Blocks found in captured transcripts: what a terminal program's log holds
// around and inside the loader's output, one row per kind of capture.

#include "transfer/TranscriptReader.h"
#include "tests/support/ProtocolText.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::string Replace(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The block's answer with one data byte changed: its checksum no longer matches.
std::string DamagedBlockText(RomBlockCode nCode) {
    ByteVector block = PatternBlock(nCode);
    const std::string strCheckSum = CheckSumLine(block);
    block[100] ^= 0x01;
    return HeaderLine(nCode) + DataLines(block) + strCheckSum;
}

// Data lines of 32 digits cut after 20, as a capture 20 columns wide wraps them.
std::string Wrapped(const std::string& text) {
    std::string out;
    std::size_t nBegin = 0;
    for (std::size_t nEnd = text.find("\r\n"); nEnd != std::string::npos;
         nEnd = text.find("\r\n", nBegin)) {
        const std::string line = text.substr(nBegin, nEnd - nBegin);
        out += line.size() == 32 ? line.substr(0, 20) + "\r\n" + line.substr(20) : line;
        out += "\r\n";
        nBegin = nEnd + 2;
    }
    return out;
}

struct CTranscriptCase {
    const char* pszName;
    std::string text;
    std::vector<RomBlockCode> good;      // blocks kept, with their right bytes
    std::vector<RomBlockCode> faulty;    // blocks reported, in order
    std::vector<std::size_t> faultLines; // the line of each report's header
};

class TranscriptReaderTest : public ::testing::TestWithParam<CTranscriptCase> {};

TEST_P(TranscriptReaderTest, KeepsTheGoodBlocksAndReportsTheBadOnes) {
    const CTranscriptCase& c = GetParam();
    const CTranscript transcript = ReadTranscript(c.text);

    std::vector<RomBlockCode> good;
    for (const auto& [nCode, bytes] : transcript.blocks) {
        good.push_back(nCode);
        EXPECT_EQ(bytes, PatternBlock(nCode)) << std::hex << nCode;
    }
    EXPECT_EQ(good, c.good);
    std::vector<RomBlockCode> faulty;
    std::vector<std::size_t> lines;
    for (const CTranscriptFault& fault : transcript.faults) {
        faulty.push_back(fault.nCode);
        lines.push_back(fault.nLine);
        EXPECT_FALSE(fault.strWhy.empty());
    }
    EXPECT_EQ(faulty, c.faulty);
    EXPECT_EQ(lines, c.faultLines);
}

const std::string TWO_BLOCKS = BlockText(0x0000) + BlockText(0x0703);

INSTANTIATE_TEST_SUITE_P(
    Captures, TranscriptReaderTest,
    ::testing::Values(
        CTranscriptCase{"Plain", TWO_BLOCKS, {0x0000, 0x0703}, {}, {}},
        // A terminal's banner, the echoed request, prompts and blank lines.
        CTranscriptCase{"Noise",
                        "Welcome to minicom 2.8\r\nPort /dev/ttyUSB0\r\n\r\nOk\r\nROM:0000\r\n" +
                            BlockText(0x0000) + "\r\n\r\n[capture paused]\n" + BlockText(0x0703) +
                            "Ok\r\n",
                        {0x0000, 0x0703},
                        {},
                        {}},
        CTranscriptCase{"LfOnly", Replace(TWO_BLOCKS, "\r\n", "\n"), {0x0000, 0x0703}, {}, {}},
        CTranscriptCase{"CrOnly", Replace(TWO_BLOCKS, "\r\n", "\r"), {0x0000, 0x0703}, {}, {}},
        CTranscriptCase{
            "DoubledCr", Replace(TWO_BLOCKS, "\r\n", "\r\r\n"), {0x0000, 0x0703}, {}, {}},
        CTranscriptCase{"WrappedLines", Wrapped(TWO_BLOCKS), {0x0000, 0x0703}, {}, {}},
        CTranscriptCase{"RepeatedBlock", TWO_BLOCKS + BlockText(0x0000), {0x0000, 0x0703}, {}, {}},
        // Block 0000 first fails its checksum (lines 1 to 514), then comes whole.
        CTranscriptCase{
            "BadThenGood", DamagedBlockText(0x0000) + TWO_BLOCKS, {0x0000, 0x0703}, {0x0000}, {1}},
        // A good copy is not undone by a later bad one.
        CTranscriptCase{"GoodThenBad",
                        TWO_BLOCKS + DamagedBlockText(0x0703),
                        {0x0000, 0x0703},
                        {0x0703},
                        {1029}},
        // Block 0001 is missing: requested, but the capture stops in its data.
        CTranscriptCase{"MissingBlock",
                        TWO_BLOCKS + HeaderLine(0x0001) + DataLines(PatternBlock(0x0001), 0, 64),
                        {0x0000, 0x0703},
                        {0x0001},
                        {1029}},
        CTranscriptCase{"AbortedBlock",
                        HeaderLine(0x0001) + DataLines(PatternBlock(0x0001), 0, 64) + "ABORT\r\n" +
                            BlockText(0x0703),
                        {0x0703},
                        {0x0001},
                        {1}},
        // A header that names no block starts nothing.
        CTranscriptCase{"InvalidHeader", "ROM:0004\r\n" + BlockText(0x0703), {0x0703}, {}, {}},
        CTranscriptCase{"Empty", "", {}, {}, {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.pszName); });

TEST(TranscriptReaderPositionTest, ABadBlockIsPlacedByItsHeaderBehindAPrompt) {
    const std::string text = "noise\n> ROM:0000\r\n" + DataLines(PatternBlock(0)) + "FFF\r\n";
    const CTranscript transcript = ReadTranscript(text);
    ASSERT_EQ(transcript.faults.size(), 1u);
    EXPECT_EQ(transcript.faults[0].nLine, 2u);
    EXPECT_EQ(transcript.faults[0].nOffset, 8u);
    EXPECT_TRUE(transcript.faults[0].strWhy.starts_with("bad checksum (the data sum to "));
}

// Two bytes swapped keep the 8-bit sum: both copies pass, and the first is
// kept with the later one reported against it.
TEST(TranscriptReaderConflictTest, ALaterGoodCopyThatDiffersIsAConflictAndTheFirstIsKept) {
    ByteVector swapped = PatternBlock(0x0000);
    std::swap(swapped[3], swapped[4]);
    ASSERT_NE(swapped, PatternBlock(0x0000));
    const std::string text = BlockText(0x0000) + BlockText(0x0000) + HeaderLine(0x0000) +
                             DataLines(swapped) + CheckSumLine(swapped);
    const CTranscript transcript = ReadTranscript(text);
    EXPECT_EQ(transcript.blocks.at(0x0000), PatternBlock(0x0000));
    ASSERT_EQ(transcript.conflicts.size(), 1u);
    EXPECT_EQ(transcript.conflicts[0].nCode, 0x0000);
    EXPECT_EQ(transcript.conflicts[0].first.nLine, 1u);
    EXPECT_EQ(transcript.conflicts[0].other.nLine, 1029u);
}

// Noise can hold millions of failed blocks: memory stays bounded.
TEST(TranscriptReaderConflictTest, OnlyTheFirstFaultsAreKeptAndAllAreCounted) {
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        text += "ROM:0000\r\n0\r\n";
    }
    const CTranscript transcript = ReadTranscript(text);
    EXPECT_EQ(transcript.faults.size(), MAX_TRANSCRIPT_FAULTS);
    EXPECT_EQ(transcript.nFaultCount, 1000u);
}

} // namespace
